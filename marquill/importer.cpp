/*
 * Presents a clip with one movie and one fixed video stream, described entirely from constants: no
 * path or input stream is read. The constructor fills the stream's description once; opening links
 * it into the movie's description and sets the movie count to 1, and closing undoes both. That
 * count is the open state the other calls test, so a movie's description or a raw source can be
 * had only between opening and closing.
 */
#include "importer.h"

#include "clip_defaults.h"
#include "entry_guard.h"
#include "error_messages.h"
#include "source.h"

namespace TavrinBased {

const ImporterInfo gImporterInfo = {sizeof(ImporterInfo), "Marquill", 0x01000000, 1, 0};

CMarquill::CMarquill()
{
    // The one stream, set once and never changed.
    streamInfo_.kind = 1;
    streamInfo_.width = kClipWidth;
    streamInfo_.height = kClipHeight;
    streamInfo_.frameRateBase = 1;
    streamInfo_.pixelFormat = kClipPixelFormat;
    streamInfo_.pixelAspect = 1.0;
}

CMarquill::~CMarquill()
{
    // The description points into this object and at a constant text: zero it so that its own
    // clean-up releases nothing.
    Close();
}

void* CMarquill::GetInterface(const char*)
{
    return ZelkorBased::Guarded([]() -> void* {
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NotSupported,
                                 std::string("CMarquill::GetInterface: ") +
                                     ZelkorBased::errmNotSupportedInterface);
    });
}

void CMarquill::Free()
{
    // The object must have come from new and must not be touched after this call.
    ZelkorBased::Guarded([this] { delete this; });
}

const ImporterInfo* CMarquill::GetImporterInfo()
{
    return &gImporterInfo;
}

bool CMarquill::Open(const char*)
{
    return OpenFromStream(nullptr);
}

bool CMarquill::OpenFromStream(IZelkorStream*)
{
    return ZelkorBased::Guarded([this] {
        // Reopening starts from a zeroed description, so no field of an earlier opening remains.
        Close();
        movieInfo_.streamCount = 1;
        // Points at a member, so the description is good only while this importer lives.
        movieInfo_.streams = &streamInfo_;
        movieInfo_.formatName = kClipFormatName;
        movieCount_ = 1;
        return true;
    });
}

unsigned int CMarquill::GetMovieCount()
{
    return movieCount_;
}

MovieInfo* CMarquill::GetMovieInfo(unsigned int index)
{
    // The count is 0 or 1: index 0 passes when open, index 1 is refused, and when closed even
    // index 0 is.
    if (index >= movieCount_)
        ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMovie,
                                 std::string("CMarquill::GetMovieInfo: ") +
                                     ZelkorBased::errmBadMovieIndex);
    return &movieInfo_;
}

bool CMarquill::SupportMultipleSource()
{
    return true;
}

IAVSource* CMarquill::CreateRawSource(unsigned int, int, int)
{
    return ZelkorBased::Guarded([this]() -> IAVSource* {
        if (movieCount_ == 0)
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NoMovie,
                                     std::string("CMarquill::CreateRawSource: ") +
                                         ZelkorBased::errmNoMovie);
        // The source is given nothing of this importer, and each call makes a new one.
        return new CHTMLAVSource();
    });
}

void* CMarquill::CreateCompressedSource(unsigned int, unsigned int, unsigned int*)
{
    return nullptr;
}

void CMarquill::Close()
{
    // streamInfo_ is left as it is, since opening again only links to it.
    movieCount_ = 0;
    movieInfo_.Zero();
}

IAVSource* CMarquill::CreateRawSource2(unsigned int, StreamItem*, unsigned int)
{
    LOG_ZELKOR_MSG(LogLevelWarning, "Unsupported interface");
    return nullptr;
}

} // namespace TavrinBased

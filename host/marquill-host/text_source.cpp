/*
 * Drives the plug-in's objects in a fixed order: importer, opened clip, raw source, and the markup
 * renderer reached through that source. The last error is cleared ahead of the steps that report
 * from it, so that a stale one is not blamed on them. A frame is read by seeking first, and its
 * layout is checked before a view of its pixels is given out; the view copies nothing.
 */
#include "text_source.h"

#include "errors.h"

namespace marquill_host {
namespace {

constexpr uint32_t kPixelFormatArgb32 = 30;

// The frame's plane 0 as a view; throws HostError when it is not a packed 32-bit picture.
FrameView ViewOf(TavrinBased::IRawVideoFrame& frame)
{
    const unsigned format = frame.GetPixelFormat();
    if (format != kPixelFormatArgb32)
        throw HostError("reading the frame",
                        "pixel format " + std::to_string(format) + ", expected 30");
    unsigned width = 0;
    unsigned height = 0;
    frame.GetDimension(&width, &height);
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    const unsigned char* pixels = frame.GetBuffer(0, &rowBytes, &pitch, &rows);
    // The product is taken in 64 bits, so a huge width cannot wrap round and pass. A picture 1920
    // wide needs rows of at least 7680 bytes and a pitch no smaller than the row.
    if (pixels == nullptr || width == 0 || height == 0 || rows < height ||
        rowBytes < width * 4ULL || pitch < rowBytes)
        throw HostError("reading the frame", "the frame has no usable plane 0 (" +
                                                 std::to_string(width) + "x" +
                                                 std::to_string(height) + ")");
    return FrameView{pixels, width, height, pitch};
}

} // namespace

TextSource::TextSource(const PluginModule& module) : importer_(module.CreateImporter())
{
    ClearLastError();
    if (!importer_->Open(""))
        ThrowLastError("opening the clip");
    ClearLastError();
    source_.reset(importer_->CreateRawSource(0, 0, 0));
    if (!source_)
        ThrowLastError("creating the raw source");
    ClearLastError();
    renderer_ = static_cast<TavrinBased::ISimpleHTMLRender*>(
        source_->GetInterface("ISimpleHTMLRender"));
    if (renderer_ == nullptr)
        ThrowLastError("asking the source for ISimpleHTMLRender");
}

void TextSource::SetMarkup(const std::string& markup, const std::string& operation)
{
    // SetHTML has no result: only the last error tells whether it failed.
    ClearLastError();
    renderer_->SetHTML(markup.c_str());
    if (LastErrorIsSet())
        ThrowLastError(operation);
}

FrameView TextSource::ReadAt(uint32_t milliseconds)
{
    ClearLastError();
    // ReadFrame is given no time of its own, so the seek has to come first.
    if (!source_->Seek(milliseconds))
        ThrowLastError("seeking to " + std::to_string(milliseconds) + " ms");
    TavrinBased::FrameInfo info{};
    if (!source_->ReadFrame(&info, TavrinBased::DesireType{}, 0))
        ThrowLastError("reading the frame at " + std::to_string(milliseconds) + " ms");
    // A read that succeeds without setting the frame leaves the null of the zeroed `info`, which
    // must not be dereferenced for ViewOf.
    if (info.frame == nullptr)
        throw HostError("reading the frame", "the source handed out no frame");
    return ViewOf(*info.frame);
}

} // namespace marquill_host

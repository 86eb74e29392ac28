/*
 * Serves the renderer's single picture as a clip in which each position can be read once. Seek
 * stores the time and clears the delivered mark, ReadFrame stamps and hands out the renderer's own
 * frame and sets the mark, and later reads fail until the next Seek. Markup reaches the same
 * renderer through the pointer GetInterface returns, so a read shows whatever was drawn last.
 */
#include "source.h"

#include "entry_guard.h"
#include "error_messages.h"
#include "interface_names.h"
#include "renderer.h"

#include <cstring>

namespace TavrinBased {

namespace {

constexpr uint32_t kAllFlags = 0xFFFFFFFF;
constexpr uint32_t kHighHalf = 0xFFFF0000;
constexpr unsigned int kDuration = 40;

} // namespace

CHTMLAVSource::CHTMLAVSource() : renderer_(std::make_unique<CSimpleHTMLRender>())
{
    // A failure here is recorded by SetHTML's guard; the source is made all the same.
    static_cast<ISimpleHTMLRender*>(renderer_.get())->SetHTML("<font></font>");
}

CHTMLAVSource::~CHTMLAVSource() = default;

void* CHTMLAVSource::GetInterface(const char* name)
{
    return ZelkorBased::Guarded([&]() -> void* {
        if (name == nullptr)
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadPointer,
                                     ZelkorBased::errmBadPointer);
        if (std::strcmp(name, kInterfaceSimpleHTMLRender) != 0)
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::NotSupported, name);
        // The cast comes before the conversion to void*, which drops the type: the address must be
        // that of the ISimpleHTMLRender part the host will cast back to.
        return static_cast<ISimpleHTMLRender*>(renderer_.get());
    });
}

void CHTMLAVSource::Free()
{
    delete this;
}

bool CHTMLAVSource::Seek(unsigned int time)
{
    frameFlags_ = kAllFlags;
    delivered_ = false;
    currentTime_ = time;
    return true;
}

// Raises the flags again but leaves the time and the delivered mark alone, so after a read only
// Seek makes the frame readable again.
bool CHTMLAVSource::NextFrame()
{
    frameFlags_ = kAllFlags;
    return true;
}

bool CHTMLAVSource::PreFrame()
{
    frameFlags_ = kAllFlags;
    return true;
}

unsigned int CHTMLAVSource::GetDuration()
{
    return kDuration;
}

unsigned int CHTMLAVSource::GetCurTime()
{
    return currentTime_;
}

bool CHTMLAVSource::ReadFrame(FrameInfo* info, DesireType, int)
{
    return ZelkorBased::Guarded([&] {
        if (info == nullptr)
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadPointer,
                                     ZelkorBased::errmBadPointer);
        info->flags = frameFlags_; // written before any check, so a failing read reports it
        if (delivered_)
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::EndOfData, "");
        CRawVideoFrame* frame = renderer_->GetFrame();
        if (frame == nullptr)
            ZelkorBased::ThrowZelkor(ZelkorBased::ErrorCode::BadPointer,
                                     ZelkorBased::errmBadPointer);
        frame->SetTimeStamp(static_cast<int>(currentTime_));
        info->frame = static_cast<IRawVideoFrame*>(frame);
        info->filled = 1;
        // Clears the low 16 bits once reported: after a Seek the first read gives 0xFFFFFFFF, a
        // second one fails with 0xFFFF0000.
        frameFlags_ &= kHighHalf;
        // Set last, so a read that throws earlier does not use up the position.
        delivered_ = true;
        return true;
    });
}

bool CHTMLAVSource::Eof()
{
    return delivered_;
}

void CHTMLAVSource::HasAV(int* video, int* audio)
{
    if (video != nullptr)
        *video = 1;
    if (audio != nullptr)
        *audio = 0;
}

} // namespace TavrinBased

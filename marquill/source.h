// The text source: the raw video source that draws the markup. It owns one renderer, lets the
// host reach it by the name "ISimpleHTMLRender", and hands out the renderer's frame once per
// position, stamped with the current time; after a read it reports end of data until the host
// seeks again.
#pragma once

#include "av_interfaces.h"
#include "clip_defaults.h"

#include <cstdint>
#include <memory>
#include <string>

namespace TavrinBased {

class CSimpleHTMLRender;

class CHTMLAVSource final : public IAVSource {
public:
    // Makes the renderer and draws "<font></font>" (one blank at size 12). Throws what making
    // the renderer throws (10021007 when its pixel buffer cannot be had), releasing what it made.
    CHTMLAVSource();
    CHTMLAVSource(const CHTMLAVSource&) = delete;
    CHTMLAVSource& operator=(const CHTMLAVSource&) = delete;

    // "ISimpleHTMLRender": the renderer, owned by the source and the same on every call.
    // Null with 10021003 for a null name, with 10021009 and the name as message otherwise.
    void* GetInterface(const char* name) override;
    // Ends the renderer, its frame and the source.
    void Free() override;
    bool Seek(unsigned int time) override;
    bool NextFrame() override;
    bool PreFrame() override;
    unsigned int GetDuration() override;
    unsigned int GetCurTime() override;
    // Writes the frame flags into `info` first; then the renderer's frame (owned by the source)
    // with the current time stamp, and 1. False with 10021016 when the frame of this position
    // was read already.
    bool ReadFrame(FrameInfo* info, DesireType desire, int) override;
    bool Eof() override;
    void HasAV(int* video, int* audio) override;

    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    std::string GetFormat() const { return kClipFormatName; }

private:
    ~CHTMLAVSource(); // out of line: CSimpleHTMLRender is complete there

    std::unique_ptr<CSimpleHTMLRender> renderer_;
    bool delivered_ = false;
    uint32_t frameFlags_ = 0xFFFFFFFF;
    uint32_t currentTime_ = 0; // before the first Seek the clip is at its start
    int32_t width_ = kClipWidth;
    int32_t height_ = kClipHeight;
};

} // namespace TavrinBased

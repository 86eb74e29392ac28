// The markup renderer of a text source: it turns font-tag markup into the picture of its own
// raw video frame (pixel format 30, top row first), which the source hands to the host. The
// frame is sized to the drawn text; its pixels live in a 128-byte-aligned buffer of the
// renderer's.
#pragma once

#include "av_interfaces.h"
#include "bitmap_context.h"
#include "res_keeper.h"
#include "tavrin_crawvideoframe.h"

namespace TavrinBased {

class CSimpleHTMLRender final : public ISimpleHTMLRender {
public:
    // An 80 x 20 frame over a transparent buffer. Throws 10021007 when the buffer cannot be had.
    CSimpleHTMLRender();
    CSimpleHTMLRender(const CSimpleHTMLRender&) = delete;
    CSimpleHTMLRender& operator=(const CSimpleHTMLRender&) = delete;
    ~CSimpleHTMLRender() = default; // the buffer goes first, then the frame

    // The renderer's frame; it lives as long as the renderer.
    CRawVideoFrame* GetFrame() { return &frame_; }

    // Parses the markup, draws its text and shows it in the frame, resized to the text; the
    // markup of the picture shown, set again, shows it without drawing when the picture is
    // within kMaxKeptPictureBytes (render_limits.h), and draws it again otherwise. On any
    // failure the frame keeps its previous picture and the last-error object says why:
    // 10021017 for rejected markup, 10021010 for a markup, size, text, face name or picture
    // beyond the renderer's limits (render_limits.h),
    // 10021007 when memory runs out, 10021015 for a null markup.
    void SetHTML(const char* html) override;

private:
    void Draw(const std::string& markup);
    // Shows the picture just drawn into drawn_ (width x height) in the frame, resized to it:
    // copied into the frame's pixels when they have room and the picture is one to keep, else
    // in the block it was drawn in, which the frame's pixels take over. Returns whether drawn_
    // still holds the picture for the same markup again.
    bool Show(unsigned width, unsigned height);
    // Copies the kept picture back into the frame.
    void ShowKept();
    // Whether the frame's pixels are reused for a picture of `bytes`.
    bool RoomInPixels(uint64_t bytes) const;
    void PointFrameAtPixels(unsigned width);

    CRawVideoFrame frame_;
    aligned_res_keeper pixels_; // the frame's pixels; the host may write into them
    // The memory pictures are drawn in. While kept_, it holds the picture of keptMarkup_ (one
    // of at most kMaxKeptPictureBytes, render_limits.h), so that the same markup again is
    // shown by copying it back instead of drawing it again.
    BitmapMemory drawn_;
    std::string keptMarkup_;
    unsigned keptWidth_ = 0;
    unsigned keptHeight_ = 0;
    bool kept_ = false;
};

} // namespace TavrinBased

// The markup renderer of a text source: it turns font-tag markup into the picture of its own
// raw video frame (pixel format 30, top row first), which the source hands to the host. The
// frame is sized to the drawn text; its pixels are the 128-byte-aligned block the picture was
// drawn in, which the renderer and the frame exchange from one picture to the next.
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

    // Parses the markup, draws its text and shows it in the frame, resized to the text. The
    // markup of the picture shown, set again, draws it once more and from then on shows it
    // from a copy without drawing, when the picture is within kMaxKeptPictureBytes
    // (render_limits.h); a larger one is drawn again each time. On any failure the frame keeps
    // its block, size and picture and the last-error object says why:
    // 10021017 for rejected markup, 10021010 for a markup, size, text, face name or picture
    // beyond the renderer's limits (markup_limits.h, render_limits.h),
    // 10021007 when memory runs out, 10021015 for a null markup.
    void SetHTML(const char* html) override;

private:
    void Draw(const std::string& markup);
    // For the markup shown set again: copies the picture just drawn into drawn_ (width x
    // height) into the frame's pixels and keeps it there for the same markup after this one.
    // False, with nothing changed, for a picture above the kept size.
    bool KeepDrawn(unsigned width, unsigned height);
    // Shows the picture just drawn into drawn_ (width x height) in the frame, resized to it:
    // the frame's pixels take drawn_'s block, and drawn_ takes the frame's old block to draw
    // the next picture in, or lets it go.
    void ShowDrawn(unsigned width, unsigned height);
    // Copies the kept picture back into the frame.
    void ShowKept();
    void PointFrameAtPixels(unsigned width);

    CRawVideoFrame frame_;
    aligned_res_keeper pixels_; // the frame's pixels; the host may write into them
    // The memory pictures are drawn in: the block the frame showed before, or a new one. While
    // kept_, it holds the picture of shownMarkup_ (one of at most kMaxKeptPictureBytes,
    // render_limits.h), so that the same markup again is shown by copying it back instead of
    // drawing it again.
    BitmapMemory drawn_;
    std::string shownMarkup_; // the markup of the picture in the frame, while shown_
    bool shown_ = false;
    unsigned keptWidth_ = 0;
    unsigned keptHeight_ = 0;
    bool kept_ = false;
};

} // namespace TavrinBased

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
    ~CSimpleHTMLRender() = default;  // the buffer goes first, then the frame

    // The renderer's frame; it lives as long as the renderer.
    CRawVideoFrame* GetFrame() { return &frame_; }

    // Parses the markup, draws its text and shows it in the frame, resized to the text; the
    // markup of the picture shown again shows it without drawing. On any
    // failure the frame keeps its previous picture and the last-error object says why:
    // 10021017 for rejected markup, 10021010 for a markup, size, text, face name or picture
    // beyond the renderer's limits (render_limits.h),
    // 10021007 when memory runs out, 10021015 for a null markup.
    void SetHTML(const char* html) override;

private:
    void draw(const std::string& markup);
    // Shows the kept picture (width x height) in the frame: resizes the frame and copies the
    // picture into its pixels, which are reused when they have room.
    void show(unsigned width, unsigned height);

    CRawVideoFrame frame_;
    aligned_res_keeper pixels_;  // the frame's pixels; the host may write into them
    // The picture as drawn for keptMarkup_, kept so that the same markup again is shown by
    // copying it back instead of drawing it again.
    BitmapMemory drawn_;
    std::string keptMarkup_;
    unsigned keptWidth_ = 0;
    unsigned keptHeight_ = 0;
    bool kept_ = false;
};

} // namespace TavrinBased

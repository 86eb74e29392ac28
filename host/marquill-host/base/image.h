// The pictures the host program builds its titles from: premultiplied B, G, R, A pixels (pixel
// format 30, as the module draws them), top row first, rows of width * 4 bytes. A copy of the
// module's frame, the pictures grown from it (outline, shadow, box) and the composed screen of
// a moment are all Images.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/colour.h"
#include "frame_view.h"

namespace marquill_host {

using marquill_host_side::FrameView;

class Image {
public:
    Image() = default;
    // A fully transparent picture of width x height pixels.
    Image(uint32_t width, uint32_t height);
    // A copy of `view`'s pixels.
    static Image CopyOf(const FrameView& view);

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    uint8_t* Row(uint32_t y) { return pixels_.data() + size_t{y} * width_ * 4; }
    const uint8_t* Row(uint32_t y) const { return pixels_.data() + size_t{y} * width_ * 4; }
    uint8_t Alpha(uint32_t x, uint32_t y) const { return Row(y)[size_t{x} * 4 + 3]; }
    FrameView View() const { return FrameView{pixels_.data(), width_, height_, width_ * 4}; }
    const std::vector<uint8_t>& bytes() const { return pixels_; }

    // Fills the rectangle [left, right) x [top, bottom), cut to the picture, with `colour`,
    // replacing what was there.
    void Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, Colour colour);

private:
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    std::vector<uint8_t> pixels_;
};

// Lays `top` over `base` (Porter-Duff "over", premultiplied) with top's corner at (left, y) of
// base; what falls outside base is cut off.
void CompositeOver(Image& base, const Image& top, int64_t left, int64_t y);

// The pixels of `shape` (its alpha only) in `colour`: alpha = shape alpha x colour alpha.
Image Tinted(const Image& shape, Colour colour);

// The straight-alpha value of premultiplied colour `c` under alpha `a` (0 when `a` is 0).
uint8_t Unpremultiply(uint8_t c, uint8_t a);

// Unpremultiply's values, 256 for each alpha: table[a * 256 + c].
const uint8_t* UnpremultiplyTable();

} // namespace marquill_host

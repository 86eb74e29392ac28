// Compositing glyph images into the premultiplied picture: coverage masks added up, a solid
// colour drawn through a mask or over a rectangle with fractional edges, colour glyph images
// drawn over the picture, and colour bitmaps scaled to the size they are drawn at. Every result
// is bit for bit what pixman's 8-bit operators give for the same operation. Plain types only;
// no function allocates except ScaleColourImage, and none keeps a pointer it is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TavrinBased {

// An 8-bit coverage image (a glyph as the rasteriser made it): `height` rows of `width` bytes,
// each row `stride` bytes after the one before. Read only.
struct CoverageView {
    const uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
};

// A premultiplied ARGB image (a colour glyph): `height` rows of `width` 32-bit words
// A << 24 | R << 16 | G << 8 | B, each row `stride` bytes (a multiple of 4) after the one
// before. Read only.
struct ColourView {
    const uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
};

// The picture drawn into: premultiplied ARGB words as in ColourView (in memory the bytes B, G,
// R, A), rows `stride` bytes (a multiple of 4) apart.
struct TargetView {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
};

// An 8-bit coverage image that is written to: a line's glyphs added up before the line is
// drawn in its colour. Rows `stride` bytes apart.
struct MaskView {
    uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;
};

// A box of pixels, right and bottom exclusive; empty when right <= left or bottom <= top.
struct PixelBounds {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// Adds `glyph`, its top-left pixel at (x, y) of `mask`, to the mask's coverage, saturating at
// 255 (pixman's ADD of an A8 image onto an A8 image). Only the part of the glyph that falls
// on the mask is added: x and y may be negative or lie beyond the mask, and an empty glyph
// adds nothing.
void AddCoverage(MaskView mask, CoverageView glyph, int x, int y);

// The 32-bit premultiplied word cairo hands pixman for the solid colour (red, green, blue,
// alpha), each channel 0..1 (values outside, and NaN as 0, are clamped first): every colour
// channel c becomes the 16-bit value (uint16_t)(c * alpha * 65535 + 0.5) and alpha the value
// (uint16_t)(alpha * 65535 + 0.5), of which the top 8 bits are kept.
uint32_t PremultipliedSolid(double red, double green, double blue, double alpha);

// Draws the premultiplied colour `solid` through `mask`, whose top-left pixel lies at
// (maskX, maskY) of `target`, on the pixels of `area` (target coordinates) that lie on the
// target; pixels the mask does not reach have coverage 0 and are left as they are. For a
// coverage m, each channel of the target pixel d becomes
//   MUL(s, m) + MUL(d, 255 - MUL(alpha(s), m)), saturating at 255,
// where MUL(a, b) is pixman's rounded a * b / 255: t = a * b + 128, ((t >> 8) + t) >> 8. This
// is pixman's solid-over-A8-mask compositing; it leaves the pixel as it is for m = 0 and
// writes `solid` for m = 255 when `solid` is opaque.
void CompositeSolidOverMask(TargetView target, MaskView mask, int maskX, int maskY, uint32_t solid,
                            PixelBounds area);

// `solid` through each of the `count` coverage bytes of `coverage`, into `out`: what
// CompositeSolidOverMask leaves on a clear target, pixel for pixel.
void SolidThroughCoverage(const uint8_t* coverage, size_t count, uint32_t solid, uint32_t* out);

// The rows of `image` copied into `target` with its top-left pixel at (x, y), clipped to the
// target: for a part of the target known to be clear, where laying the image over is a copy.
void CopyOnto(TargetView target, ColourView image, int x, int y);

// Draws the premultiplied colour image `image`, its top-left pixel at (x, y) of `target`, over
// the target where the two meet. With `alpha` below 255 every channel of the image is first
// multiplied by alpha (MUL as in CompositeSolidOverMask). Each channel of a target pixel d
// under an image pixel s becomes s + MUL(d, 255 - alpha(s)), saturating at 255.
void CompositeColourOver(TargetView target, ColourView image, int x, int y, uint8_t alpha);

// Draws the premultiplied colour `solid` over the rectangle [x0, x1) x [y0, y1) of `target` in
// pixel coordinates (y downward), anti-aliased: a pixel's coverage is the fraction of its area
// inside the rectangle (the fraction of its row times the fraction of its column), as
// round(coverage * 255), composited as in CompositeSolidOverMask. A rectangle with x1 <= x0 or
// y1 <= y0, or NaN edges, draws nothing.
void CompositeSolidOverRect(TargetView target, double x0, double y0, double x1, double y1,
                            uint32_t solid);

// A premultiplied colour image of its own, placed against a glyph origin: its top-left pixel
// lies `left` pixels right of the origin and `top` pixels above the baseline (as FreeType's
// bitmap_left and bitmap_top). Rows are `width` words with no slack.
struct ColourImage {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;

    // The image as a view, for CompositeColourOver.
    ColourView View() const
    {
        return ColourView{pixels.data(), width, height,
                          static_cast<ptrdiff_t>(width) * ptrdiff_t{sizeof(uint32_t)}};
    }
};

// `source`, a colour glyph image whose top-left pixel lies `sourceLeft` pixels right of the
// glyph origin and `sourceTop` pixels above the baseline, scaled by `scale` about the origin.
// The result covers every pixel that the scaled image's box touches (its edges rounded
// outward to whole pixels), and lies against the origin as the box does. With `scale` below 1
// each pixel is the average of the source over the pixel's area (a box filter), with
// `scale` 1 or more the source interpolated bilinearly between pixel centres; outside the
// source is transparent, so pixels on the edges of the box are partly so. Channels are
// rounded to nearest and none exceeds its pixel's alpha. Scale 1 gives the source back.
// Empty (width and height 0) when the source is empty, `scale` is not a positive finite
// number, or the result would pass the bitmap limits of render_limits.h. Besides the result it
// holds, while it works, two source rows resampled across (32 bytes a pixel of the result's
// width) and the taps of both axes.
ColourImage ScaleColourImage(ColourView source, int sourceLeft, int sourceTop, double scale);

} // namespace TavrinBased

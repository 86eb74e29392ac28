#include "line_ink.h"

#include "bitmap_context.h"
#include "render_limits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace TavrinBased {

namespace {

// Where the pixels cannot be counted: the growth for ink that the extents put `overhang` pixels
// past an edge (negative: inside), taking it to be drawn as far out as the slack allows.
unsigned PixelsBeyond(double overhang)
{
    const double reach = overhang + kInkSlack;
    if (!(reach > 0))
        return 0;
    const double grown = std::ceil(reach) + kEdgeClearance;
    if (grown >= static_cast<double>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(grown);
}

// The pixels with ink when `line` is drawn with its pen at device point (penX, penY), looked
// for inside `window` alone: the line is drawn, opaque, into a scratch bitmap that covers just
// the window, so that the pixels are exactly the ones the picture would get. Null (std::nullopt)
// when the scratch bitmap cannot be had.
std::optional<PixelBox> DrawnInk(PangoLayoutLine* line, double penX, double penY,
                                 const PixelBox& window)
{
    if (window.Empty())
        return PixelBox{};
    const uint64_t width = static_cast<uint64_t>(window.right - window.left);
    const uint64_t height = static_cast<uint64_t>(window.bottom - window.top);
    if (!FitsBitmapLimits(width, height))
        return std::nullopt;
    const OwnedBitmapContext scratch(
        CreateARGBBitmapContext(static_cast<unsigned>(width), static_cast<unsigned>(height)));
    if (!scratch)
        return std::nullopt;
    cairo_set_source_rgba(scratch.get(), 0, 0, 0, 1);
    cairo_move_to(scratch.get(), penX - static_cast<double>(window.left),
                  penY - static_cast<double>(window.top));
    pango_cairo_show_layout_line(scratch.get(), line);

    const auto* pixels = static_cast<const uint8_t*>(BitmapContextGetData(scratch.get()));
    PixelBox ink{window.right, window.bottom, window.left, window.top};
    for (uint64_t row = 0; row < height; ++row) {
        for (uint64_t x = 0; x < width; ++x) {
            if (pixels[(row * width + x) * 4 + 3] == 0)
                continue;
            const long deviceX = window.left + static_cast<long>(x);
            const long deviceY = window.top + static_cast<long>(row);
            ink.left = std::min(ink.left, deviceX);
            ink.right = std::max(ink.right, deviceX + 1);
            ink.top = std::min(ink.top, deviceY);
            ink.bottom = std::max(ink.bottom, deviceY + 1);
        }
    }
    return ink.Empty() ? PixelBox{} : ink;
}

} // namespace

// The layout's ink extents find the sides where ink may pass an edge; on those sides alone the
// strip beyond the edge is drawn to count the pixels exactly.
InkGrowth GrowthForInk(PangoLayoutLine* line, double penX, double penY, unsigned width,
                       unsigned height)
{
    PangoRectangle inkUnits{};
    pango_layout_line_get_extents(line, &inkUnits, nullptr);
    if (inkUnits.width <= 0 || inkUnits.height <= 0)
        return {};
    // Pango's x grows rightward from the pen and its y downward from the baseline.
    const double scale = PANGO_SCALE;
    const double left = penX + inkUnits.x / scale;
    const double right = penX + (inkUnits.x + static_cast<double>(inkUnits.width)) / scale;
    const double top = penY + inkUnits.y / scale;
    const double bottom = penY + (inkUnits.y + static_cast<double>(inkUnits.height)) / scale;
    // Where the drawn ink can be at all.
    const PixelBox reach{static_cast<long>(std::floor(left)) - kInkSlack,
                         static_cast<long>(std::floor(top)) - kInkSlack,
                         static_cast<long>(std::ceil(right)) + kInkSlack,
                         static_cast<long>(std::ceil(bottom)) + kInkSlack};
    const long w = width;
    const long h = height;
    const auto drawn = [&](long x0, long y0, long x1, long y1) {
        return DrawnInk(line, penX, penY, PixelBox{x0, y0, x1, y1});
    };
    // A side that grows keeps one clear pixel past its outermost ink: the drawing library
    // (cairo 1.16) can lose part of a glyph whose image touches the picture's left edge (an
    // italic "H" at 200 px lost its top row with its ink in column 0, kept it from column 1).
    const auto count = [](long pixels) {
        return pixels > 0 ? static_cast<unsigned>(pixels) + kEdgeClearance : 0u;
    };

    InkGrowth grown;
    if (reach.left < 0) {
        const std::optional<PixelBox> ink = drawn(reach.left, reach.top, 0, reach.bottom);
        grown.left = ink ? count(ink->Empty() ? 0 : -ink->left) : PixelsBeyond(-left);
    }
    if (reach.right > w) {
        const std::optional<PixelBox> ink = drawn(w, reach.top, reach.right, reach.bottom);
        grown.right = ink ? count(ink->Empty() ? 0 : ink->right - w) : PixelsBeyond(right - width);
    }
    if (reach.top < 0) {
        const std::optional<PixelBox> ink = drawn(reach.left, reach.top, reach.right, 0);
        grown.top = ink ? count(ink->Empty() ? 0 : -ink->top) : PixelsBeyond(-top);
    }
    if (reach.bottom > h) {
        const std::optional<PixelBox> ink = drawn(reach.left, h, reach.right, reach.bottom);
        grown.bottom =
            ink ? count(ink->Empty() ? 0 : ink->bottom - h) : PixelsBeyond(bottom - height);
    }
    return grown;
}

} // namespace TavrinBased

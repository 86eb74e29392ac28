/*
 * Lays one premultiplied picture on a canvas of straight-alpha pixels, centred and a margin above
 * the bottom edge. Place records the rectangle it covers in drawn_, and Clear wipes just that
 * rectangle, so whatever writes pixels must keep drawn_ covering them.
 */
#include "canvas.h"

#include <algorithm>
#include <cstring>

namespace marquill_host {

// For example, 64 at alpha 128 gives (16320 + 64) / 128 = 128. Alpha 0 must leave early, as it
// would divide by zero.
uint8_t Unpremultiply(uint8_t c, uint8_t a)
{
    if (a == 0)
        return 0;
    // Rounded division: c * 255 / a to the nearest, capped for colours that exceed their alpha.
    const unsigned straight = (c * 255u + a / 2u) / a;
    return static_cast<uint8_t>(std::min(255u, straight));
}

Canvas::Canvas(uint32_t width, uint32_t height)
    : width_(width), height_(height), pixels_(size_t{width} * height * 4, 0)
{
}

void Canvas::Clear()
{
    const size_t rowBytes = size_t{width_} * 4;
    for (uint32_t y = drawn_.top; y < drawn_.bottom; ++y)
        std::memset(pixels_.data() + rowBytes * y + size_t{drawn_.left} * 4, 0,
                    size_t{drawn_.right - drawn_.left} * 4);
    drawn_ = Area{};
}

uint32_t Canvas::BottomMargin() const
{
    // Five percent to the nearest row: a height of 490 gives 2500 / 100 = 25.
    return static_cast<uint32_t>((uint64_t{height_} * 5 + 50) / 100);
}

void Canvas::Place(const FrameView& picture)
{
    // Must come before drawn_ is overwritten, or the old picture's area would be forgotten and its
    // pixels would remain.
    Clear();
    // Picture origin on the canvas; negative when the picture is wider or taller than the room.
    const int64_t left = (int64_t{width_} - picture.width) / 2;
    const int64_t top = int64_t{height_} - BottomMargin() - picture.height;
    const int64_t right = left + picture.width;
    const int64_t bottom = top + picture.height;
    // Clamping crops what hangs over. On a canvas 100 high, a picture 120 high has top -25 and
    // bottom 95, so rows 0 to 94 are drawn, starting from picture row 25.
    drawn_.left = static_cast<uint32_t>(std::clamp<int64_t>(left, 0, width_));
    drawn_.right = static_cast<uint32_t>(std::clamp<int64_t>(right, 0, width_));
    drawn_.top = static_cast<uint32_t>(std::clamp<int64_t>(top, 0, height_));
    drawn_.bottom = static_cast<uint32_t>(std::clamp<int64_t>(bottom, 0, height_));

    const size_t rowBytes = size_t{width_} * 4;
    for (uint32_t y = drawn_.top; y < drawn_.bottom; ++y) {
        const uint8_t* source = picture.pixels + size_t{picture.pitch} * size_t(y - top) +
                                size_t(drawn_.left - left) * 4;
        uint8_t* target = pixels_.data() + rowBytes * y + size_t{drawn_.left} * 4;
        for (uint32_t x = drawn_.left; x < drawn_.right; ++x, source += 4, target += 4) {
            const uint8_t alpha = source[3];
            target[0] = Unpremultiply(source[0], alpha);
            target[1] = Unpremultiply(source[1], alpha);
            target[2] = Unpremultiply(source[2], alpha);
            target[3] = alpha;
        }
    }
}

} // namespace marquill_host

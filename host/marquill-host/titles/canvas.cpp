/*
 * Holds one frame's pixels and copies text pictures into them. Draw cuts a picture to the canvas,
 * turns its colours into straight alpha and widens the drawn rectangle, and Clear zeroes that
 * rectangle alone. Pixels written without widening it would survive into the next frame.
 */
#include "titles/canvas.h"

#include <algorithm>
#include <cstring>

namespace marquill_host {

Canvas::Canvas(uint32_t width, uint32_t height)
    : width_(width), height_(height), pixels_(size_t{width} * height * 4, 0)
{
}

void Canvas::Clear()
{
    const size_t rowBytes = size_t{width_} * 4;
    for (uint32_t y = drawn_.top; !drawn_.empty() && y < drawn_.bottom; ++y)
        std::memset(pixels_.data() + rowBytes * y + size_t{drawn_.left} * 4, 0,
                    size_t{drawn_.right - drawn_.left} * 4);
    drawn_ = Area{};
}

void Canvas::Draw(const FrameView& picture, Origin origin)
{
    const auto clampTo = [](int64_t value, uint32_t side) {
        return static_cast<uint32_t>(std::clamp<int64_t>(value, 0, side));
    };
    // The edges are added up as signed numbers and clamped afterwards. A picture 100 wide at left
    // -30 covers columns 0 to 70 of a wider canvas, and the copy below starts at its column 30.
    // One that lies wholly outside ends up with equal edges, which counts as empty.
    const Area area{clampTo(origin.left, width_), clampTo(origin.top, height_),
                    clampTo(origin.left + picture.width, width_),
                    clampTo(origin.top + picture.height, height_)};
    if (area.empty())
        return;
    drawn_ = drawn_.empty()
                 ? area
                 : Area{std::min(drawn_.left, area.left), std::min(drawn_.top, area.top),
                        std::max(drawn_.right, area.right), std::max(drawn_.bottom, area.bottom)};

    const size_t rowBytes = size_t{width_} * 4;
    for (uint32_t y = area.top; y < area.bottom; ++y) {
        const uint8_t* source = picture.pixels + size_t{picture.pitch} * size_t(y - origin.top) +
                                size_t(area.left - origin.left) * 4;
        uint8_t* target = pixels_.data() + rowBytes * y + size_t{area.left} * 4;
        for (uint32_t x = area.left; x < area.right; ++x, source += 4, target += 4) {
            const uint8_t alpha = source[3];
            target[0] = Unpremultiply(source[0], alpha);
            target[1] = Unpremultiply(source[1], alpha);
            target[2] = Unpremultiply(source[2], alpha);
            target[3] = alpha;
        }
    }
}

} // namespace marquill_host

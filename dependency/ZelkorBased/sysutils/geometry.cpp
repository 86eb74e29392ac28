#include "sysutils/geometry.h"

namespace ZelkorBased {

namespace {

// Truncation toward zero through a 32-bit int, back to float.
float Truncated(float value)
{
    return static_cast<float>(static_cast<int>(value));
}

} // namespace

// ---- Rectangles --------------------------------------------------------------------------------

rect_t FillRect(int a, int b, int c, int d)
{
    return rect_t{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c),
                  static_cast<float>(d)};
}

rect_t scaleToAspect(rect_t area, unsigned int aspectWidth, unsigned int aspectHeight,
                     rect_t& firstStrip, rect_t& secondStrip)
{
    if (aspectWidth == 0 || aspectHeight == 0)
        return area;
    const auto aw = static_cast<float>(aspectWidth);
    const auto ah = static_cast<float>(aspectHeight);
    const float width = area.right - area.left;
    const float height = area.bottom - area.top;
    // The height the full width needs at this ratio. More than the area has: the area is too
    // wide, so fit the height and centre horizontally; otherwise fit the width and centre
    // vertically. Only the computed edges are truncated.
    const float neededHeight = width * ah / aw;
    if (neededHeight > height) {
        const float neededWidth = aw * height / ah;
        const float cx = width * 0.5f + area.left;
        const float left = Truncated(neededWidth * -0.5f + cx);
        const float right = Truncated(0.5f * neededWidth + cx);
        firstStrip = {area.left, area.top, left, area.bottom};
        secondStrip = {right, area.top, area.right, area.bottom};
        return {left, area.top, right, area.bottom};
    }
    const float cy = height * 0.5f + area.top;
    const float top = Truncated(neededHeight * -0.5f + cy);
    const float bottom = Truncated(0.5f * neededHeight + cy);
    firstStrip = {area.left, area.top, area.right, top};
    secondStrip = {area.left, bottom, area.right, area.bottom};
    return {area.left, top, area.right, bottom};
}

} // namespace ZelkorBased

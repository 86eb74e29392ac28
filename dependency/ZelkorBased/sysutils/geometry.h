// Angles and rectangles: degrees to radians, and the aspect-ratio fit of a rectangle.
#pragma once

namespace ZelkorBased {

// Degrees to radians: degrees * pi / 180.
constexpr double DegToRad(double degrees)
{
    return degrees * 0.017453292519943295;
}

// ---- Rectangles --------------------------------------------------------------------------------

// A rectangle; its width is right - left, its height bottom - top. Passed by value.
struct rect_t {
    float left;
    float top;
    float right;
    float bottom;

    friend bool operator==(const rect_t&, const rect_t&) = default;
};

// The rectangle { a, b, c, d } as left, top, right, bottom.
rect_t FillRect(int a, int b, int c, int d);

// The largest rectangle of the ratio aspectWidth : aspectHeight that fits `area`, centred, with
// its computed edges truncated toward zero. `firstStrip` and `secondStrip` receive the two
// uncovered bars: left and right when the area is too wide, top and bottom otherwise. A zero
// aspect side returns the area and leaves both strips untouched.
rect_t scaleToAspect(rect_t area, unsigned int aspectWidth, unsigned int aspectHeight,
                     rect_t& firstStrip, rect_t& secondStrip);

} // namespace ZelkorBased

// The plain types that travel from the markup to a rasteriser: a colour and the style flags.
#pragma once

#include <cstdint>

namespace TavrinBased {

// Four 8-bit channels in the order red, green, blue, alpha; passed by value.
struct color_t {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;

    friend bool operator==(const color_t&, const color_t&) = default;
};

// The font size in pixels that a size of 0 stands for.
inline constexpr unsigned int kDefaultFontSize = 12;

// Style flags, a 32-bit set.
enum StyleFlag : unsigned int {
    StyleItalic = 1,
    StyleUnderline = 2,
    StyleStrikeline = 4,
    StyleBold = 8,
};

} // namespace TavrinBased

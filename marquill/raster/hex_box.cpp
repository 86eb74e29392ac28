#include "hex_box.h"

#include <algorithm>
#include <array>

namespace TavrinBased {

namespace {

// The digits 0-F, three pixels wide and five high, a row of three bits each, top row first.
constexpr std::array<std::array<uint8_t, 5>, 16> kDigits{{
    {7, 5, 5, 5, 7},
    {2, 6, 2, 2, 7},
    {7, 1, 7, 4, 7},
    {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7},
    {7, 4, 7, 5, 7},
    {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7},
    {7, 5, 7, 1, 7},
    {2, 5, 7, 5, 5},
    {6, 5, 6, 5, 6},
    {3, 4, 4, 4, 3},
    {6, 5, 5, 5, 6},
    {7, 4, 7, 4, 7},
    {7, 4, 7, 4, 4},
}};

struct BoxShape {
    int dot;     // pixels of one dot of a digit; also the frame's width and the gaps
    int columns; // digits a row
    int width;
    int height;
};

// Frame, gap, digits with a gap between them, gap, frame; one dot of space either side.
BoxShape ShapeOf(char32_t character, unsigned size)
{
    BoxShape shape{};
    shape.dot = std::max(1, static_cast<int>(size / 20));
    shape.columns = character > 0xFFFF ? 3 : 2;
    shape.width = shape.dot * (4 + 3 * shape.columns + (shape.columns - 1));
    shape.height = shape.dot * (4 + 5 * 2 + 1);
    return shape;
}

} // namespace

int32_t HexBoxAdvance(char32_t character, unsigned size)
{
    const BoxShape shape = ShapeOf(character, size);
    return (shape.width + 2 * shape.dot) * kUnitsPerPixel;
}

PixelBox HexBoxInk(char32_t character, unsigned size)
{
    const BoxShape shape = ShapeOf(character, size);
    return PixelBox{shape.dot, -shape.height, shape.dot + shape.width, 0};
}

GlyphImage DrawHexBox(char32_t character, unsigned size)
{
    const BoxShape shape = ShapeOf(character, size);
    GlyphImage image;
    image.width = shape.width;
    image.height = shape.height;
    image.left = shape.dot;
    image.top = -shape.height;
    image.coverage.assign(static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height), 0);
    const auto fill = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            std::fill_n(image.coverage.begin() + y * shape.width + x0, x1 - x0, uint8_t{255});
    };
    const int d = shape.dot;
    fill(0, 0, shape.width, d);
    fill(0, shape.height - d, shape.width, shape.height);
    fill(0, 0, d, shape.height);
    fill(shape.width - d, 0, shape.width, shape.height);
    const int digits = shape.columns * 2;
    for (int i = 0; i < digits; ++i) {
        const auto value = static_cast<unsigned>(character >> (4 * (digits - 1 - i))) & 0xF;
        const int x0 = 2 * d + (i % shape.columns) * 4 * d;
        const int y0 = 2 * d + (i / shape.columns) * 6 * d;
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                if ((kDigits[value][static_cast<size_t>(row)] >> (2 - column) & 1) != 0)
                    fill(x0 + column * d, y0 + row * d, x0 + (column + 1) * d, y0 + (row + 1) * d);
            }
        }
    }
    image.ink = HexBoxInk(character, size);
    return image;
}

} // namespace TavrinBased

// Where the ink of a 32-bit picture lies: the box of the pixels whose alpha is not 0, for any
// picture whose pixels are four bytes with the alpha last (B, G, R, A).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace marquill_test {

struct InkBox {
    bool any = false;
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0; // inclusive, from the top
    size_t count = 0;                                                    // the pixels with alpha
    uint64_t total = 0; // the sum of their alpha bytes
};

// The ink of a `width` x `height` picture whose pixel (x, y) is at `pixelAt(x, y)`; `eachInk` is
// shown every pixel with alpha.
template <typename PixelAt, typename EachInk>
InkBox InkBoxOf(uint32_t width, uint32_t height, PixelAt pixelAt, EachInk eachInk)
{
    InkBox ink;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint8_t* pixel = pixelAt(x, y);
            if (pixel[3] == 0)
                continue;
            ink.any = true;
            ++ink.count;
            ink.total += pixel[3];
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            eachInk(pixel);
        }
    }
    return ink;
}

template <typename PixelAt>
InkBox InkBoxOf(uint32_t width, uint32_t height, PixelAt pixelAt)
{
    return InkBoxOf(width, height, pixelAt, [](const uint8_t*) {});
}

} // namespace marquill_test

/*
 * Copies, fills, tints and layers four-byte pixels whose colours are already multiplied by their
 * alpha. Fill and Tinted premultiply a straight-alpha colour before storing it, so CompositeOver
 * can add a source pixel directly to what remains of the target. Both drawing functions clamp
 * their edges before touching a row. Going back to straight alpha is a lookup in a table built on
 * first use and kept afterwards.
 */
#include "base/image.h"

#include <algorithm>
#include <cstring>

namespace marquill_host {
namespace {

// x * y / 255, rounded, for bytes.
uint8_t MultiplyBytes(unsigned x, unsigned y)
{
    // Adding 128 and folding in the high byte rounds exactly without a division: 255 x 200 gives
    // 51128, plus 199 is 51327, and the shift yields 200. Both factors must be at most 255.
    const unsigned product = x * y + 128;
    return static_cast<uint8_t>((product + (product >> 8)) >> 8);
}

int64_t Clamped(int64_t value, uint32_t side)
{
    return std::clamp<int64_t>(value, 0, side);
}

} // namespace

Image::Image(uint32_t width, uint32_t height)
    : width_(width), height_(height), pixels_(size_t{width} * height * 4, 0)
{
}

Image Image::CopyOf(const FrameView& view)
{
    Image copy(view.width, view.height);
    // Rows are copied one at a time because the view's pitch may exceed width * 4, while an Image
    // has no padding.
    for (uint32_t y = 0; y < view.height; ++y)
        std::memcpy(copy.Row(y), view.pixels + size_t{view.pitch} * y, size_t{view.width} * 4);
    return copy;
}

void Image::Fill(int64_t left, int64_t top, int64_t right, int64_t bottom, Colour colour)
{
    // A rectangle wholly outside collapses to equal edges (-10 and -2 both become 0), so the loops
    // do not run.
    const int64_t x0 = Clamped(left, width_), x1 = Clamped(right, width_);
    const int64_t y0 = Clamped(top, height_), y1 = Clamped(bottom, height_);
    const uint8_t pixel[4] = {MultiplyBytes(colour.blue, colour.alpha),
                              MultiplyBytes(colour.green, colour.alpha),
                              MultiplyBytes(colour.red, colour.alpha), colour.alpha};
    for (int64_t y = y0; y < y1; ++y) {
        uint8_t* row = Row(static_cast<uint32_t>(y));
        for (int64_t x = x0; x < x1; ++x)
            std::memcpy(row + x * 4, pixel, 4);
    }
}

void CompositeOver(Image& base, const Image& top, int64_t left, int64_t y)
{
    const int64_t x0 = Clamped(left, base.width()), x1 = Clamped(left + top.width(), base.width());
    const int64_t y0 = Clamped(y, base.height()), y1 = Clamped(y + top.height(), base.height());
    for (int64_t row = y0; row < y1; ++row) {
        // Columns and rows cut off at the left and top are skipped in the source too: with left =
        // -3, x0 is 0 and reading starts at column 3.
        const uint8_t* source = top.Row(static_cast<uint32_t>(row - y)) + (x0 - left) * 4;
        uint8_t* target = base.Row(static_cast<uint32_t>(row)) + x0 * 4;
        for (int64_t x = x0; x < x1; ++x, source += 4, target += 4) {
            const uint8_t alpha = source[3];
            if (alpha == 0)
                continue;
            if (alpha == 255) {
                std::memcpy(target, source, 4);
                continue;
            }
            // Premultiplied "over": result = source + target x (1 - source alpha).
            const unsigned keep = 255u - alpha;
            // Alpha is blended like the colours. The cap matters when a source colour exceeds its
            // alpha, where the sum could pass 255 and wrap.
            for (int c = 0; c < 4; ++c)
                target[c] = static_cast<uint8_t>(
                    std::min(255u, unsigned{source[c]} + MultiplyBytes(target[c], keep)));
        }
    }
}

Image Tinted(const Image& shape, Colour colour)
{
    Image tinted(shape.width(), shape.height());
    const uint8_t blue = MultiplyBytes(colour.blue, colour.alpha);
    const uint8_t green = MultiplyBytes(colour.green, colour.alpha);
    const uint8_t red = MultiplyBytes(colour.red, colour.alpha);
    for (uint32_t y = 0; y < shape.height(); ++y) {
        const uint8_t* source = shape.Row(y);
        uint8_t* target = tinted.Row(y);
        for (uint32_t x = 0; x < shape.width(); ++x, source += 4, target += 4) {
            // The new picture starts transparent, so pixels without coverage can be skipped.
            // Elsewhere coverage scales colour and alpha alike: alpha 128 under coverage 128
            // becomes 64.
            const uint8_t coverage = source[3];
            if (coverage == 0)
                continue;
            target[0] = MultiplyBytes(blue, coverage);
            target[1] = MultiplyBytes(green, coverage);
            target[2] = MultiplyBytes(red, coverage);
            target[3] = MultiplyBytes(colour.alpha, coverage);
        }
    }
    return tinted;
}

const uint8_t* UnpremultiplyTable()
{
    // Rounded division: c * 255 / a to the nearest, capped for colours that exceed their alpha;
    // every value looked up in a table made once, as pictures are turned back a pixel at a time.
    static const std::vector<uint8_t> table = [] {
        std::vector<uint8_t> values(256 * 256, 0);
        // Starting at 1 avoids dividing by zero and leaves the row for alpha 0 at 0. Colour 64
        // under alpha 128 gives (16320 + 64) / 128 = 128.
        for (unsigned alpha = 1; alpha < 256; ++alpha) {
            for (unsigned colour = 0; colour < 256; ++colour)
                values[alpha * 256 + colour] =
                    static_cast<uint8_t>(std::min(255u, (colour * 255u + alpha / 2u) / alpha));
        }
        return values;
    }();
    return table.data();
}

uint8_t Unpremultiply(uint8_t c, uint8_t a)
{
    return UnpremultiplyTable()[size_t{a} * 256 + c];
}

} // namespace marquill_host

#include "titles/run_strike.h"

#include <algorithm>
#include <cmath>

namespace marquill_host {
namespace {

// How much of [cell, cell + 1) the span [from, to) covers.
double Overlap(double cell, double from, double to)
{
    return std::clamp(std::min(cell + 1, to) - std::max(cell, from), 0.0, 1.0);
}

// The colour of the most opaque pixel of `picture`, as straight alpha.
Colour MostOpaque(const Image& picture)
{
    Colour colour;
    uint8_t most = 0;
    for (uint32_t y = 0; y < picture.height(); ++y) {
        const uint8_t* row = picture.Row(y);
        for (uint32_t x = 0; x < picture.width(); ++x) {
            const uint8_t* pixel = row + size_t{x} * 4;
            if (pixel[3] <= most)
                continue;
            most = pixel[3];
            colour = Colour{Unpremultiply(pixel[2], most), Unpremultiply(pixel[1], most),
                            Unpremultiply(pixel[0], most), most};
        }
    }
    return colour;
}

// The top edge of `picture`'s ink to a fraction of a row: its first row with ink, less how much
// of that row the ink's most covered pixel fills (of `full`, the colour's alpha).
double InkTop(const Image& picture, uint8_t full)
{
    for (uint32_t y = 0; y < picture.height(); ++y) {
        uint8_t most = 0;
        for (uint32_t x = 0; x < picture.width(); ++x)
            most = std::max(most, picture.Alpha(x, y));
        if (most != 0)
            return y + 1 - std::min(1.0, double(most) / std::max<uint8_t>(full, 1));
    }
    return picture.height();
}

} // namespace

StrikeMetrics MeasureStrike(const Image& x, double xBaseline, const Image& underlined,
                            uint32_t middle)
{
    StrikeMetrics strike;
    strike.colour = MostOpaque(underlined.empty() ? x : underlined);
    const uint8_t full = std::max<uint8_t>(strike.colour.alpha, 1);
    const double xHeight = std::max(1.0, xBaseline - InkTop(x, full));
    strike.raise = xHeight / 2;
    strike.thickness = std::max(1.0, xHeight / 10);
    if (underlined.width() != x.width() || underlined.height() != x.height() || middle >= x.width())
        return strike;
    // What the underline adds to the column, in rows of full coverage.
    double added = 0;
    for (uint32_t y = 0; y < x.height(); ++y)
        added += std::max(0, int(underlined.Alpha(middle, y)) - int(x.Alpha(middle, y)));
    if (added > 0)
        strike.thickness = added / full;
    return strike;
}

void DrawStrike(Image& image, double left, double right, double baseline,
                const StrikeMetrics& strike)
{
    const double top = baseline - strike.raise - strike.thickness / 2;
    const double bottom = top + strike.thickness;
    const int64_t firstRow = std::max<int64_t>(0, int64_t(std::floor(top)));
    const int64_t lastRow = std::min<int64_t>(image.height(), int64_t(std::ceil(bottom)));
    const int64_t firstColumn = std::max<int64_t>(0, int64_t(std::floor(left)));
    const int64_t lastColumn = std::min<int64_t>(image.width(), int64_t(std::ceil(right)));
    const Colour colour = strike.colour;
    for (int64_t y = firstRow; y < lastRow; ++y) {
        const double rowCover = Overlap(double(y), top, bottom);
        uint8_t* row = image.Row(static_cast<uint32_t>(y));
        for (int64_t x = firstColumn; x < lastColumn; ++x) {
            // Premultiplied "over" of the colour at the pixel's coverage.
            const double alpha = colour.alpha / 255.0 * rowCover * Overlap(double(x), left, right);
            if (alpha <= 0)
                continue;
            uint8_t* pixel = row + size_t(x) * 4;
            const double keep = 1 - alpha;
            const auto over = [&](uint8_t below, uint8_t channel) {
                return static_cast<uint8_t>(
                    std::min(255L, std::lround(channel * alpha + below * keep)));
            };
            pixel[0] = over(pixel[0], colour.blue);
            pixel[1] = over(pixel[1], colour.green);
            pixel[2] = over(pixel[2], colour.red);
            pixel[3] = over(pixel[3], 255);
        }
    }
}

} // namespace marquill_host

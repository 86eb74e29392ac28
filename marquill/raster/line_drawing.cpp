#include "line_drawing.h"

#include "hex_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace TavrinBased {

namespace {

// A coverage mask kept for runs of overlapping glyphs larger than this is given back after
// the run.
constexpr size_t kKeptMaskBytes = size_t{1} << 20;
// The largest grey glyph image, in pixels, kept tinted in a colour.
constexpr size_t kLargestTintedPixels = 256 * 256;
// Bar edges are placed on a grid of 1/256 pixel, as the drawing library places them.
constexpr int64_t kBarGrid = 256;

double Pixels(int64_t units) { return static_cast<double>(units) / kUnitsPerPixel; }

// Positions are rounded to whole pixels per glyph, halves upward, as the drawing library does.
long Rounded(double position) { return static_cast<long>(std::floor(position + 0.5)); }

const GlyphImage* ImageOf(TextEngine& engine, const ShapedText& text, const PlacedGlyph& glyph)
{
    if (glyph.hexBox != 0)
        return engine.HexBox(glyph.hexBox, text.size);
    const LayoutFont& font = text.fonts[static_cast<size_t>(glyph.font)];
    if (font.face == nullptr)
        return nullptr;
    return engine.Glyph(font.face, glyph.glyph, text.size, font.settings);
}

// Where the top-left pixel of `image` goes for `glyph` with the pen at (penX, penY).
struct Spot {
    long x;
    long y;
};

Spot SpotOf(const GlyphImage& image, const PlacedGlyph& glyph, double penX, double penY)
{
    return Spot{Rounded(penX + Pixels(glyph.x)) + image.left,
                Rounded(penY + Pixels(glyph.y)) + image.top};
}

PixelBox ImageBox(const GlyphImage& image, Spot spot)
{
    return PixelBox{spot.x, spot.y, spot.x + image.width, spot.y + image.height};
}

// Whether glyph images of `run` may overlap: overlapping glyphs share one coverage mask, so
// their coverage adds up before the colour is laid over once, as the drawing library does.
// Images are taken to overlap when one starts left of where an earlier one ended; for images
// that do not overlap the mask gives the same pixels, so the test may err that way. `box`
// receives the box of all the run's images.
bool Overlaps(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
              const PlacedRun& run, double penX, double penY, PixelBox& box)
{
    bool overlap = false;
    for (size_t i = run.first; i < run.first + run.count; ++i) {
        const GlyphImage* image = ImageOf(engine, text, line.glyphs[i]);
        if (image == nullptr || image->width == 0 || image->IsColour())
            continue;
        const PixelBox placed = ImageBox(*image, SpotOf(*image, line.glyphs[i], penX, penY));
        overlap = overlap || (!box.Empty() && placed.left < box.right && box.left < placed.right);
        box.Add(placed);
    }
    return overlap;
}

MaskView CoverageOf(const GlyphImage& image)
{
    return MaskView{const_cast<uint8_t*>(image.coverage.data()), image.width, image.height,
                    image.width};
}

// `drawnRight`, when not null, is the right edge of everything drawn into the target so far,
// which was clear before: an image that starts at or right of it lands on clear pixels.
void DrawRun(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
             const PlacedRun& run, double penX, double penY, TargetView target, uint32_t solid,
             uint8_t colourAlpha, long* drawnRight)
{
    PixelBox box;
    const bool overlap = Overlaps(engine, text, line, run, penX, penY, box);
    thread_local std::vector<uint8_t> maskBytes;
    MaskView mask{};
    if (overlap) {
        const auto width = static_cast<int>(box.right - box.left);
        const auto height = static_cast<int>(box.bottom - box.top);
        maskBytes.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
        mask = MaskView{maskBytes.data(), width, height, width};
    }
    for (size_t i = run.first; i < run.first + run.count; ++i) {
        const GlyphImage* image = ImageOf(engine, text, line.glyphs[i]);
        if (image == nullptr || image->width == 0)
            continue;
        const Spot spot = SpotOf(*image, line.glyphs[i], penX, penY);
        const PixelBox placed = ImageBox(*image, spot);
        // Large glyphs are laid over where they are: a tinted copy would cost four times
        // their coverage for little gain.
        const bool onClear = drawnRight != nullptr && placed.left >= *drawnRight &&
                             image->coverage.size() <= kLargestTintedPixels;
        if (drawnRight != nullptr)
            *drawnRight = std::max(*drawnRight, placed.right);
        if (image->IsColour()) {
            const ColourView colour{image->colour.data(), image->width, image->height,
                                    static_cast<ptrdiff_t>(image->width) * 4};
            CompositeColourOver(target, colour, static_cast<int>(spot.x),
                                static_cast<int>(spot.y), colourAlpha);
        } else if (overlap) {
            const CoverageView coverage{image->coverage.data(), image->width, image->height,
                                        image->width};
            AddCoverage(mask, coverage, static_cast<int>(spot.x - box.left),
                        static_cast<int>(spot.y - box.top));
        } else if (onClear) {
            const std::vector<uint32_t>& tinted = engine.Tinted(*image, solid);
            CopyOnto(target,
                     ColourView{tinted.data(), image->width, image->height,
                                static_cast<ptrdiff_t>(image->width) * 4},
                     static_cast<int>(spot.x), static_cast<int>(spot.y));
        } else {
            CompositeSolidOverMask(target, CoverageOf(*image), static_cast<int>(spot.x),
                                   static_cast<int>(spot.y), solid,
                                   PixelBounds{static_cast<int>(placed.left),
                                               static_cast<int>(placed.top),
                                               static_cast<int>(placed.right),
                                               static_cast<int>(placed.bottom)});
        }
    }
    if (overlap) {
        CompositeSolidOverMask(target, mask, static_cast<int>(box.left),
                               static_cast<int>(box.top), solid,
                               PixelBounds{static_cast<int>(box.left), static_cast<int>(box.top),
                                           static_cast<int>(box.right),
                                           static_cast<int>(box.bottom)});
        if (maskBytes.capacity() > kKeptMaskBytes)
            std::vector<uint8_t>().swap(maskBytes);
    }
}

// The coverage of `bar`: each pixel's area inside it, the edges on the 1/256 grid, as 8 bits
// (area / 256 in units of the grid squared, at most 255, as the drawing library counts it),
// over the box of pixels it touches.
struct BarCoverage {
    PixelBox box;
    std::vector<uint8_t> alpha;  // rows of box width
    PixelBox ink;                // the pixels whose coverage is not 0
};

// With `withAlpha` false only the boxes are found.
BarCoverage CoverageOf(const Bar& bar, bool withAlpha)
{
    // The near edges on the grid, the far ones that plus the size on the grid, as a rectangle
    // made of a corner and relative moves is.
    const auto grid = [](double v) { return static_cast<int64_t>(std::llround(v * kBarGrid)); };
    const int64_t x0 = grid(bar.left), x1 = x0 + grid(bar.right - bar.left);
    const int64_t y0 = grid(bar.top), y1 = y0 + grid(bar.bottom - bar.top);
    BarCoverage coverage;
    if (x1 <= x0 || y1 <= y0)
        return coverage;
    const auto floorDiv = [](int64_t v) {
        return v >= 0 ? v / kBarGrid : -((-v + kBarGrid - 1) / kBarGrid);
    };
    const PixelBox box{static_cast<long>(floorDiv(x0)), static_cast<long>(floorDiv(y0)),
                       static_cast<long>(floorDiv(x1 - 1) + 1),
                       static_cast<long>(floorDiv(y1 - 1) + 1)};
    const auto width = static_cast<size_t>(box.right - box.left);
    const auto height = static_cast<size_t>(box.bottom - box.top);
    // A pixel's area inside the bar is its column's share times its row's.
    const auto overlap = [](int64_t pixel, int64_t from, int64_t to) {
        return std::max<int64_t>(0, std::min(to, (pixel + 1) * kBarGrid) -
                                        std::max(from, pixel * kBarGrid));
    };
    std::vector<int64_t> columns(width);
    std::vector<int64_t> rows(height);
    for (size_t column = 0; column < width; ++column)
        columns[column] = overlap(box.left + static_cast<long>(column), x0, x1);
    for (size_t row = 0; row < height; ++row)
        rows[row] = overlap(box.top + static_cast<long>(row), y0, y1);
    // The pixels with coverage: a column's is at least one step somewhere when its share times
    // the largest row share is, and likewise for rows.
    const int64_t widestColumn = *std::max_element(columns.begin(), columns.end());
    const int64_t tallestRow = *std::max_element(rows.begin(), rows.end());
    const auto first = [](const std::vector<int64_t>& shares, int64_t other) {
        size_t i = 0;
        while (i < shares.size() && shares[i] * other < kBarGrid)
            ++i;
        return i;
    };
    const auto last = [](const std::vector<int64_t>& shares, int64_t other) {
        size_t i = shares.size();
        while (i > 0 && shares[i - 1] * other < kBarGrid)
            --i;
        return i;
    };
    const size_t left = first(columns, tallestRow), right = last(columns, tallestRow);
    const size_t top = first(rows, widestColumn), bottom = last(rows, widestColumn);
    coverage.box = box;
    if (left >= right || top >= bottom)
        return coverage;
    coverage.ink = PixelBox{box.left + static_cast<long>(left), box.top + static_cast<long>(top),
                            box.left + static_cast<long>(right),
                            box.top + static_cast<long>(bottom)};
    if (!withAlpha)
        return coverage;
    // Columns inside the bar are whole (their share is the grid's), so a row's coverage is the
    // same in all of them: only the two edge columns are computed apart.
    coverage.alpha.resize(width * height);
    for (size_t row = 0; row < height; ++row) {
        uint8_t* out = coverage.alpha.data() + row * width;
        const auto value = [&](size_t column) {
            return static_cast<uint8_t>(
                std::min<int64_t>(columns[column] * rows[row] / kBarGrid, 255));
        };
        if (width > 2)
            std::memset(out + 1, value(1), width - 2);
        out[0] = value(0);
        out[width - 1] = value(width - 1);
    }
    return coverage;
}

} // namespace

// The underline runs from the pen, or from the ink's left where that is further left, as long
// as the advance or the ink, whichever is longer: the ink as the fonts' outlines give it
// (unhinted), so an italic's overhang is underlined too.
Bar UnderlineOf(const ShapedText& text, const PlacedLine& line, double penX, double penY)
{
    const FontMetrics& metrics = text.fonts[0].metrics;
    int64_t inkLeft = 0;
    int64_t inkRight = 0;
    bool any = false;
    for (const PlacedGlyph& glyph : line.glyphs) {
        const LayoutFont& font = text.fonts[static_cast<size_t>(glyph.font)];
        hb_glyph_extents_t extents{};
        if (glyph.hexBox != 0) {
            extents.width = HexBoxAdvance(glyph.hexBox, text.size);
        } else if (font.face == nullptr ||
                   !hb_font_get_glyph_extents(font.face->HbFontAt(text.size), glyph.glyph,
                                              &extents) ||
                   extents.width == 0) {
            continue;
        }
        const int64_t left = glyph.x + std::min(extents.x_bearing, extents.x_bearing + extents.width);
        const int64_t right = glyph.x + std::max(extents.x_bearing, extents.x_bearing + extents.width);
        inkLeft = any ? std::min(inkLeft, left) : left;
        inkRight = any ? std::max(inkRight, right) : right;
        any = true;
    }
    const int64_t start = any ? std::min<int64_t>(inkLeft, 0) : 0;
    const int64_t length = std::max(any ? inkRight - inkLeft : 0, line.advance);
    const double top = penY - Pixels(metrics.underlinePosition);
    return Bar{penX + Pixels(start), top, penX + Pixels(start + length),
               top + Pixels(metrics.underlineThickness)};
}

Bar StrikeOf(const ShapedText& text, const PlacedLine& line, double penX, double penY)
{
    const FontMetrics& metrics = text.fonts[0].metrics;
    const double top = penY - Pixels(metrics.strikePosition);
    return Bar{penX, top, penX + Pixels(line.advance), top + Pixels(metrics.strikeThickness)};
}

PixelBox GlyphInk(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
                  double penX, double penY)
{
    PixelBox ink;
    for (const PlacedGlyph& glyph : line.glyphs) {
        const GlyphImage* image = ImageOf(engine, text, glyph);
        if (image == nullptr || image->ink.Empty())
            continue;
        const Spot spot = SpotOf(*image, glyph, penX, penY);
        ink.Add(image->ink.Moved(spot.x - image->left, spot.y - image->top));
    }
    return ink;
}

PixelBox BarInk(const Bar& bar)
{
    return CoverageOf(bar, false).ink;
}

void DrawGlyphs(TextEngine& engine, const ShapedText& text, const PlacedLine& line, double penX,
                double penY, TargetView target, uint32_t solid, uint8_t colourAlpha,
                bool targetClear)
{
    long drawnRight = std::numeric_limits<long>::min();
    for (const PlacedRun& run : line.runs)
        DrawRun(engine, text, line, run, penX, penY, target, solid, colourAlpha,
                targetClear ? &drawnRight : nullptr);
}

void DrawBar(TargetView target, const Bar& bar, uint32_t solid)
{
    BarCoverage coverage = CoverageOf(bar, true);
    if (coverage.alpha.empty())
        return;
    const PixelBox& box = coverage.box;
    const auto width = static_cast<int>(box.right - box.left);
    const MaskView mask{coverage.alpha.data(), width, static_cast<int>(box.bottom - box.top), width};
    CompositeSolidOverMask(target, mask, static_cast<int>(box.left), static_cast<int>(box.top),
                           solid,
                           PixelBounds{static_cast<int>(box.left), static_cast<int>(box.top),
                                       static_cast<int>(box.right), static_cast<int>(box.bottom)});
}

} // namespace TavrinBased

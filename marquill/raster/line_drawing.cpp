#include "line_drawing.h"

#include "hex_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace TavrinBased {

namespace {

// A coverage mask kept for runs of overlapping glyphs larger than this is given back after
// the run.
constexpr size_t kKeptMaskBytes = size_t{1} << 20;
// The largest grey glyph image, in pixels, kept tinted in a colour.
constexpr size_t kLargestTintedPixels = 512 * 512;
// Bar edges are placed on a grid of 1/256 pixel, as the drawing library places them.
constexpr int64_t kBarGrid = 256;

double Pixels(int64_t units)
{
    return static_cast<double>(units) / kUnitsPerPixel;
}

// Positions are rounded to whole pixels per glyph, halves upward, as the drawing library does.
long Rounded(double position)
{
    return static_cast<long>(std::floor(position + 0.5));
}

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
            CompositeColourOver(target, colour, static_cast<int>(spot.x), static_cast<int>(spot.y),
                                colourAlpha);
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
            CompositeSolidOverMask(
                target, CoverageOf(*image), static_cast<int>(spot.x), static_cast<int>(spot.y),
                solid,
                PixelBounds{static_cast<int>(placed.left), static_cast<int>(placed.top),
                            static_cast<int>(placed.right), static_cast<int>(placed.bottom)});
        }
    }
    if (overlap) {
        CompositeSolidOverMask(
            target, mask, static_cast<int>(box.left), static_cast<int>(box.top), solid,
            PixelBounds{static_cast<int>(box.left), static_cast<int>(box.top),
                        static_cast<int>(box.right), static_cast<int>(box.bottom)});
        if (maskBytes.capacity() > kKeptMaskBytes)
            std::vector<uint8_t>().swap(maskBytes);
    }
}

// The coverage of `bar`: each pixel's area inside it, the edges on the 1/256 grid, as 8 bits
// (area / 256 in units of the grid squared, at most 255, as the drawing library counts it),
// over the box of pixels it touches.
struct BarCoverage {
    PixelBox box;
    std::vector<uint8_t> alpha; // rows of box width
    PixelBox ink;               // the pixels whose coverage is not 0
};

// The share (in 1/256 pixel) that pixel `i` of `count` pixels from `first` gets of the span
// [from, to) on the grid: whole inside, partial at the two ends.
struct Span {
    int64_t first = 0; // the first pixel touched
    int64_t count = 0; // pixels touched
    int64_t head = 0;  // the first pixel's share
    int64_t tail = 0;  // the last pixel's share (the first's when count is 1)

    int64_t Share(int64_t i) const { return i == 0 ? head : i == count - 1 ? tail : kBarGrid; }
};

Span SpanOf(int64_t from, int64_t to)
{
    const auto floorDiv = [](int64_t v) {
        return v >= 0 ? v / kBarGrid : -((-v + kBarGrid - 1) / kBarGrid);
    };
    Span span;
    span.first = floorDiv(from);
    span.count = floorDiv(to - 1) + 1 - span.first;
    if (span.count == 1) {
        span.head = span.tail = to - from;
        return span;
    }
    span.head = (span.first + 1) * kBarGrid - from;
    span.tail = to - (span.first + span.count - 1) * kBarGrid;
    return span;
}

// The pixels of `span` whose share times `other` makes at least one step of coverage:
// [begin, end) as indexes into the span.
std::pair<int64_t, int64_t> InkedPart(const Span& span, int64_t other)
{
    int64_t begin = 0;
    int64_t end = span.count;
    while (begin < end && span.Share(begin) * other < kBarGrid)
        ++begin;
    while (end > begin && span.Share(end - 1) * other < kBarGrid)
        --end;
    return {begin, end};
}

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
    // A pixel's area inside the bar is its column's share times its row's; columns and rows
    // inside the bar are whole.
    const Span columns = SpanOf(x0, x1);
    const Span rows = SpanOf(y0, y1);
    coverage.box = PixelBox{static_cast<long>(columns.first), static_cast<long>(rows.first),
                            static_cast<long>(columns.first + columns.count),
                            static_cast<long>(rows.first + rows.count)};
    const auto widest = [](const Span& span) {
        return span.count > 2 ? kBarGrid : std::max(span.head, span.tail);
    };
    const auto [left, right] = InkedPart(columns, widest(rows));
    const auto [top, bottom] = InkedPart(rows, widest(columns));
    if (left >= right || top >= bottom)
        return coverage;
    coverage.ink =
        PixelBox{static_cast<long>(columns.first + left), static_cast<long>(rows.first + top),
                 static_cast<long>(columns.first + right), static_cast<long>(rows.first + bottom)};
    if (!withAlpha)
        return coverage;
    const auto width = static_cast<size_t>(columns.count);
    coverage.alpha.resize(width * static_cast<size_t>(rows.count));
    for (int64_t row = 0; row < rows.count; ++row) {
        uint8_t* out = coverage.alpha.data() + static_cast<size_t>(row) * width;
        const auto value = [&](int64_t column) {
            return static_cast<uint8_t>(
                std::min<int64_t>(columns.Share(column) * rows.Share(row) / kBarGrid, 255));
        };
        if (width > 2)
            std::memset(out + 1, value(1), width - 2);
        out[0] = value(0);
        out[width - 1] = value(columns.count - 1);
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
        const int64_t left =
            glyph.x + std::min(extents.x_bearing, extents.x_bearing + extents.width);
        const int64_t right =
            glyph.x + std::max(extents.x_bearing, extents.x_bearing + extents.width);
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

PixelBox GlyphInk(TextEngine& engine, const ShapedText& text, const PlacedLine& line, double penX,
                  double penY)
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
    const MaskView mask{coverage.alpha.data(), width, static_cast<int>(box.bottom - box.top),
                        width};
    CompositeSolidOverMask(target, mask, static_cast<int>(box.left), static_cast<int>(box.top),
                           solid,
                           PixelBounds{static_cast<int>(box.left), static_cast<int>(box.top),
                                       static_cast<int>(box.right), static_cast<int>(box.bottom)});
}

} // namespace TavrinBased

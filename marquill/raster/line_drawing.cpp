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

// A glyph's image where it lands.
struct PlacedImage {
    const GlyphImage* image;
    Spot spot;
    PixelBox box;
};

MaskView CoverageOf(const GlyphImage& image)
{
    return MaskView{const_cast<uint8_t*>(image.coverage.data()), image.width, image.height,
                    image.width};
}

CoverageView CoverageViewOf(const GlyphImage& image)
{
    return CoverageView{image.coverage.data(), image.width, image.height, image.width};
}

PixelBounds BoundsOf(const PixelBox& box)
{
    return PixelBounds{static_cast<int>(box.left), static_cast<int>(box.top),
                       static_cast<int>(box.right), static_cast<int>(box.bottom)};
}

// How a line's images are drawn, decided for the whole line before anything is drawn: an image
// drawn on its own (a colour image over
// the target, a grey one through its coverage), one copied in already tinted onto pixels known
// to be clear, or a group of images whose coverage adds up in one mask before the colour is
// laid over once.
enum class StepKind { Over, Copy, Mask };

struct DrawStep {
    StepKind kind;
    size_t first; // the step's images in LinePlan::placed
    size_t count;
    PixelBox box; // for a mask, the box of its grey images
};

struct LinePlan {
    std::vector<PlacedImage> placed;
    std::vector<DrawStep> steps;
    // When the target was clear, the right edge of everything planned so far, so that an image
    // that starts at or right of it is known to land on clear pixels.
    long drawnRight = 0;
    bool targetClear = false;
};

// The plan of the line being drawn, kept for the next line of this thread.
// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
[[gnu::noinline]] LinePlan& ThisThreadsPlan()
{
    thread_local LinePlan plan;
    return plan;
}

// Plans image `i` of the plan on its own: copied where the pixels under it are clear and it is
// grey and small enough, laid over otherwise.
void PlanOnItsOwn(LinePlan& plan, size_t i)
{
    const PlacedImage& placed = plan.placed[i];
    const GlyphImage& image = *placed.image;
    // Large glyphs are laid over where they are: a tinted copy would cost four times their
    // coverage for little gain.
    const bool copy = plan.targetClear && !image.IsColour() && placed.box.left >= plan.drawnRight &&
                      image.coverage.size() <= kLargestTintedPixels;
    plan.drawnRight = std::max(plan.drawnRight, placed.box.right);
    plan.steps.push_back(DrawStep{copy ? StepKind::Copy : StepKind::Over, i, 1, placed.box});
}

void PlanMask(LinePlan& plan, size_t first, size_t count, const PixelBox& box)
{
    for (size_t i = first; i < first + count; ++i)
        plan.drawnRight = std::max(plan.drawnRight, plan.placed[i].box.right);
    plan.steps.push_back(DrawStep{StepKind::Mask, first, count, box});
}

// Plans the grey images [first, end) of a run that overlap somewhere, in groups: images whose
// columns overlap, directly or through others, share a mask; an image that overlaps none is
// drawn on its own. Groups cover columns apart from one another, so each pixel gets what one
// mask over the whole run would give it.
void PlanOverlappingGroups(LinePlan& plan, size_t first, size_t end)
{
    // By their left edges, in place and keeping the order of equal edges; a run's images come
    // nearly in order already (std::stable_sort would take a buffer from the heap).
    for (size_t i = first + 1; i < end; ++i) {
        const PlacedImage image = plan.placed[i];
        size_t j = i;
        for (; j > first && plan.placed[j - 1].box.left > image.box.left; --j)
            plan.placed[j] = plan.placed[j - 1];
        plan.placed[j] = image;
    }
    while (first < end) {
        PixelBox box = plan.placed[first].box;
        size_t last = first + 1;
        while (last < end && plan.placed[last].box.left < box.right)
            box.Add(plan.placed[last++].box);
        if (last == first + 1)
            PlanOnItsOwn(plan, first);
        else
            PlanMask(plan, first, last - first, box);
        first = last;
    }
}

// Images are taken to overlap when one starts left of where an earlier one ended; for images
// that do not overlap a mask gives the same pixels, so the test may err that way.
void PlanRun(LinePlan& plan, const LineImages& images, const PlacedLine& line, const PlacedRun& run,
             double penX, double penY)
{
    const size_t first = plan.placed.size();
    PixelBox greyBox;
    bool overlap = false;
    bool anyColour = false;
    for (size_t i = run.first; i < run.first + run.count; ++i) {
        const GlyphImage* image = images[i];
        if (image == nullptr || image->width == 0)
            continue;
        const Spot spot = SpotOf(*image, line.glyphs[i], penX, penY);
        const PixelBox box = ImageBox(*image, spot);
        plan.placed.push_back(PlacedImage{image, spot, box});
        if (image->IsColour()) {
            anyColour = true;
            continue;
        }
        overlap =
            overlap || (!greyBox.Empty() && box.left < greyBox.right && greyBox.left < box.right);
        greyBox.Add(box);
    }
    const size_t end = plan.placed.size();
    if (!overlap) {
        for (size_t i = first; i < end; ++i)
            PlanOnItsOwn(plan, i);
    } else if (anyColour) {
        // Colour and grey glyphs in one run keep their order against the one mask of the run.
        PlanMask(plan, first, end - first, greyBox);
    } else {
        PlanOverlappingGroups(plan, first, end);
    }
}

// What a line's images are drawn with.
struct Drawing {
    TextEngine& engine;
    TargetView target;
    uint32_t solid;
    uint8_t colourAlpha;
};

void DrawOver(const Drawing& drawing, const PlacedImage& placed)
{
    const GlyphImage& image = *placed.image;
    const int x = static_cast<int>(placed.spot.x);
    const int y = static_cast<int>(placed.spot.y);
    if (image.IsColour()) {
        const ColourView colour{image.colour.data(), image.width, image.height,
                                static_cast<ptrdiff_t>(image.width) * 4};
        CompositeColourOver(drawing.target, colour, x, y, drawing.colourAlpha);
    } else {
        CompositeSolidOverMask(drawing.target, CoverageOf(image), x, y, drawing.solid,
                               BoundsOf(placed.box));
    }
}

void DrawCopy(const Drawing& drawing, const PlacedImage& placed)
{
    const GlyphImage& image = *placed.image;
    const std::vector<uint32_t>& tinted = drawing.engine.Tinted(image, drawing.solid);
    CopyOnto(drawing.target,
             ColourView{tinted.data(), image.width, image.height,
                        static_cast<ptrdiff_t>(image.width) * 4},
             static_cast<int>(placed.spot.x), static_cast<int>(placed.spot.y));
}

// The coverage mask of groups of overlapping glyphs, kept between them up to kKeptMaskBytes.
// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
[[gnu::noinline]] std::vector<uint8_t>& MaskBytes()
{
    thread_local std::vector<uint8_t> bytes;
    return bytes;
}

// Adds the coverage of the grey images of `images` into one mask over `box` and lays the solid
// colour over it once: overlapping glyphs add up before they are drawn, as the drawing library
// draws them. Colour images are drawn over the target as they come, before the mask.
void DrawThroughMask(const Drawing& drawing, const PlacedImage* images, size_t count,
                     const PixelBox& box)
{
    const auto width = static_cast<int>(box.right - box.left);
    const auto height = static_cast<int>(box.bottom - box.top);
    std::vector<uint8_t>& bytes = MaskBytes();
    bytes.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const MaskView mask{bytes.data(), width, height, width};
    for (size_t i = 0; i < count; ++i) {
        const PlacedImage& placed = images[i];
        if (placed.image->IsColour())
            DrawOver(drawing, placed);
        else
            AddCoverage(mask, CoverageViewOf(*placed.image),
                        static_cast<int>(placed.spot.x - box.left),
                        static_cast<int>(placed.spot.y - box.top));
    }
    CompositeSolidOverMask(drawing.target, mask, static_cast<int>(box.left),
                           static_cast<int>(box.top), drawing.solid, BoundsOf(box));
    if (bytes.capacity() > kKeptMaskBytes)
        std::vector<uint8_t>().swap(bytes);
}

void DrawPlan(const Drawing& drawing, const LinePlan& plan)
{
    for (const DrawStep& step : plan.steps) {
        const PlacedImage& placed = plan.placed[step.first];
        switch (step.kind) {
        case StepKind::Over:
            DrawOver(drawing, placed);
            break;
        case StepKind::Copy:
            DrawCopy(drawing, placed);
            break;
        case StepKind::Mask:
            DrawThroughMask(drawing, &placed, step.count, step.box);
            break;
        }
    }
}

// The coverage of `bar`: each pixel's area inside it, the edges on the 1/256 grid, as 8 bits
// (area / 256 in units of the grid squared, at most 255, as the drawing library counts it),
// over the box of pixels it touches.
struct BarCoverage {
    PixelBox box;
    std::vector<uint8_t>* alpha = nullptr; // rows of box width, when asked for
    PixelBox ink;                          // the pixels whose coverage is not 0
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

// The coverage's bytes go into `alpha` (its earlier contents replaced); with `alpha` null only
// the boxes are found.
BarCoverage CoverageOf(const Bar& bar, std::vector<uint8_t>* alpha)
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
    if (alpha == nullptr)
        return coverage;
    const auto width = static_cast<size_t>(columns.count);
    alpha->resize(width * static_cast<size_t>(rows.count));
    coverage.alpha = alpha;
    for (int64_t row = 0; row < rows.count; ++row) {
        uint8_t* out = alpha->data() + static_cast<size_t>(row) * width;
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

// The coverage of the bar being drawn, kept for the next bar of this thread.
// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
[[gnu::noinline]] std::vector<uint8_t>& BarAlpha()
{
    thread_local std::vector<uint8_t> alpha;
    return alpha;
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

void ResolveImages(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
                   LineImages& images)
{
    engine.PinFromHere();
    images.resize(line.glyphs.size());
    for (size_t i = 0; i < line.glyphs.size(); ++i)
        images[i] = ImageOf(engine, text, line.glyphs[i]);
}

void BoundImages(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
                 LineImages& images, LineBounds& bounds)
{
    engine.PinFromHere();
    images.resize(line.glyphs.size());
    bounds.glyphs.resize(line.glyphs.size());
    bounds.toDraw = false;
    bounds.beyondRenderer = false;
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        const PlacedGlyph& glyph = line.glyphs[i];
        const LayoutFont& font = text.fonts[static_cast<size_t>(glyph.font)];
        bounds.glyphs[i] = GlyphBounds{};
        images[i] = nullptr;
        if (glyph.hexBox != 0) {
            // A hexadecimal box's ink is known exactly without drawing it; it is drawn (or found
            // kept) with the missing images.
            bounds.glyphs[i] =
                GlyphBounds{GlyphFate::Drawn, HexBoxInk(glyph.hexBox, text.size), true};
            bounds.toDraw = true;
            continue;
        }
        if (font.face == nullptr)
            continue;
        images[i] = engine.KeptGlyph(font.face, glyph.glyph, text.size, font.settings);
        if (images[i] != nullptr) {
            bounds.beyondRenderer = bounds.beyondRenderer || images[i]->beyondRenderer;
            continue;
        }
        bounds.glyphs[i] = font.face->BoundsOfGlyph(glyph.glyph, text.size, font.settings, false);
        bounds.toDraw = true;
        bounds.beyondRenderer =
            bounds.beyondRenderer || bounds.glyphs[i].fate == GlyphFate::BeyondRenderer;
    }
}

void ExactBounds(const ShapedText& text, const PlacedLine& line, const LineImages& images,
                 LineBounds& bounds)
{
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        const PlacedGlyph& glyph = line.glyphs[i];
        const LayoutFont& font = text.fonts[static_cast<size_t>(glyph.font)];
        if (images[i] == nullptr && glyph.hexBox == 0 && font.face != nullptr &&
            bounds.glyphs[i].fate == GlyphFate::Drawn)
            bounds.glyphs[i] =
                font.face->BoundsOfGlyph(glyph.glyph, text.size, font.settings, true);
    }
}

PixelBox LeastGlyphInk(const LineImages& images, const LineBounds& bounds, const ShapedText& text,
                       const PlacedLine& line, double penX, double penY)
{
    const long shortfall = OutlineInkShortfall(text.size);
    PixelBox ink;
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        const PlacedGlyph& glyph = line.glyphs[i];
        const Spot pen{Rounded(penX + Pixels(glyph.x)), Rounded(penY + Pixels(glyph.y))};
        if (const GlyphImage* image = images[i]) {
            ink.Add(image->ink.Moved(pen.x, pen.y));
            continue;
        }
        const GlyphBounds& known = bounds.glyphs[i];
        // A strike's box tells nothing of where its ink is.
        if (known.fate != GlyphFate::Drawn || !known.edgesInked)
            continue;
        const PixelBox& box = known.box;
        ink.Add(PixelBox{box.left + shortfall, box.top + shortfall, box.right - shortfall,
                         box.bottom - shortfall}
                    .Moved(pen.x, pen.y));
    }
    return ink;
}

bool DrawMissingImages(TextEngine& engine, const ShapedText& text, const PlacedLine& line,
                       LineImages& images)
{
    bool drawable = true;
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        if (images[i] != nullptr)
            continue;
        images[i] = ImageOf(engine, text, line.glyphs[i]);
        drawable = drawable && (images[i] == nullptr || !images[i]->beyondRenderer);
    }
    return drawable;
}

PixelBox GlyphInk(const LineImages& images, const PlacedLine& line, double penX, double penY)
{
    PixelBox ink;
    for (size_t i = 0; i < line.glyphs.size(); ++i) {
        const GlyphImage* image = images[i];
        if (image == nullptr || image->ink.Empty())
            continue;
        const Spot spot = SpotOf(*image, line.glyphs[i], penX, penY);
        ink.Add(image->ink.Moved(spot.x - image->left, spot.y - image->top));
    }
    return ink;
}

PixelBox BarInk(const Bar& bar)
{
    return CoverageOf(bar, nullptr).ink;
}

void DrawGlyphs(TextEngine& engine, const LineImages& images, const PlacedLine& line, double penX,
                double penY, TargetView target, uint32_t solid, uint8_t colourAlpha,
                bool targetClear)
{
    LinePlan& plan = ThisThreadsPlan();
    plan.placed.clear();
    plan.steps.clear();
    plan.drawnRight = std::numeric_limits<long>::min();
    plan.targetClear = targetClear;
    for (const PlacedRun& run : line.runs)
        PlanRun(plan, images, line, run, penX, penY);
    DrawPlan(Drawing{engine, target, solid, colourAlpha}, plan);
}

void DrawBar(TargetView target, const Bar& bar, uint32_t solid)
{
    std::vector<uint8_t>& alpha = BarAlpha();
    const BarCoverage coverage = CoverageOf(bar, &alpha);
    if (coverage.alpha == nullptr || alpha.empty())
        return;
    const PixelBox& box = coverage.box;
    const auto width = static_cast<int>(box.right - box.left);
    const MaskView mask{alpha.data(), width, static_cast<int>(box.bottom - box.top), width};
    CompositeSolidOverMask(target, mask, static_cast<int>(box.left), static_cast<int>(box.top),
                           solid,
                           PixelBounds{static_cast<int>(box.left), static_cast<int>(box.top),
                                       static_cast<int>(box.right), static_cast<int>(box.bottom)});
}

} // namespace TavrinBased

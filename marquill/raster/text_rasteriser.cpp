#include "text_rasteriser.h"

#include "line_ink.h"
#include "platform_text.h"
#include "rasterisation.h"
#include "render_limits.h"
#include "sysutils/utf8_repair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace TavrinBased {

namespace {

// The margin added to the text's advance and to its vertical advance.
constexpr double kMargin = 16;
// The baseline's height above the bottom edge; raised only for fonts whose descent is deeper.
constexpr double kBaseline = 10;
// Only the low 8 bits of the style flags are read.
constexpr unsigned kReadFlags = 0xFF;
// What a line break becomes in the laid-out copy of the text.
constexpr char kLineBreakStandIn = ' ';

// ---- The text as laid out.

// The length of the line break that starts at `at` (CR LF counts as one), or 0. Line breaks are
// LF, VT, FF, CR, NEL (U+0085), LINE SEPARATOR (U+2028) and PARAGRAPH SEPARATOR (U+2029).
size_t LineBreakAt(const std::string& text, size_t at)
{
    const auto byte = [&](size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    switch (byte(at)) {
    case '\r':
        return byte(at + 1) == '\n' ? 2 : 1;
    case '\n':
    case '\v':
    case '\f':
        return 1;
    case 0xC2:
        return byte(at + 1) == 0x85 ? 2 : 0;
    case 0xE2:
        return byte(at + 1) == 0x80 && (byte(at + 2) == 0xA8 || byte(at + 2) == 0xA9) ? 3 : 0;
    default:
        return 0;
    }
}

// The text that the line is laid out from. In single-paragraph mode Pango draws a visible
// symbol for a line break; here every line break becomes one blank, as in HTML, so the line
// shows none. Bytes outside well-formed UTF-8 become U+FFFD (one each), where Pango would warn
// on stderr, and so does NUL, which Pango cannot lay out. Returns `text` itself when nothing
// needs changing, else `scratch` filled with the copy.
const std::string& LaidOutText(const std::string& text, std::string& scratch)
{
    std::string repaired;
    const std::string& source = ZelkorBased::RepairUtf8(text, repaired);
    size_t at = 0;
    while (at < source.size() && source[at] != '\0' && LineBreakAt(source, at) == 0)
        ++at;
    if (at == source.size())
        return &source == &text ? text : (scratch = std::move(repaired));
    scratch.assign(source, 0, at);
    while (at < source.size()) {
        const size_t lineBreak = LineBreakAt(source, at);
        if (lineBreak != 0) {
            scratch.push_back(kLineBreakStandIn);
            at += lineBreak;
        } else if (source[at] == '\0') {
            scratch.append(ZelkorBased::kUtf8Replacement);
            ++at;
        } else {
            scratch.push_back(source[at++]);
        }
    }
    return scratch;
}

AttrListPtr SingleUnderline()
{
    AttrListPtr attributes(pango_attr_list_new());
    pango_attr_list_insert(attributes.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    return attributes;
}

// Lays `text` out as one line in `font`, underlined when asked, on the engine's line layout.
// The line belongs to the layout.
PangoLayoutLine* LayOutLine(TextEngine& engine, const std::string& text,
                            const PangoFontDescription& font, bool underline)
{
    std::string scratch;
    const std::string& laidOut = LaidOutText(text, scratch);
    PangoLayout* layout = engine.LineLayout();
    pango_layout_set_font_description(layout, &font);
    AttrListPtr attributes = underline ? SingleUnderline() : nullptr;
    pango_layout_set_attributes(layout, attributes.get());
    pango_layout_set_text(layout, laidOut.data(), static_cast<int>(laidOut.size()));
    return pango_layout_get_line_readonly(layout, 0);
}

// ---- Measuring.

struct LineMeasure {
    double advance = 0;         // pixels: the sum of the drawn glyphs' advances
    float verticalAdvance = 0;  // pixels: the largest ascent + descent of the fonts drawn with
    double descent = 0;         // pixels: the largest descent of those fonts
};

// The glyph runs of the line are what is drawn, fallback fonts and unknown-glyph boxes
// included, so their advances and fonts give the size.
LineMeasure MeasureLine(PangoLayoutLine* line)
{
    LineMeasure measure;
    double advanceUnits = 0;
    for (GSList* run = line != nullptr ? line->runs : nullptr; run != nullptr; run = run->next) {
        const auto* glyphItem = static_cast<const PangoGlyphItem*>(run->data);
        const PangoGlyphString* glyphs = glyphItem->glyphs;
        for (int i = 0; i < glyphs->num_glyphs; ++i)
            advanceUnits += glyphs->glyphs[i].geometry.width;
        PangoFont* font = glyphItem->item->analysis.font;
        if (font == nullptr)
            continue;
        FontMetricsPtr metrics(pango_font_get_metrics(font, glyphItem->item->analysis.language));
        const double ascent = pango_font_metrics_get_ascent(metrics.get());
        const double descent = pango_font_metrics_get_descent(metrics.get());
        measure.verticalAdvance = std::max(
            measure.verticalAdvance, static_cast<float>((ascent + descent) / PANGO_SCALE));
        measure.descent = std::max(measure.descent, descent / PANGO_SCALE);
    }
    measure.advance = advanceUnits / PANGO_SCALE;
    return measure;
}

// width = total advance + 16, clamped to 0 ... 4294967295 and truncated toward zero.
unsigned BitmapWidth(double advance)
{
    const double width = advance + kMargin;
    if (!(width > 0))
        return 0;
    if (width >= static_cast<double>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(width);
}

// height = largest vertical advance + 16 in single precision, truncated (16 for empty text).
unsigned BitmapHeight(float verticalAdvance)
{
    const float height = std::max(verticalAdvance, 0.0f) + static_cast<float>(kMargin);
    if (height >= static_cast<float>(std::numeric_limits<unsigned>::max()))
        return std::numeric_limits<unsigned>::max();
    return static_cast<unsigned>(height);
}

// A side of the picture with the growth before and after it, within 32 bits.
unsigned GrownSide(unsigned size, unsigned before, unsigned after)
{
    const uint64_t grown = uint64_t{size} + before + after;
    return static_cast<unsigned>(std::min<uint64_t>(grown, std::numeric_limits<unsigned>::max()));
}

// ---- Drawing.

struct Rgba {
    double red, green, blue, alpha;
};

// Each channel / 255 in double precision, then narrowed to a float colour component.
Rgba ColourOf(color_t colour)
{
    const auto channel = [](uint8_t value) {
        return static_cast<double>(static_cast<float>(value / 255.0));
    };
    return {channel(colour.red), channel(colour.green), channel(colour.blue),
            channel(colour.alpha)};
}

void MoveTo(cairo_t* context, double x, double y)
{
    const DevicePoint point = DeviceFromDrawing(context, x, y);
    cairo_move_to(context, point.x, point.y);
}

void LineTo(cairo_t* context, double x, double y)
{
    const DevicePoint point = DeviceFromDrawing(context, x, y);
    cairo_line_to(context, point.x, point.y);
}

// The baseline of the rules: 10 pixels above the bottom edge, or at the fonts' descent rounded
// up where that is deeper, so that the descenders fit; where the descent is 10 pixels or less
// the baseline is at 10.
double RuleBaseline(double descent)
{
    return std::max(kBaseline, std::ceil(descent));
}

// The line drawn with its pen at (x, baseline).
void DrawLine(cairo_t* context, PangoLayoutLine* line, double x, double baseline)
{
    MoveTo(context, x, baseline);
    pango_cairo_show_layout_line(context, line);
}

// One segment of width 1 from (x, y) to (x + length, y).
void DrawStrikeLine(cairo_t* context, double x, double y, double length)
{
    cairo_new_path(context);
    cairo_set_line_width(context, 1);
    MoveTo(context, x, y);
    LineTo(context, x + length, y);
    cairo_stroke(context);
}

// Where the line goes in its picture, in drawing coordinates.
struct LinePlacement {
    unsigned ruleWidth = 0;   // the picture's size by the rules
    unsigned ruleHeight = 0;
    InkGrowth grown;          // what the picture grows by so that no ink is cut
    double penX = 0;          // the line's origin
    double baseline = 0;
    double strikeY = 0;       // the strike line's height and length
    double strikeLength = 0;
};

// The rules' picture for `measure`, grown where the ink would be cut, with the pen, the
// baseline and the strike line moved by the growth at the left and at the bottom. A picture
// that the rules already make too large for the bitmap limits is refused as it is, unmeasured
// for ink.
LinePlacement PlaceLine(PangoLayoutLine* line, const LineMeasure& measure)
{
    LinePlacement placement;
    placement.ruleWidth = BitmapWidth(measure.advance);
    placement.ruleHeight = BitmapHeight(measure.verticalAdvance);
    const double ruleBaseline = RuleBaseline(measure.descent);
    if (FitsBitmapLimits(placement.ruleWidth, placement.ruleHeight))
        placement.grown = GrowthForInk(line, 0, placement.ruleHeight - ruleBaseline,
                                       placement.ruleWidth, placement.ruleHeight);
    placement.penX = placement.grown.left;
    placement.baseline = ruleBaseline + placement.grown.bottom;
    // By the rules the strike line runs at height / 2 (the integer half) from x = 0 across the
    // text's advance (width - 16), not the right margin; it keeps that place relative to the
    // text when the picture grows.
    placement.strikeY = static_cast<double>(placement.ruleHeight / 2) + placement.grown.bottom;
    placement.strikeLength = static_cast<double>(placement.ruleWidth) - kMargin;
    return placement;
}

// Makes the bitmap of raster.width x raster.height (checked against the limits before anything
// large is allocated), in new memory or in `memory` when it is given, and draws the line, then
// the strike line when asked, into it. Returns why there is no bitmap, or None.
RasterRefusal DrawLineBitmap(TextRaster& raster, BitmapMemory* memory, PangoLayoutLine* line,
                             const LinePlacement& placement, unsigned flags, color_t color)
{
    if (!FitsBitmapLimits(raster.width, raster.height))
        return RasterRefusal::BeyondBitmapLimits;
    BorrowingBitmapContext borrowed;
    if (memory != nullptr) {
        const size_t bytes = size_t{raster.width} * 4 * raster.height;
        borrowed.reset(
            CreateARGBBitmapContextOver(memory->ZeroFilled(bytes), raster.width, raster.height));
        if (!borrowed)
            return RasterRefusal::NoMemory;
    } else {
        raster.bitmap.reset(CreateARGBBitmapContext(raster.width, raster.height));
        if (!raster.bitmap)
            return RasterRefusal::NoMemory;
    }
    cairo_t* context = memory != nullptr ? borrowed.get() : raster.bitmap.get();
    const Rgba colour = ColourOf(color);
    cairo_set_source_rgba(context, colour.red, colour.green, colour.blue, colour.alpha);
    DrawLine(context, line, placement.penX, placement.baseline);
    if ((flags & StyleStrikeline) != 0) {
        cairo_set_source_rgba(context, colour.red, colour.green, colour.blue, colour.alpha);
        DrawStrikeLine(context, placement.penX, placement.strikeY, placement.strikeLength);
    }
    cairo_surface_flush(cairo_get_target(context));
    return RasterRefusal::None;
}

} // namespace

TextRaster RasteriseTextLine(unsigned flags, unsigned fontSize, const std::string& text,
                             const std::string& faceName, color_t color, BitmapMemory* memory)
{
    flags &= kReadFlags;
    return Rasterise(fontSize, text, [&](TextEngine& engine, unsigned size, TextRaster& raster) {
        const FontDescriptionPtr font = engine.TextFont(
            faceName, size, (flags & StyleBold) != 0, (flags & StyleItalic) != 0);
        PangoLayoutLine* line = LayOutLine(engine, text, *font, (flags & StyleUnderline) != 0);
        const LinePlacement placement = PlaceLine(line, MeasureLine(line));
        raster.grown = placement.grown;
        raster.width = GrownSide(placement.ruleWidth, raster.grown.left, raster.grown.right);
        raster.height = GrownSide(placement.ruleHeight, raster.grown.top, raster.grown.bottom);
        raster.refusal = DrawLineBitmap(raster, memory, line, placement, flags, color);
        engine.NoteDrawn(line);
    });
}

BitmapContextRef CreateBitmapContextAndDrawText2(unsigned flags, unsigned fontSize,
                                                 const std::string& text,
                                                 const std::string& faceName, color_t color,
                                                 unsigned& width, unsigned& height)
{
    return RasteriseTextLine(flags, fontSize, text, faceName, color).HandOver(width, height);
}

} // namespace TavrinBased

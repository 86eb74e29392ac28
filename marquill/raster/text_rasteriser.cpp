#include "text_rasteriser.h"

#include "platform_text.h"
#include "render_limits.h"
#include "sysutils/utf8_repair.h"
#include "text_engine.h"

#include <algorithm>
#include <climits>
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

// The baseline starts at the left edge, 10 pixels above the bottom edge, or at the fonts'
// descent rounded up where that is deeper, so that the descenders fit; where the descent is 10
// pixels or less the baseline is at 10. (A glyph whose ink goes below its own font's descent can
// still reach the bottom edge.)
void DrawLine(cairo_t* context, PangoLayoutLine* line, double descent)
{
    MoveTo(context, 0, std::max(kBaseline, std::ceil(descent)));
    pango_cairo_show_layout_line(context, line);
}

// One segment from (0, height / 2) to (width - 16, height / 2), height / 2 the integer half:
// across the text's advance, not the right margin. Line width 1.
void DrawStrikeLine(cairo_t* context, unsigned width, unsigned height)
{
    const double y = static_cast<double>(height / 2);
    cairo_new_path(context);
    cairo_set_line_width(context, 1);
    MoveTo(context, 0, y);
    LineTo(context, static_cast<double>(width) - kMargin, y);
    cairo_stroke(context);
}

// Makes the bitmap of raster.width x raster.height (checked against the limits before anything
// large is allocated), in new memory or in `memory` when it is given, and draws the line, then
// the strike line when asked, into it. Returns why there is no bitmap, or None.
RasterRefusal DrawLineBitmap(TextRaster& raster, BitmapMemory* memory, PangoLayoutLine* line,
                             const LineMeasure& measure, unsigned flags, color_t color)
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
    DrawLine(context, line, measure.descent);
    if ((flags & StyleStrikeline) != 0) {
        cairo_set_source_rgba(context, colour.red, colour.green, colour.blue, colour.alpha);
        DrawStrikeLine(context, raster.width, raster.height);
    }
    cairo_surface_flush(cairo_get_target(context));
    return RasterRefusal::None;
}

} // namespace

TextRaster RasteriseTextLine(unsigned flags, unsigned fontSize, const std::string& text,
                             const std::string& faceName, color_t color, BitmapMemory* memory)
{
    TextRaster raster;
    flags &= kReadFlags;
    if (fontSize > kMaxFontSize) {
        raster.refusal = RasterRefusal::FontSizeBeyondLimit;
        return raster;
    }
    // Pango counts text bytes in an int.
    if (text.size() > static_cast<size_t>(INT_MAX)) {
        raster.refusal = RasterRefusal::TextTooLong;
        return raster;
    }
    if (fontSize == 0)
        fontSize = kDefaultFontSize;

    TextEngine& engine = TextEngine::ForThisThread();
    {
        const FontDescriptionPtr font = engine.TextFont(
            faceName, fontSize, (flags & StyleBold) != 0, (flags & StyleItalic) != 0);
        PangoLayoutLine* line = LayOutLine(engine, text, *font, (flags & StyleUnderline) != 0);
        const LineMeasure measure = MeasureLine(line);
        raster.width = BitmapWidth(measure.advance);
        raster.height = BitmapHeight(measure.verticalAdvance);
        raster.refusal = DrawLineBitmap(raster, memory, line, measure, flags, color);
        engine.NoteDrawn(line);
    }
    // The line is done with: the caches may be let go now.
    engine.KeepCachesBounded();
    return raster;
}

BitmapContextRef CreateBitmapContextAndDrawText2(unsigned flags, unsigned fontSize,
                                                 const std::string& text,
                                                 const std::string& faceName, color_t color,
                                                 unsigned& width, unsigned& height)
{
    TextRaster raster = RasteriseTextLine(flags, fontSize, text, faceName, color);
    width = raster.width;
    height = raster.height;
    return raster.bitmap.release();
}

} // namespace TavrinBased

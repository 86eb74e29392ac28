// Text laid out as lines of glyphs, the stages every rasteriser shares: the text cut into
// grapheme clusters (ICU), each cluster's font chosen from the fallback list (never a font per
// character, so an emoji sequence or a letter with its marks comes from one font), runs by
// bidirectional level (fribidi), script and font, each run shaped (HarfBuzz), and a line placed
// in visual order with its tabs. Lengths are in layout units (1/1024 pixel).
#pragma once

#include "font_face.h"
#include "text_engine.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace TavrinBased {

// A font the text is drawn with, at the text's size.
struct LayoutFont {
    FontFace* face = nullptr; // null for a font that could not be opened
    RenderSettings settings;
    FontMetrics metrics;
};

// One glyph as shaping gave it. `cluster` is the byte offset of the cluster it belongs to.
struct ShapedGlyph {
    unsigned glyph = 0;
    uint32_t cluster = 0;
    int32_t advance = 0;
    int32_t xOffset = 0;
    int32_t yOffset = 0; // upward
    char32_t hexBox = 0; // not 0: the box standing for this character, which no font has
    bool tab = false;    // a tab, whose advance its place on the line gives
};

// Glyphs of one font and one direction, in the order they are drawn (left to right); the
// bytes [begin, end) of the text.
struct GlyphRun {
    int font = 0; // index into ShapedText::fonts
    uint8_t level = 0;
    size_t begin = 0;
    size_t end = 0;
    std::vector<ShapedGlyph> glyphs;
};

// A text (one line or one paragraph, without line breaks) shaped at one size: its runs in
// the text's order.
struct ShapedText {
    unsigned size = 0;
    std::vector<LayoutFont> fonts; // fonts[0]: the face asked for (the list's first font)
    std::vector<GlyphRun> runs;
    int32_t tabWidth = 0; // 8 blanks of the face asked for
};

// Shapes `text` (well-formed UTF-8, without NUL) in the fonts of `fonts` at `size` pixels. The
// second form shapes it into `shaped`, whose earlier contents it replaces and whose memory it
// reuses.
ShapedText ShapeText(TextEngine& engine, std::string_view text, FallbackFonts& fonts,
                     unsigned size);
void ShapeText(TextEngine& engine, std::string_view text, FallbackFonts& fonts, unsigned size,
               ShapedText& shaped);

// A glyph on a placed line: its pen position from the line's origin (x rightward, y downward
// from the baseline), in layout units.
struct PlacedGlyph {
    int font = 0;
    unsigned glyph = 0;
    char32_t hexBox = 0;
    int64_t x = 0;
    int32_t y = 0;
};

// A run on a placed line: glyphs [first, first + count) of the line, from x, `advance` long.
struct PlacedRun {
    int font = 0;
    size_t first = 0;
    size_t count = 0;
    int64_t x = 0;
    int64_t advance = 0;
};

// A line in visual order, with the largest ascent and descent of the fonts its runs are drawn
// with (the face asked for when it has no run), and of its runs alone (0 without runs) the
// largest descent and the largest ascent + descent of one font.
struct PlacedLine {
    std::vector<PlacedGlyph> glyphs;
    std::vector<PlacedRun> runs;
    int64_t advance = 0;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t runDescent = 0;
    int32_t tallestFont = 0;
};

// The bytes [begin, end) of `text` as one line: the runs' parts in visual order, tabs advanced
// to the next stop at least a blank away. The second form places it in `line`, whose earlier
// contents it replaces and whose memory it reuses.
PlacedLine PlaceLine(const ShapedText& text, size_t begin, size_t end);
void PlaceLine(const ShapedText& text, size_t begin, size_t end, PlacedLine& line);

// Where lines of `text` (shaped as `shaped`) end when they may be at most `width` layout units
// wide: at line-break opportunities, inside a word only where it alone is wider than a line,
// and at every mandatory break. Blanks at the end of a line do not count towards its width.
// The ends are byte offsets, ascending; the last is text.size(). An empty text has one line.
std::vector<size_t> BreakLines(TextEngine& engine, std::string_view text, const ShapedText& shaped,
                               int64_t width);

} // namespace TavrinBased

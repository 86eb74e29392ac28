// A shaped text placed as lines: a line's runs in visual order with its tabs advanced to their
// stops, and where lines end for a width. Lengths are in layout units (1/1024 pixel).
#pragma once

#include "line_shaping.h"
#include "text_engine.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace TavrinBased {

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

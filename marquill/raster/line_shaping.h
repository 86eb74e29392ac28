// Text shaped at one size, the stage after its runs: each run shaped (HarfBuzz, through the
// thread's kept words) in its font, tabs and code boxes given their glyphs, and the fonts the
// runs use with their metrics. Lengths are in layout units (1/1024 pixel).
#pragma once

#include "font_face.h"
#include "shaped_glyph.h"
#include "text_engine.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace TavrinBased {

// Tab stops are this many blanks of the face asked for apart.
inline constexpr int32_t kBlanksPerTab = 8;

// A font the text is drawn with, at the text's size.
struct LayoutFont {
    FontFace* face = nullptr; // null for a font that could not be opened
    RenderSettings settings;
    FontMetrics metrics;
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

} // namespace TavrinBased

#include "line_shaping.h"

#include "hex_box.h"
#include "shaped_words.h"
#include "text_runs.h"

#include <algorithm>

namespace TavrinBased {

namespace {

constexpr char32_t kBlank = 0x20;

// The fonts of `list` that the runs use, in the order they are first met, the face asked for
// first; `used` maps a list index to its place.
class UsedFonts {
public:
    // The fonts are placed into `placed` (its earlier contents replaced); `listIndex` is scratch.
    UsedFonts(TextEngine& engine, FallbackFonts& fonts, unsigned size, std::vector<int>& listIndex,
              std::vector<LayoutFont>& placed)
        : engine_(engine), fonts_(fonts), size_(size), listIndex_(listIndex), placed_(placed)
    {
        listIndex_.clear();
        placed_.clear();
        Place(0);
    }

    int Place(int listFont)
    {
        for (size_t i = 0; i < listIndex_.size(); ++i) {
            if (listIndex_[i] == listFont)
                return static_cast<int>(i);
        }
        LayoutFont font;
        const auto& candidates = fonts_.list.Fonts();
        if (listFont >= 0 && static_cast<size_t>(listFont) < candidates.size()) {
            font.face = engine_.FaceOf(candidates[static_cast<size_t>(listFont)]);
            font.settings = fonts_.SettingsFor(static_cast<size_t>(listFont), size_);
            if (font.face != nullptr)
                font.metrics = font.face->MetricsAt(size_);
        }
        listIndex_.push_back(listFont);
        placed_.push_back(font);
        return static_cast<int>(placed_.size() - 1);
    }

    const LayoutFont& operator[](int i) const { return placed_[static_cast<size_t>(i)]; }

private:
    TextEngine& engine_;
    FallbackFonts& fonts_;
    unsigned size_;
    std::vector<int>& listIndex_;
    std::vector<LayoutFont>& placed_;
};

// The shaped glyphs of `run` of `text` in `face`, through the engine's kept words.
void Shape(TextEngine& engine, std::string_view text, const TextRun& run, FontFace& face,
           unsigned size, std::vector<ShapedGlyph>& glyphs)
{
    RunShaping shaping;
    shaping.direction = run.level % 2 != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR;
    shaping.script = run.script;
    shaping.language = hb_language_get_default();
    engine.Words().Shape(engine.Buffer(), face, size, text, run.begin, run.end, shaping, glyphs);
}

// The advance of a blank in the face asked for.
int32_t BlankAdvance(const LayoutFont& font, unsigned size)
{
    if (font.face == nullptr)
        return 0;
    hb_codepoint_t glyph = 0;
    hb_font_t* hbFont = font.face->HbFontAt(size);
    if (!hb_font_get_nominal_glyph(hbFont, kBlank, &glyph))
        return 0;
    return hb_font_get_glyph_h_advance(hbFont, glyph);
}

// What shaping a text works in, kept for the next text of this thread: its runs, and the
// fallback list's indexes of the fonts placed for it.
struct ShapingScratch {
    TextRuns runs;
    std::vector<int> listIndex;
};

// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
[[gnu::noinline]] ShapingScratch& ThisThreadsScratch()
{
    thread_local ShapingScratch scratch;
    return scratch;
}

} // namespace

ShapedText ShapeText(TextEngine& engine, std::string_view text, FallbackFonts& fonts, unsigned size)
{
    ShapedText shaped;
    ShapeText(engine, text, fonts, size, shaped);
    return shaped;
}

void ShapeText(TextEngine& engine, std::string_view text, FallbackFonts& fonts, unsigned size,
               ShapedText& shaped)
{
    ShapingScratch& scratch = ThisThreadsScratch();
    TextRuns& split = scratch.runs;
    SplitIntoRuns(engine, text, fonts, split);
    const std::vector<Character>& characters = split.characters;
    std::vector<int>& listIndex = scratch.listIndex;
    shaped.size = size;
    UsedFonts used(engine, fonts, size, listIndex, shaped.fonts);

    // The runs' glyphs go into the runs `shaped` already holds, whose memory is reused.
    size_t shapedRuns = 0;
    for (const TextRun& run : split.runs) {
        if (shaped.runs.size() == shapedRuns)
            shaped.runs.emplace_back();
        GlyphRun& glyphs = shaped.runs[shapedRuns++];
        glyphs.glyphs.clear();
        glyphs.level = run.level;
        glyphs.begin = run.begin;
        glyphs.end = run.end;
        glyphs.font = used.Place(run.kind == RunKind::HexBoxes ? 0 : run.listFont);
        FontFace* face = used[glyphs.font].face;
        if (run.kind == RunKind::Shaped && face != nullptr) {
            Shape(engine, text, run, *face, size, glyphs.glyphs);
        } else if (run.kind == RunKind::Tabs) {
            for (size_t i = run.begin; i < run.end; ++i)
                glyphs.glyphs.push_back(ShapedGlyph{0, static_cast<uint32_t>(i), 0, 0, 0, 0, true});
        } else {
            // Hex boxes, and default-ignorable characters left in a font that could not be
            // opened: each character of the run's own stands as its box.
            std::vector<char32_t> boxes = run.hexBoxes;
            if (run.kind == RunKind::Shaped) {
                const auto first = std::lower_bound(
                    characters.begin(), characters.end(), run.begin,
                    [](const Character& c, size_t offset) { return c.offset < offset; });
                for (auto c = first; c != characters.end() && c->offset < run.end; ++c)
                    boxes.push_back(c->value);
            }
            const uint32_t cluster = static_cast<uint32_t>(run.begin);
            for (const char32_t box : boxes)
                glyphs.glyphs.push_back(
                    ShapedGlyph{0, cluster, HexBoxAdvance(box, size), 0, 0, box, false});
            if (run.level % 2 != 0)
                std::reverse(glyphs.glyphs.begin(), glyphs.glyphs.end());
        }
    }
    shaped.runs.resize(shapedRuns);
    shaped.tabWidth = kBlanksPerTab * BlankAdvance(used[0], size);
}

} // namespace TavrinBased

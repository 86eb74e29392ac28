#include "line_layout.h"

#include "hex_box.h"
#include "shaped_words.h"

#include <fribidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <limits>

namespace TavrinBased {

namespace {

constexpr char32_t kTab = 0x09;
constexpr char32_t kBlank = 0x20;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
// Tab stops are this many blanks of the face asked for apart.
constexpr int32_t kBlanksPerTab = 8;
// Open brackets remembered for script resolution; deeper nesting forgets the oldest.
constexpr size_t kMaxOpenBrackets = 64;

// ---- Characters.

struct Character {
    char32_t value;
    uint32_t offset; // bytes from the text's start
};

// The characters of well-formed UTF-8 `text`, into `characters`.
void Decode(std::string_view text, std::vector<Character>& characters)
{
    characters.clear();
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        size_t length = 1;
        char32_t value = byte;
        if (byte >= 0xF0)
            length = 4, value = byte & 0x07u;
        else if (byte >= 0xE0)
            length = 3, value = byte & 0x0Fu;
        else if (byte >= 0xC0)
            length = 2, value = byte & 0x1Fu;
        for (size_t i = 1; i < length && at + i < text.size(); ++i)
            value = value << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3Fu);
        characters.push_back({value, static_cast<uint32_t>(at)});
        at += length;
    }
}

// Characters that a font need not have for a cluster: joiners and variation selectors, which
// shaping consumes.
bool NeedsNoGlyph(char32_t c)
{
    return c == kZeroWidthJoiner || c == kZeroWidthNonJoiner || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

bool IsDefaultIgnorable(char32_t c)
{
    // None below U+00AD.
    return c >= 0xAD &&
           u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT) != 0;
}

// ---- Bidirectional levels.

// What the bidirectional algorithm works in, kept between texts, with the last text's
// resolution: levels follow from the characters' bidirectional types and brackets alone, so a
// text of the same types again (a title whose digits change) takes them over without asking
// fribidi, which allocates on every call.
struct BidiScratch {
    std::vector<FriBidiChar> values;
    std::vector<FriBidiCharType> types;
    std::vector<FriBidiBracketType> brackets;
    std::vector<FriBidiLevel> resolved;
    std::vector<FriBidiCharType> lastTypes;
    std::vector<FriBidiBracketType> lastBrackets;
    std::vector<FriBidiLevel> lastResolved;
};

// The embedding level of each character, into `levels`: the paragraph's direction from its
// first strong character, as the Unicode algorithm resolves them. Text without right-to-left
// characters or direction controls is all level 0 without asking fribidi.
void BidiLevels(const std::vector<Character>& characters, BidiScratch& scratch,
                std::vector<uint8_t>& levels)
{
    levels.assign(characters.size(), 0);
    std::vector<FriBidiChar>& values = scratch.values;
    std::vector<FriBidiCharType>& types = scratch.types;
    values.resize(characters.size());
    types.resize(characters.size());
    bool anyRightToLeft = false;
    for (size_t i = 0; i < characters.size(); ++i) {
        values[i] = characters[i].value;
        types[i] = fribidi_get_bidi_type(values[i]);
        anyRightToLeft = anyRightToLeft || FRIBIDI_IS_RTL(types[i]) ||
                         types[i] == FRIBIDI_TYPE_AN || FRIBIDI_IS_EXPLICIT_OR_BN(types[i]) ||
                         FRIBIDI_IS_ISOLATE(types[i]);
    }
    if (!anyRightToLeft || characters.empty())
        return;
    std::vector<FriBidiBracketType>& brackets = scratch.brackets;
    brackets.resize(characters.size());
    const auto length = static_cast<FriBidiStrIndex>(characters.size());
    fribidi_get_bracket_types(values.data(), length, types.data(), brackets.data());
    std::vector<FriBidiLevel>& resolved = scratch.resolved;
    if (types == scratch.lastTypes && brackets == scratch.lastBrackets) {
        resolved = scratch.lastResolved;
    } else {
        resolved.resize(characters.size());
        FriBidiParType direction = FRIBIDI_PAR_ON;
        scratch.lastTypes.clear();
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                                resolved.data()) == 0)
            return;
        scratch.lastTypes = types;
        scratch.lastBrackets = brackets;
        scratch.lastResolved = resolved;
    }
    for (size_t i = 0; i < characters.size(); ++i)
        levels[i] = static_cast<uint8_t>(resolved[i]);
}

// ---- Scripts.

bool IsRealScript(hb_script_t script)
{
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
           script != HB_SCRIPT_UNKNOWN;
}

// An opening bracket waiting for its closing one, with the script before it.
struct OpenBracket {
    FriBidiChar id;
    hb_script_t script;
};

// The script of each character, into `scripts`: common and inherited characters taking their
// neighbours' (the one before, else the one after), and a closing bracket that of its opening
// one. `open` is scratch.
void Scripts(const std::vector<Character>& characters, std::vector<OpenBracket>& open,
             std::vector<hb_script_t>& scripts)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    scripts.assign(characters.size(), HB_SCRIPT_COMMON);
    open.clear();
    hb_script_t current = HB_SCRIPT_COMMON;
    size_t unresolvedFrom = 0; // the characters from here on still wait for a real script
    for (size_t i = 0; i < characters.size(); ++i) {
        hb_script_t script = hb_unicode_script(unicode, characters[i].value);
        if (!IsRealScript(script)) {
            const FriBidiBracketType bracket = fribidi_get_bracket(characters[i].value);
            if (bracket != FRIBIDI_NO_BRACKET && FRIBIDI_IS_BRACKET_OPEN(bracket)) {
                if (open.size() == kMaxOpenBrackets)
                    open.erase(open.begin());
                open.push_back({FRIBIDI_BRACKET_ID(bracket), current});
            } else if (bracket != FRIBIDI_NO_BRACKET) {
                const FriBidiChar id = FRIBIDI_BRACKET_ID(bracket);
                auto match = std::find_if(open.rbegin(), open.rend(),
                                          [&](const OpenBracket& b) { return b.id == id; });
                if (match != open.rend()) {
                    if (IsRealScript(match->script))
                        current = match->script;
                    open.erase(std::next(match).base(), open.end());
                }
            }
            scripts[i] = current;
            continue;
        }
        if (!IsRealScript(current)) {
            for (size_t j = unresolvedFrom; j < i; ++j)
                scripts[j] = script;
            for (OpenBracket& bracket : open) {
                if (!IsRealScript(bracket.script))
                    bracket.script = script;
            }
        }
        current = script;
        scripts[i] = script;
        unresolvedFrom = i + 1;
    }
}

// ---- Fonts.

// The fonts of a fallback list as one text may draw with them, each face looked up once: a font
// has a character when fontconfig lists it with the character and its face, opened, has it in
// its own character map. A font that cannot be opened has none, so the next font of the list
// draws; one whose file changed since fontconfig read it has what the file has now.
class UsableFonts {
public:
    // `faces` and `looked` are scratch, their earlier contents replaced.
    UsableFonts(TextEngine& engine, FallbackFonts& fonts, std::vector<const FontFace*>& faces,
                std::vector<bool>& looked)
        : engine_(engine), fonts_(fonts), faces_(faces), looked_(looked)
    {
        faces_.assign(fonts.list.Fonts().size(), nullptr);
        looked_.assign(fonts.list.Fonts().size(), false);
    }

    FallbackFonts& fonts() { return fonts_; }

    bool Has(int i, char32_t character)
    {
        if (!fonts_.list.Covers(static_cast<size_t>(i), character))
            return false;
        const FontFace* face = Face(i);
        return face != nullptr && face->HasCharacter(character);
    }

    // Whether font `i`'s face opens.
    bool Opens(int i) { return Face(i) != nullptr; }

    // The first font whose face opens; 0 when none does.
    int FirstOpening()
    {
        for (size_t i = 0; i < faces_.size(); ++i) {
            if (Opens(static_cast<int>(i)))
                return static_cast<int>(i);
        }
        return 0;
    }

private:
    const FontFace* Face(int i)
    {
        const auto at = static_cast<size_t>(i);
        if (!looked_[at]) {
            faces_[at] = engine_.FaceOf(fonts_.list.Fonts()[at]);
            looked_[at] = true;
        }
        return faces_[at];
    }

    TextEngine& engine_;
    FallbackFonts& fonts_;
    std::vector<const FontFace*>& faces_;
    std::vector<bool>& looked_;
};

// Whether font `i` has every character of `cluster` that needs a glyph.
bool Covers(UsableFonts& usable, int i, const Character* cluster, size_t count)
{
    for (size_t k = 0; k < count; ++k) {
        if (!NeedsNoGlyph(cluster[k].value) && !usable.Has(i, cluster[k].value))
            return false;
    }
    return true;
}

// A cluster asks for a colour font when its first character is shown as an emoji by default
// and no text presentation selector follows, or when an emoji presentation selector or the
// keycap mark is in it.
bool WantsColour(const Character* cluster, size_t count)
{
    bool text = false;
    for (size_t k = 1; k < count; ++k) {
        if (cluster[k].value == kEmojiPresentation || cluster[k].value == 0x20E3)
            return true;
        text = text || cluster[k].value == kTextPresentation;
    }
    // No character below U+231A is shown as an emoji by default.
    return !text && cluster[0].value >= 0x231A &&
           u_hasBinaryProperty(static_cast<UChar32>(cluster[0].value), UCHAR_EMOJI_PRESENTATION) !=
               0;
}

// The index of the font in `usable` that draws `cluster`, -1 when no font has it (a font that
// cannot be opened has nothing). The first font that has all of it wins (a colour font first where
// the cluster asks for colour); else the first that has its first character. A blank stays in the
// font before it unless that is a colour font; a cluster of default-ignorable characters stays
// there too.
int ChooseFont(UsableFonts& usable, const Character* cluster, size_t count, int previous)
{
    FallbackFonts& fonts = usable.fonts();
    FontList& list = fonts.list;
    const int n = static_cast<int>(list.Fonts().size());
    const char32_t first = cluster[0].value;
    if (previous >= 0 && count == 1 &&
        ((first == kBlank && !list.Fonts()[static_cast<size_t>(previous)].colour &&
          Covers(usable, previous, cluster, 1)) ||
         IsDefaultIgnorable(first)))
        return previous;
    if (WantsColour(cluster, count)) {
        for (int i = 0; i < n; ++i) {
            if (list.Fonts()[static_cast<size_t>(i)].colour && Covers(usable, i, cluster, count))
                return i;
        }
    }
    if (count == 1) {
        // What was chosen before holds while the font it chose still opens.
        const auto remembered = fonts.fontOfCharacter.find(first);
        if (remembered != fonts.fontOfCharacter.end() &&
            (remembered->second < 0 || usable.Opens(remembered->second)))
            return remembered->second;
    }
    int chosen = -1;
    for (int i = 0; i < n && chosen < 0; ++i) {
        if (Covers(usable, i, cluster, count))
            chosen = i;
    }
    for (int i = 0; i < n && chosen < 0; ++i) {
        if (Covers(usable, i, cluster, 1))
            chosen = i;
    }
    if (chosen < 0 && IsDefaultIgnorable(first))
        chosen = previous >= 0 ? previous : usable.FirstOpening();
    if (count == 1)
        fonts.fontOfCharacter.insert_or_assign(first, chosen);
    return chosen;
}

// ---- Runs.

enum class RunKind { Shaped, Tabs, HexBoxes };

struct PendingRun {
    RunKind kind = RunKind::Shaped;
    int listFont = 0; // index into the fallback list (-1 for hex boxes)
    uint8_t level = 0;
    hb_script_t script = HB_SCRIPT_COMMON;
    size_t begin = 0;
    size_t end = 0;
    std::vector<char32_t> hexBoxes; // one a cluster, for hex-box runs

    bool Continues(const PendingRun& next) const
    {
        return kind == next.kind && listFont == next.listFont && level == next.level &&
               (kind != RunKind::Shaped || script == next.script);
    }
};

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
void Shape(TextEngine& engine, std::string_view text, const PendingRun& run, FontFace& face,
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

// What shaping a text works in, kept by each thread between texts, so that a warm thread
// shapes without allocating.
// ICU's text over the text being shaped, opened anew over each text in the same memory.
struct KeptUText {
    UText text = UTEXT_INITIALIZER;
    KeptUText() = default;
    KeptUText(const KeptUText&) = delete;
    KeptUText& operator=(const KeptUText&) = delete;
    ~KeptUText() { utext_close(&text); }
};

struct ShapingScratch {
    KeptUText utext;
    std::vector<Character> characters;
    std::vector<uint8_t> levels;
    BidiScratch bidi;
    std::vector<hb_script_t> scripts;
    std::vector<OpenBracket> open;
    std::vector<PendingRun> runs;
    std::vector<int> listIndex;
    std::vector<const FontFace*> usableFaces;
    std::vector<bool> usableLooked;
};

// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
[[gnu::noinline]] ShapingScratch& ThisThreadsScratch()
{
    thread_local ShapingScratch scratch;
    return scratch;
}

// The parts of the runs on the line being placed, kept for the next line of this thread.
// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
template <typename Part>
[[gnu::noinline]] std::vector<Part>& LineParts()
{
    thread_local std::vector<Part> parts;
    return parts;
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
    shaped.size = size;
    UsedFonts used(engine, fonts, size, scratch.listIndex, shaped.fonts);
    Decode(text, scratch.characters);
    const std::vector<Character>& characters = scratch.characters;
    BidiLevels(characters, scratch.bidi, scratch.levels);
    const std::vector<uint8_t>& levels = scratch.levels;
    Scripts(characters, scratch.open, scratch.scripts);
    const std::vector<hb_script_t>& scripts = scratch.scripts;

    // Clusters, each given its font, into runs.
    std::vector<PendingRun>& runs = scratch.runs;
    runs.clear();
    // Below U+0300 every character is a cluster of its own (the text holds no CR LF): such
    // text needs no break iterator.
    const bool simple = std::all_of(characters.begin(), characters.end(),
                                    [](const Character& c) { return c.value < 0x300; });
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = simple ? nullptr
                          : utext_openUTF8(&scratch.utext.text, text.data(),
                                           static_cast<int64_t>(text.size()), &status);
    UBreakIterator* graphemes = simple ? nullptr : engine.Graphemes();
    if (!simple && graphemes != nullptr && U_SUCCESS(status))
        ubrk_setUText(graphemes, utext, &status);
    const bool iterate = !simple && graphemes != nullptr && U_SUCCESS(status);
    UsableFonts usable(engine, fonts, scratch.usableFaces, scratch.usableLooked);
    int previousFont = -1;
    size_t at = 0; // index of the cluster's first character
    while (at < characters.size()) {
        size_t next = at + 1;
        if (iterate) {
            const int32_t end =
                ubrk_following(graphemes, static_cast<int32_t>(characters[at].offset));
            while (next < characters.size() && end != UBRK_DONE &&
                   characters[next].offset < static_cast<uint32_t>(end))
                ++next;
        }
        PendingRun run;
        run.level = levels[at];
        run.script = scripts[at];
        run.begin = characters[at].offset;
        run.end = next < characters.size() ? characters[next].offset : text.size();
        if (characters[at].value == kTab && next == at + 1) {
            run.kind = RunKind::Tabs;
            run.listFont = 0;
        } else {
            run.listFont = ChooseFont(usable, &characters[at], next - at, previousFont);
            if (run.listFont < 0) {
                run.kind = RunKind::HexBoxes;
                run.hexBoxes.push_back(characters[at].value);
            } else {
                previousFont = run.listFont;
            }
        }
        if (!runs.empty() && runs.back().Continues(run)) {
            runs.back().end = run.end;
            runs.back().hexBoxes.insert(runs.back().hexBoxes.end(), run.hexBoxes.begin(),
                                        run.hexBoxes.end());
        } else {
            runs.push_back(std::move(run));
        }
        at = next;
    }

    // The runs' glyphs go into the runs `shaped` already holds, whose memory is reused.
    size_t shapedRuns = 0;
    for (const PendingRun& run : runs) {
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

PlacedLine PlaceLine(const ShapedText& text, size_t begin, size_t end)
{
    PlacedLine line;
    PlaceLine(text, begin, end, line);
    return line;
}

void PlaceLine(const ShapedText& text, size_t begin, size_t end, PlacedLine& line)
{
    line.glyphs.clear();
    line.runs.clear();
    line.advance = 0;
    line.ascent = line.descent = line.runDescent = line.tallestFont = 0;
    // The parts of the runs inside [begin, end), in the text's order.
    struct Part {
        const GlyphRun* run;
        size_t first;
        size_t last; // exclusive, indexes into run->glyphs
    };
    std::vector<Part>& parts = LineParts<Part>();
    parts.clear();
    for (const GlyphRun& run : text.runs) {
        if (run.end <= begin || run.begin >= end)
            continue;
        size_t first = run.glyphs.size();
        size_t last = 0;
        for (size_t i = 0; i < run.glyphs.size(); ++i) {
            if (run.glyphs[i].cluster >= begin && run.glyphs[i].cluster < end) {
                first = std::min(first, i);
                last = i + 1;
            }
        }
        if (first < last)
            parts.push_back({&run, first, last});
    }
    // Visual order: from the highest level down to the lowest odd one, every sequence of parts
    // at that level or above is reversed.
    uint8_t highest = 0;
    uint8_t lowestOdd = std::numeric_limits<uint8_t>::max();
    for (const Part& part : parts) {
        highest = std::max(highest, part.run->level);
        if (part.run->level % 2 != 0)
            lowestOdd = std::min(lowestOdd, part.run->level);
    }
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < parts.size();) {
            if (parts[i].run->level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < parts.size() && parts[j].run->level >= level)
                ++j;
            std::reverse(parts.begin() + static_cast<ptrdiff_t>(i),
                         parts.begin() + static_cast<ptrdiff_t>(j));
            i = j;
        }
    }

    int64_t x = 0;
    const int32_t blank = text.tabWidth / kBlanksPerTab;
    for (const Part& part : parts) {
        PlacedRun run;
        run.font = part.run->font;
        run.first = line.glyphs.size();
        run.x = x;
        for (size_t i = part.first; i < part.last; ++i) {
            const ShapedGlyph& shaped = part.run->glyphs[i];
            int64_t advance = shaped.advance;
            if (shaped.tab) {
                // The next stop at least a blank away: stop k * width with k the smallest whole
                // number such that k * width >= x + blank.
                const int64_t width = std::max<int64_t>(text.tabWidth, 1);
                const int64_t stop = (x + blank + width - 1) / width * width;
                advance = stop - x;
            }
            if (!shaped.tab)
                line.glyphs.push_back(PlacedGlyph{part.run->font, shaped.glyph, shaped.hexBox,
                                                  x + shaped.xOffset, -shaped.yOffset});
            x += advance;
        }
        run.count = line.glyphs.size() - run.first;
        run.advance = x - run.x;
        line.runs.push_back(run);
    }
    line.advance = x;
    for (const PlacedRun& run : line.runs) {
        const FontMetrics& metrics = text.fonts[static_cast<size_t>(run.font)].metrics;
        line.ascent = std::max(line.ascent, metrics.ascent);
        line.descent = std::max(line.descent, metrics.descent);
        line.tallestFont = std::max(line.tallestFont, metrics.ascent + metrics.descent);
    }
    line.runDescent = line.descent;
    if (line.runs.empty() && !text.fonts.empty()) {
        line.ascent = text.fonts[0].metrics.ascent;
        line.descent = text.fonts[0].metrics.descent;
    }
}

std::vector<size_t> BreakLines(TextEngine& engine, std::string_view text, const ShapedText& shaped,
                               int64_t width)
{
    std::vector<size_t> ends;
    if (text.empty()) {
        ends.push_back(0);
        return ends;
    }
    // The advance of each cluster, by the byte it starts at; tabs count a blank's worth here
    // and their stops when a line is measured.
    std::vector<int64_t> advanceAt(text.size() + 1, 0);
    std::vector<bool> clusterStart(text.size() + 1, false);
    for (const GlyphRun& run : shaped.runs) {
        for (const ShapedGlyph& glyph : run.glyphs) {
            advanceAt[glyph.cluster] += glyph.tab ? shaped.tabWidth : glyph.advance;
            clusterStart[glyph.cluster] = true;
        }
    }
    clusterStart[text.size()] = true;

    // Break opportunities from ICU, with whether each is mandatory.
    std::vector<uint8_t> breakKind(text.size() + 1, 0); // 1 may break, 2 must break
    UErrorCode status = U_ZERO_ERROR;
    UTextPtr utext(
        utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status));
    UBreakIterator* breaks = engine.LineBreaks();
    if (breaks != nullptr && U_SUCCESS(status)) {
        ubrk_setUText(breaks, utext.get(), &status);
        for (int32_t at = ubrk_first(breaks); U_SUCCESS(status) && at != UBRK_DONE;
             at = ubrk_next(breaks)) {
            const auto offset = static_cast<size_t>(at);
            if (offset == 0 || offset > text.size())
                continue;
            breakKind[offset] = ubrk_getRuleStatus(breaks) >= UBRK_LINE_HARD ? 2 : 1;
        }
    }
    const auto isBlank = [&](size_t at) { return text[at] == ' ' || text[at] == '\t'; };

    size_t lineStart = 0;
    while (lineStart < text.size()) {
        int64_t x = 0;
        size_t lastBreak = 0; // the last opportunity on this line so far
        size_t lineEnd = text.size();
        for (size_t at = lineStart; at < text.size(); ++at) {
            if (!clusterStart[at])
                continue;
            if (at > lineStart && breakKind[at] == 2) {
                lineEnd = at;
                break;
            }
            if (at > lineStart && breakKind[at] == 1)
                lastBreak = at;
            // A blank never makes a line too wide.
            if (!isBlank(at) && x + advanceAt[at] > width && at > lineStart) {
                lineEnd = lastBreak > lineStart ? lastBreak : at;
                break;
            }
            x += advanceAt[at];
        }
        ends.push_back(lineEnd);
        lineStart = lineEnd;
    }
    return ends;
}

} // namespace TavrinBased

#include "text_runs.h"

#include "sysutils/utf8_repair.h"
#include "text_clusters/grapheme_clusters.h"

#include <fribidi.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>

#include <algorithm>
#include <optional>

namespace TavrinBased {

namespace {

constexpr char32_t kTab = 0x09;
constexpr char32_t kBlank = 0x20;
constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
// Open brackets remembered for script resolution; deeper nesting forgets the oldest.
constexpr size_t kMaxOpenBrackets = 64;

// ---- Characters.

// The characters of `text`, into `characters`: the module's one reading of UTF-8 (a byte of
// no well-formed sequence, which laid-out text never holds, reads as U+FFFD).
void Decode(std::string_view text, std::vector<Character>& characters)
{
    characters.clear();
    for (size_t at = 0; at < text.size();) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte < 0x80) {
            characters.push_back({byte, static_cast<uint32_t>(at)});
            ++at;
            continue;
        }
        const ZelkorBased::Utf8Character c = ZelkorBased::DecodeUtf8(text, at);
        characters.push_back({c.value, static_cast<uint32_t>(at)});
        at += c.length != 0 ? c.length : 1;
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

// ---- Grapheme clusters.

// The index of the first character after the cluster that starts at `characters[at]`: ICU's
// cluster from `graphemes`, joined with the ones after it while the boundary falls inside an
// Indic conjunct, the cluster rule the host program cuts words by.
size_t ClusterEnd(UBreakIterator* graphemes, const std::vector<Character>& characters, size_t at)
{
    const auto codeAt = [&characters](size_t i) { return characters[i].value; };
    size_t next = at + 1;
    size_t from = at;
    for (;;) {
        const int32_t end =
            ubrk_following(graphemes, static_cast<int32_t>(characters[from].offset));
        while (next < characters.size() && end != UBRK_DONE &&
               characters[next].offset < static_cast<uint32_t>(end))
            ++next;
        if (next >= characters.size() ||
            !TextClusters::InsideConjunct(next, characters[next].value, codeAt))
            return next;
        from = next;
        ++next;
    }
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
        const std::optional<int> remembered = fonts.RememberedFontOf(first);
        if (remembered && (*remembered < 0 || usable.Opens(*remembered)))
            return *remembered;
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
        fonts.RememberFontOf(first, chosen);
    return chosen;
}

// ---- Runs.

// ICU's text over the text being split, opened anew over each text in the same memory.
struct KeptUText {
    UText text = UTEXT_INITIALIZER;
    KeptUText() = default;
    KeptUText(const KeptUText&) = delete;
    KeptUText& operator=(const KeptUText&) = delete;
    ~KeptUText() { utext_close(&text); }
};

// What splitting a text works in, kept by each thread between texts, so that a warm thread
// splits without allocating.
struct RunsScratch {
    KeptUText utext;
    std::vector<uint8_t> levels;
    BidiScratch bidi;
    std::vector<hb_script_t> scripts;
    std::vector<OpenBracket> open;
    std::vector<const FontFace*> usableFaces;
    std::vector<bool> usableLooked;
};

// Reached through a call that is not inlined: in a loadable module every access to a
// thread's own storage is a call into the dynamic loader, and code that holds the reference this
// returns makes that call once instead of at every use.
[[gnu::noinline]] RunsScratch& ThisThreadsScratch()
{
    thread_local RunsScratch scratch;
    return scratch;
}

} // namespace

void SplitIntoRuns(TextEngine& engine, std::string_view text, FallbackFonts& fonts, TextRuns& split)
{
    RunsScratch& scratch = ThisThreadsScratch();
    Decode(text, split.characters);
    const std::vector<Character>& characters = split.characters;
    BidiLevels(characters, scratch.bidi, scratch.levels);
    const std::vector<uint8_t>& levels = scratch.levels;
    Scripts(characters, scratch.open, scratch.scripts);
    const std::vector<hb_script_t>& scripts = scratch.scripts;

    // Clusters, each given its font, into runs.
    std::vector<TextRun>& runs = split.runs;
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
        const size_t next = iterate ? ClusterEnd(graphemes, characters, at) : at + 1;
        TextRun run;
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
}

} // namespace TavrinBased

// The first stages of laying text out: reading UTF-8, each cluster's font, the bidirectional
// levels of the runs, and tab stops on a placed line. Fonts are the test fonts
// (tests/fonts/fonts.conf), so each cluster's font is known by its file.

#include "line_placing.h"
#include "mark_runs.h"
#include "sysutils/utf8_repair.h"
#include "text_clusters/grapheme_clusters.h"
#include "text_runs.h"

#include <gtest/gtest.h>

#include <unicode/utf8.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace TavrinBased;

namespace {

const std::string kFace = "DejaVu Sans";

// The characters ICU reads from `text`, with one U+FFFD for each byte of an ill-formed
// sequence, as the layout reads the repaired text.
std::vector<char32_t> IcuCharacters(const std::string& text)
{
    std::vector<char32_t> characters;
    const std::string& repaired = [&]() -> const std::string& {
        static std::string scratch;
        return ZelkorBased::RepairUtf8(text, scratch);
    }();
    const auto* bytes = reinterpret_cast<const uint8_t*>(repaired.data());
    const auto length = static_cast<int32_t>(repaired.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        characters.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
    }
    return characters;
}

std::vector<char32_t> DecodedCharacters(const std::string& text)
{
    std::vector<char32_t> characters;
    for (size_t at = 0; at < text.size();) {
        const ZelkorBased::Utf8Character c = ZelkorBased::DecodeUtf8(text, at);
        characters.push_back(c.value);
        at += c.length != 0 ? c.length : 1;
    }
    return characters;
}

// The longest run of marks as ICU reads the text, each ill-formed sequence ending a run.
size_t IcuLongestMarkRun(const std::string& text)
{
    size_t longest = 0;
    size_t run = 0;
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        if (c < 0)
            run = 0;
        else if ((U_GET_GC_MASK(c) & U_GC_M_MASK) != 0)
            longest = std::max(longest, ++run);
        else if (!u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT))
            run = 0;
    }
    return longest;
}

struct SplitText {
    TextRuns runs;
    FallbackFonts* fonts = nullptr;
};

SplitText Split(const std::string& text, const std::string& face = kFace)
{
    TextEngine& engine = TextEngine::ForThisThread();
    SplitText split;
    split.fonts = &engine.FontsFor(engine.LineFace(face, false, false));
    SplitIntoRuns(engine, text, *split.fonts, split.runs);
    return split;
}

// The file name of the font of `run`, or "box" for code boxes and "tab" for tabs.
std::string FontOf(const SplitText& split, const TextRun& run)
{
    if (run.kind == RunKind::HexBoxes)
        return "box";
    if (run.kind == RunKind::Tabs)
        return "tab";
    const std::string& file = split.fonts->list.Fonts()[static_cast<size_t>(run.listFont)].file;
    return file.substr(file.find_last_of('/') + 1);
}

} // namespace

TEST(Utf8Decoding, ReadsWhatIcuReadsAndOneReplacementForEachStrayByte)
{
    const struct {
        const char* what;
        std::string text;
    } kTexts[] = {
        {"ASCII", "Hello, World! 01:23:45:06"},
        {"two, three and four bytes", "\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80"},
        {"the edges of the ranges", "\xc2\x80\xdf\xbf\xe0\xa0\x80\xef\xbf\xbf\xf0\x90\x80\x80"
                                    "\xf4\x8f\xbf\xbf"},
        {"a stray continuation", "a\x80z"},
        {"an overlong form", "\xc0\xaf\xe0\x80\xaf"},
        {"a surrogate", "\xed\xa0\x80"},
        {"above U+10FFFF", "\xf4\x90\x80\x80"},
        {"cut short", "\xe4\xb8"},
        {"cut by a byte that does not continue", "\xe4\xb8z\xf0\x9f\x98"},
        {"lead bytes no sequence has", "\xc1\xf5\xff"},
        {"NUL", std::string("a\0b", 3)},
    };
    for (const auto& c : kTexts) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodedCharacters(c.text), IcuCharacters(c.text));
    }
}

TEST(Utf8Decoding, MarkRunsAreCountedAsIcuCountsThemThroughIllFormedBytes)
{
    const std::string acute = "\xcc\x81";
    const struct {
        const char* what;
        std::string text;
    } kTexts[] = {
        {"marks on a letter", "a" + acute + acute + acute},
        {"a stray byte ends the run", "a" + acute + acute + "\x80" + acute},
        {"a cut sequence ends the run", "a" + acute + "\xe4\xb8" + acute + acute},
        {"an overlong form ends the run", "a" + acute + "\xc0\x81" + acute},
        {"a joiner does not", "a" + acute + "\xe2\x80\x8d" + acute + acute},
        {"a letter does", "a" + acute + acute + "b" + acute},
    };
    for (const auto& c : kTexts) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LongestMarkRun(c.text), IcuLongestMarkRun(c.text));
    }
}

TEST(TextRuns, ChoosesOneFontForEachCluster)
{
    const struct {
        const char* what;
        std::string text;
        std::vector<std::string> fonts; // of the runs, in order
    } kCases[] = {
        {"Latin", "Hello", {"DejaVuSans.ttf"}},
        {"CJK from the fallback, the blank stays with the font before",
         "ab \xe4\xb8\xad\xe6\x96\x87 cd",
         {"DejaVuSans.ttf", "wqy-microhei.ttc", "DejaVuSans.ttf"}},
        {"an emoji from the colour font",
         "a\xf0\x9f\x98\x80",
         {"DejaVuSans.ttf", "NotoColorEmoji.ttf"}},
        {"a keycap sequence in colour", "1\xef\xb8\x8f\xe2\x83\xa3", {"NotoColorEmoji.ttf"}},
        {"a letter with its marks stays in one font", "e\xcc\x81\xcc\xa3", {"DejaVuSans.ttf"}},
        {"Devanagari from the fallback",
         "a \xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87",
         {"DejaVuSans.ttf", "Lohit-Devanagari.ttf"}},
        {"a tab is a run of its own", "a\tb", {"DejaVuSans.ttf", "tab", "DejaVuSans.ttf"}},
        {"a character no font has",
         "a\xcd\xb8"
         "b",
         {"DejaVuSans.ttf", "box", "DejaVuSans.ttf"}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const SplitText split = Split(c.text);
        std::vector<std::string> fonts;
        for (const TextRun& run : split.runs.runs)
            fonts.push_back(FontOf(split, run));
        EXPECT_EQ(fonts, c.fonts);
    }
}

// A text no test font has is drawn as one code box a cluster: the module's clusters are the
// shared rule's, an Indic conjunct one cluster whether or not the machine's ICU joins it itself.
TEST(TextRuns, DrawOneCodeBoxForEachClusterOfTheSharedRule)
{
    const struct {
        const char* what;
        std::string text;
        size_t clusters;
    } kCases[] = {
        {"a Bengali conjunct", "\u0995\u09CD\u09B7", 1},
        {"a Bengali conjunct and a vowel sign, then a consonant", "\u0995\u09CD\u09B7\u09BE\u0995",
         2},
        {"a Gujarati three-consonant conjunct", "\u0AB8\u0ACD\u0AA4\u0ACD\u0AB0", 1},
        {"a Telugu conjunct with a joiner after the virama", "\u0C15\u0C4D\u200D\u0C37", 1},
        {"a virama of a script without the conjunct rule", "\u0B95\u0BCD\u0BB7", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const SplitText split = Split(c.text);
        ASSERT_EQ(split.runs.runs.size(), 1u);
        ASSERT_EQ(split.runs.runs[0].kind, RunKind::HexBoxes);
        EXPECT_EQ(split.runs.runs[0].hexBoxes.size(), c.clusters);
        EXPECT_EQ(split.runs.runs[0].hexBoxes.size(), TextClusters::GraphemeStarts(c.text).size());
    }
}

TEST(TextRuns, GiveEachRunItsBidirectionalLevel)
{
    const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";
    const std::string hebrew = "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d";
    const struct {
        const char* what;
        std::string text;
        std::vector<int> levels; // of the runs, in the text's order
    } kCases[] = {
        {"left to right alone", "abc def", {0}},
        {"right to left inside left to right", "abc " + arabic + " def", {0, 1, 0}},
        {"a right-to-left paragraph with Latin inside", arabic + " abc", {1, 2}},
        {"numbers in right-to-left text", hebrew + " 123", {1, 2}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const SplitText split = Split(c.text);
        std::vector<int> levels;
        for (const TextRun& run : split.runs.runs) {
            if (levels.empty() || levels.back() != run.level)
                levels.push_back(run.level);
        }
        EXPECT_EQ(levels, c.levels);
    }
}

TEST(LinePlacing, AdvancesATabToTheNextStopAtLeastABlankAway)
{
    TextEngine& engine = TextEngine::ForThisThread();
    FallbackFonts& fonts = engine.FontsFor(engine.LineFace(kFace, false, false));
    const ShapedText blank = ShapeText(engine, " ", fonts, 20);
    const int64_t blankAdvance = blank.runs[0].glyphs[0].advance;
    const int64_t stop = blank.tabWidth;
    ASSERT_EQ(stop, kBlanksPerTab * blankAdvance);
    const struct {
        const char* what;
        std::string text;
        int stops; // where the text after the tab starts, in stops
    } kCases[] = {
        {"a tab at the start", "\tx", 1},
        {"after a short word", "ab\tx", 1},
        {"two tabs", "\t\tx", 2},
        {"exactly a blank before the stop", std::string(7, ' ') + "\tx", 1},
        // An "i" is narrower than a blank: after seven blanks and it, the first stop is less
        // than a blank away and the tab goes on to the next.
        {"less than a blank before the stop", std::string(7, ' ') + "i\tx", 2},
        {"right at a stop", std::string(8, ' ') + "\tx", 2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        const ShapedText shaped = ShapeText(engine, c.text, fonts, 20);
        const PlacedLine line = PlaceLine(shaped, 0, c.text.size());
        ASSERT_FALSE(line.glyphs.empty());
        // The last glyph is the x after the tabs.
        EXPECT_EQ(line.glyphs.back().x, c.stops * stop);
    }
}

// The shaped words an engine keeps: a run put together from kept words has exactly the glyphs of
// shaping it whole (glyph, cluster, advance and offsets), for words that kern, join or form
// ligatures across their blanks, right-to-left runs and runs with text around them; a title that
// changes in one word reshapes that word alone; and what is kept stays within its budget.

#include "heap_in_use.h"
#include "line_shaping.h"
#include "shaped_words.h"
#include "text_engine.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace TavrinBased;

namespace {

constexpr unsigned kSize = 48;

// Runs `body` on a new thread, with an engine of its own, and waits for it.
void OnFreshThread(const std::function<void()>& body)
{
    std::thread thread(body);
    thread.join();
}

// The face fontconfig gives first for `family`, when its file is `file`; null otherwise.
FontFace* FaceOf(TextEngine& engine, const std::string& family, const std::string& file)
{
    FallbackFonts& fonts = engine.FontsFor(engine.LineFace(family, false, false));
    if (fonts.list.Fonts().empty())
        return nullptr;
    const FontCandidate& font = fonts.list.Fonts()[0];
    if (font.file.find(file) == std::string::npos)
        return nullptr;
    return engine.FaceOf(font);
}

// Glyphs as text, so that a difference shows where it is: glyph@cluster+advance(x,y) each.
std::string Describe(const std::vector<ShapedGlyph>& glyphs)
{
    std::string text;
    for (const ShapedGlyph& glyph : glyphs) {
        text += std::to_string(glyph.glyph) + "@" + std::to_string(glyph.cluster) + "+" +
                std::to_string(glyph.advance) + "(" + std::to_string(glyph.xOffset) + "," +
                std::to_string(glyph.yOffset) + ")";
        if (glyph.hexBox != 0)
            text += "box" + std::to_string(glyph.hexBox);
        if (glyph.tab)
            text += "tab";
        text += " ";
    }
    return text;
}

// Bytes [begin, end) of `text` shaped as one run, as the layout shaped every run before it kept
// words: the text around the run as HarfBuzz's context, and the flags of the text's start and
// end where the run has them.
std::vector<ShapedGlyph> ShapeWhole(FontFace& face, unsigned size, std::string_view text,
                                    size_t begin, size_t end, const RunShaping& shaping)
{
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()),
                       static_cast<unsigned>(begin), static_cast<int>(end - begin));
    hb_buffer_set_direction(buffer, shaping.direction);
    hb_buffer_set_script(buffer, shaping.script);
    hb_buffer_set_language(buffer, shaping.language);
    hb_buffer_set_flags(buffer,
                        static_cast<hb_buffer_flags_t>(
                            (begin == 0 ? static_cast<unsigned>(HB_BUFFER_FLAG_BOT) : 0u) |
                            (end == text.size() ? static_cast<unsigned>(HB_BUFFER_FLAG_EOT) : 0u)));
    hb_shape(face.HbFontAt(size), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<ShapedGlyph> glyphs;
    for (unsigned i = 0; i < count; ++i) {
        glyphs.push_back(ShapedGlyph{infos[i].codepoint, infos[i].cluster, positions[i].x_advance,
                                     positions[i].x_offset, positions[i].y_offset, 0, false});
    }
    hb_buffer_destroy(buffer);
    return glyphs;
}

RunShaping Shaping(hb_direction_t direction, hb_script_t script)
{
    RunShaping shaping;
    shaping.direction = direction;
    shaping.script = script;
    shaping.language = hb_language_get_default();
    return shaping;
}

struct RunCase {
    const char* name;
    const char* family;
    const char* file;   // the font file the family must come from
    const char* before; // text before the run, its context
    const char* run;
    const char* after;
    hb_direction_t direction;
    hb_script_t script;
};

const RunCase kRuns[] = {
    {"kerning across blanks", "DejaVu Sans", "DejaVuSans.ttf", "", "AV AV A VA  Ta Te. Yo, LT", "",
     HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    {"a time code", "DejaVu Sans", "DejaVuSans.ttf", "", "Hello, World! 01:23:45:06", "",
     HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    {"colons, semicolons and dots between letters", "DejaVu Sans", "DejaVuSans.ttf", "",
     "12:30 a.m. 3.14 V:A T.V Y;A 01:23:45;06 ..:: :", "", HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    {"colons and dots kerned", "Liberation Sans", "LiberationSans-Regular.ttf", "",
     "A:T T.A Y.Y 00:01:23.456", "", HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    {"ligatures", "DejaVu Serif", "DejaVuSerif.ttf", "", "fi fl ffi f i", "", HB_DIRECTION_LTR,
     HB_SCRIPT_LATIN},
    {"blanks at both ends and doubled", "DejaVu Sans", "DejaVuSans.ttf", "", "  A  V  ", "",
     HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    {"blanks alone", "DejaVu Sans", "DejaVuSans.ttf", "", "   ", "", HB_DIRECTION_LTR,
     HB_SCRIPT_LATIN},
    {"a mark on a blank", "DejaVu Sans", "DejaVuSans.ttf", "", "A \xcc\x81V a \xcc\x88", "",
     HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    // Marks on a blank are one cluster with it, which a piece cut after the blank would split.
    {"two marks on a blank", "DejaVu Sans", "DejaVuSans.ttf", "", "A \xcc\x81\xcc\x82V", "",
     HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    // At the start of the text a mark draws on a dotted circle.
    {"a mark first", "DejaVu Sans", "DejaVuSans.ttf", "",
     "\xcc\x81"
     "A V",
     "", HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    // Liberation Sans kerns the blank with the letters around it.
    {"letters kerned with blanks", "Liberation Sans", "LiberationSans-Regular.ttf", "",
     "A T Y AV A", "", HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    {"a tab between words", "DejaVu Sans", "DejaVuSans.ttf", "", "AV\tA V", "", HB_DIRECTION_LTR,
     HB_SCRIPT_LATIN},
    {"a run inside a text", "DejaVu Sans", "DejaVuSans.ttf", "TAV ", "AV To Wa", " VA",
     HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
    // مرحبا بالعالم لا: joining letters on both sides of each blank, and lam-alef.
    {"Arabic across blanks", "DejaVu Sans", "DejaVuSans.ttf", "",
     "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84"
     "\xd9\x85 \xd9\x84\xd8\xa7",
     "", HB_DIRECTION_RTL, HB_SCRIPT_ARABIC},
    // The same words with a joining letter (beh) on each side of the run, as context.
    {"Arabic inside joining letters", "DejaVu Sans", "DejaVuSans.ttf", "\xd8\xa8",
     "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84"
     "\xd9\x85",
     "\xd8\xa8", HB_DIRECTION_RTL, HB_SCRIPT_ARABIC},
    // بالعالم alone, between joining letters: its first and last letters join them.
    {"an Arabic word inside joining letters", "DejaVu Sans", "DejaVuSans.ttf", "\xd8\xa8",
     "\xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85", "\xd8\xa8", HB_DIRECTION_RTL,
     HB_SCRIPT_ARABIC},
    // שלום עולם: right to left without joining.
    {"Hebrew across blanks", "DejaVu Sans", "DejaVuSans.ttf", "",
     "\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d", "", HB_DIRECTION_RTL,
     HB_SCRIPT_HEBREW},
    // नमस्ते दुनिया क्षत्रिय: conjuncts, a pre-base matra and marks at both ends of the words.
    {"Devanagari across blanks", "Lohit Devanagari", "Lohit-Devanagari.ttf", "",
     "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 "
     "\xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\xa8\xe0\xa4\xbf\xe0\xa4\xaf\xe0\xa4\xbe "
     "\xe0\xa4\x95\xe0\xa5\x8d\xe0\xa4\xb7\xe0\xa4\xa4\xe0\xa5\x8d\xe0\xa4\xb0\xe0\xa4\xbf"
     "\xe0\xa4\xaf",
     "", HB_DIRECTION_LTR, HB_SCRIPT_DEVANAGARI},
    // A word that begins with a mark, which in Devanagari draws on a dotted circle.
    {"Devanagari word starting with a mark", "Lohit Devanagari", "Lohit-Devanagari.ttf", "",
     "\xe0\xa4\x95 \xe0\xa5\x87\xe0\xa4\x95 \xe0\xa4\x82", "", HB_DIRECTION_LTR,
     HB_SCRIPT_DEVANAGARI},
};

} // namespace

TEST(ShapedWords, PutRunsTogetherAsShapingThemWholeDoes)
{
    OnFreshThread([] {
        TextEngine& engine = TextEngine::ForThisThread();
        ShapedWords words;
        for (const RunCase& row : kRuns) {
            SCOPED_TRACE(row.name);
            FontFace* face = FaceOf(engine, row.family, row.file);
            if (face == nullptr) {
                ADD_FAILURE() << row.family << " is not among the test fonts";
                continue;
            }
            const std::string text = std::string(row.before) + row.run + row.after;
            const size_t begin = std::string(row.before).size();
            const size_t end = begin + std::string(row.run).size();
            const RunShaping shaping = Shaping(row.direction, row.script);
            const std::vector<ShapedGlyph> whole =
                ShapeWhole(*face, kSize, text, begin, end, shaping);
            ASSERT_FALSE(whole.empty());
            for (const char* pass : {"cold", "warm"}) {
                SCOPED_TRACE(pass);
                std::vector<ShapedGlyph> kept;
                words.Shape(engine.Buffer(), *face, kSize, text, begin, end, shaping, kept);
                EXPECT_EQ(Describe(kept), Describe(whole));
            }
        }
    });
}

// The words are kept apart by everything their glyphs depend on: the same text in another face,
// at another size, in the other direction or in another script is shaped anew, not taken from
// what was kept first.
TEST(ShapedWords, TellFontsSizesDirectionsAndScriptsApart)
{
    OnFreshThread([] {
        TextEngine& engine = TextEngine::ForThisThread();
        FontFace* sans = FaceOf(engine, "DejaVu Sans", "DejaVuSans.ttf");
        FontFace* serif = FaceOf(engine, "DejaVu Serif", "DejaVuSerif.ttf");
        ASSERT_NE(sans, nullptr);
        ASSERT_NE(serif, nullptr);
        const std::string latin = "Wave To AV";
        // مرحبا: joined in the Arabic script, unjoined as common text.
        const std::string arabic = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7";
        struct Use {
            const char* name;
            FontFace* face;
            unsigned size;
            const std::string& text;
            hb_direction_t direction;
            hb_script_t script;
        };
        const Use uses[] = {
            {"sans 48", sans, 48, latin, HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
            {"serif 48", serif, 48, latin, HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
            {"sans 13", sans, 13, latin, HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
            {"serif 200", serif, 200, latin, HB_DIRECTION_LTR, HB_SCRIPT_LATIN},
            {"sans 48 right to left", sans, 48, latin, HB_DIRECTION_RTL, HB_SCRIPT_LATIN},
            {"Arabic", sans, 48, arabic, HB_DIRECTION_RTL, HB_SCRIPT_ARABIC},
            {"Arabic as common text", sans, 48, arabic, HB_DIRECTION_RTL, HB_SCRIPT_COMMON},
        };
        ShapedWords words;
        for (const char* pass : {"cold", "warm"}) {
            for (const Use& use : uses) {
                SCOPED_TRACE(std::string(pass) + ": " + use.name);
                const RunShaping shaping = Shaping(use.direction, use.script);
                const std::vector<ShapedGlyph> whole =
                    ShapeWhole(*use.face, use.size, use.text, 0, use.text.size(), shaping);
                std::vector<ShapedGlyph> kept;
                words.Shape(engine.Buffer(), *use.face, use.size, use.text, 0, use.text.size(),
                            shaping, kept);
                EXPECT_EQ(Describe(kept), Describe(whole));
            }
        }
    });
}

// The point of keeping words: a title whose time code changes reshapes the time code alone, and
// one whose first word changes reuses the words after it.
TEST(ShapedWords, ReshapeOnlyTheWordThatChanged)
{
    OnFreshThread([] {
        TextEngine& engine = TextEngine::ForThisThread();
        FontFace* face = FaceOf(engine, "DejaVu Sans", "DejaVuSans.ttf");
        ASSERT_NE(face, nullptr);
        const RunShaping shaping = Shaping(HB_DIRECTION_LTR, HB_SCRIPT_LATIN);
        ShapedWords words;
        struct Step {
            const char* title;
            size_t kept; // words kept after it
        };
        // Pieces: "Hello, ", "World! ", "01:", "23:", "45:", "06".
        const Step steps[] = {
            {"Hello, World! 01:23:45:06", 6}, // every piece new
            {"Hello, World! 01:23:45:07", 7}, // the frame
            {"Hello, World! 01:23:45:07", 7}, // nothing
            {"Hello, World! 01:23:46:07", 8}, // the second
            {"Hello, World! 01:23:46:06", 8}, // nothing: both kept
            {"Hello, World! 01:23:45:06", 8}, // nothing
            {"Hi, World! 01:23:45:06", 9},    // the first word
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.title);
            const std::string text = step.title;
            const std::vector<ShapedGlyph> whole =
                ShapeWhole(*face, kSize, text, 0, text.size(), shaping);
            std::vector<ShapedGlyph> kept;
            words.Shape(engine.Buffer(), *face, kSize, text, 0, text.size(), shaping, kept);
            EXPECT_EQ(Describe(kept), Describe(whole));
            EXPECT_EQ(words.Count(), step.kept);
        }
        EXPECT_EQ(words.RunsKeptWhole(), 0u);
    });
}

// A run whose join HarfBuzz marks unsafe (Arabic letters across a blank) is kept whole: drawn
// again, nothing is shaped anew.
TEST(ShapedWords, KeepRunsWithUnsafeJoinsWhole)
{
    OnFreshThread([] {
        TextEngine& engine = TextEngine::ForThisThread();
        FontFace* face = FaceOf(engine, "DejaVu Sans", "DejaVuSans.ttf");
        ASSERT_NE(face, nullptr);
        const RunShaping shaping = Shaping(HB_DIRECTION_RTL, HB_SCRIPT_ARABIC);
        // مرحبا بالعالم
        const std::string text = "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 "
                                 "\xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85";
        const std::vector<ShapedGlyph> whole =
            ShapeWhole(*face, kSize, text, 0, text.size(), shaping);
        ShapedWords words;
        size_t kept = 0;
        for (const char* pass : {"cold", "warm"}) {
            SCOPED_TRACE(pass);
            std::vector<ShapedGlyph> glyphs;
            words.Shape(engine.Buffer(), *face, kSize, text, 0, text.size(), shaping, glyphs);
            EXPECT_EQ(Describe(glyphs), Describe(whole));
            kept = kept == 0 ? words.Count() : kept;
            EXPECT_EQ(words.Count(), kept);
        }
        EXPECT_EQ(words.RunsKeptWhole(), 2u);
    });
}

// Kept words are told apart by their face's number, which the engine never gives twice: a face
// opened after others were let go is shaped anew, not from the words of one that went.
TEST(ShapedWords, AreNotTakenForAFaceOpenedAfterOthersWent)
{
    OnFreshThread([] {
        TextEngine& engine = TextEngine::ForThisThread();
        FallbackFonts& sansFonts = engine.FontsFor(engine.LineFace("DejaVu Sans", false, false));
        FallbackFonts& serifFonts = engine.FontsFor(engine.LineFace("DejaVu Serif", false, false));
        ASSERT_FALSE(sansFonts.list.Fonts().empty());
        ASSERT_FALSE(serifFonts.list.Fonts().empty());
        const FontCandidate sansFont = sansFonts.list.Fonts()[0];
        const FontCandidate serifFont = serifFonts.list.Fonts()[0];
        const std::string text = "Wave To AV";
        const RunShaping shaping = Shaping(HB_DIRECTION_LTR, HB_SCRIPT_LATIN);
        FontFace* sans = engine.FaceOf(sansFont);
        ASSERT_NE(sans, nullptr);
        const uint64_t sansNumber = sans->Number();
        std::vector<ShapedGlyph> glyphs;
        engine.Words().Shape(engine.Buffer(), *sans, kSize, text, 0, text.size(), shaping, glyphs);
        // More faces than the engine keeps (files that cannot be read count as faces too), so
        // that the first goes.
        for (size_t i = 0; i <= kMaxKeptFaces; ++i)
            engine.FaceOf(FontCandidate{"/nonexistent/face-" + std::to_string(i) + ".ttf", 0});
        engine.KeepCachesBounded();
        FontFace* serif = engine.FaceOf(serifFont);
        ASSERT_NE(serif, nullptr);
        EXPECT_NE(serif->Number(), sansNumber);
        glyphs.clear();
        engine.Words().Shape(engine.Buffer(), *serif, kSize, text, 0, text.size(), shaping, glyphs);
        EXPECT_EQ(Describe(glyphs),
                  Describe(ShapeWhole(*serif, kSize, text, 0, text.size(), shaping)));
    });
}

namespace {

using marquill_test::HeapInUse;
constexpr bool kSanitized = marquill_test::kSanitizedHeap;

// A title of two words that no other title of the series has.
std::string DistinctTitle(int i)
{
    return "Take " + std::to_string(i) + " of " + std::to_string(i * 7919 % 100003) + "AV";
}

} // namespace

// Kept words are let go, oldest first, down to the budget, and what the kept ones cost the heap
// is no more than they are counted at; a word let go and asked for again is shaped the same.
TEST(ShapedWords, StayWithinTheirBudgetOverManyDistinctWords)
{
    OnFreshThread([] {
        TextEngine& engine = TextEngine::ForThisThread();
        FontFace* face = FaceOf(engine, "DejaVu Sans", "DejaVuSans.ttf");
        ASSERT_NE(face, nullptr);
        const RunShaping shaping = Shaping(HB_DIRECTION_LTR, HB_SCRIPT_LATIN);
        const std::string firstTitle = DistinctTitle(0);
        const std::vector<ShapedGlyph> first =
            ShapeWhole(*face, kSize, firstTitle, 0, firstTitle.size(), shaping);
        std::vector<ShapedGlyph> glyphs;
        glyphs.reserve(1024);
        // The engine's buffer grown to what a title needs before the heap is first read.
        ShapedWords().Shape(engine.Buffer(), *face, kSize, firstTitle, 0, firstTitle.size(),
                            shaping, glyphs);
        malloc_trim(0);
        const uint64_t base = HeapInUse();
        uint64_t highest = 0;
        {
            ShapedWords words;
            constexpr int kTitles = 40000;
            for (int i = 0; i < kTitles; ++i) {
                const std::string title = DistinctTitle(i);
                glyphs.clear();
                words.Shape(engine.Buffer(), *face, kSize, title, 0, title.size(), shaping, glyphs);
                words.KeepWithinBudget();
                ASSERT_LE(words.Bytes(), kShapedWordsBudget) << i;
                if (i % 1000 == 999) {
                    const uint64_t used = HeapInUse() - std::min(HeapInUse(), base);
                    highest = std::max(highest, used);
                    if (!kSanitized) {
                        // The words' own blocks; the titles' strings come and go around them.
                        EXPECT_LE(used, words.Bytes() + 4096) << i;
                    }
                }
            }
            // Four words a title, the first ("Take ") shared: far more than the budget holds.
            EXPECT_LT(words.Count(), size_t{3} * kTitles);
            EXPECT_GT(words.Bytes(), kShapedWordsBudget / 2);
            glyphs.clear();
            words.Shape(engine.Buffer(), *face, kSize, firstTitle, 0, firstTitle.size(), shaping,
                        glyphs);
            EXPECT_EQ(Describe(glyphs), Describe(first));
        }
        ::testing::Test::RecordProperty("most_heap_bytes", std::to_string(highest));
    });
}

namespace {

bool IsRealScript(hb_script_t script)
{
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED &&
           script != HB_SCRIPT_UNKNOWN;
}

// The script of the characters of `text` as HarfBuzz reads them.
std::vector<hb_script_t> ScriptsOf(std::string_view text)
{
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, -1);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    std::vector<hb_script_t> scripts;
    for (unsigned i = 0; i < count; ++i)
        scripts.push_back(hb_unicode_script(hb_unicode_funcs_get_default(), infos[i].codepoint));
    hb_buffer_destroy(buffer);
    return scripts;
}

// The script of the run at bytes [begin, end) of `text` (without brackets): that of its first
// letter of a real script, else of the nearest such letter before it, else after it.
hb_script_t RunScript(std::string_view text, size_t begin, size_t end)
{
    const std::vector<hb_script_t> scripts = ScriptsOf(text);
    std::vector<size_t> offsets;
    for (size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0u) != 0x80u)
            offsets.push_back(at);
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] >= begin && offsets[i] < end && IsRealScript(scripts[i]))
            return scripts[i];
    }
    for (size_t i = offsets.size(); i-- > 0;) {
        if (offsets[i] < begin && IsRealScript(scripts[i]))
            return scripts[i];
    }
    for (size_t i = 0; i < offsets.size(); ++i) {
        if (offsets[i] >= end && IsRealScript(scripts[i]))
            return scripts[i];
    }
    return HB_SCRIPT_COMMON;
}

} // namespace

// Through the whole layout: each run of a text, drawn from kept words the first time and again,
// has the glyphs of shaping that run whole; tabs and boxes stay as they are.
TEST(ShapedWords, GiveTheLayoutTheGlyphsOfWholeRuns)
{
    const char* const texts[] = {
        "Hello, World! 01:23:45:06",
        "AV A\tVA To  Wa",
        // abc שלום עולם def
        "abc \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d \xd7\xa2\xd7\x95\xd7\x9c\xd7\x9d def",
        // مرحبا بالعالم 12 34 world
        "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84"
        "\xd9\x85 12 34 world",
        // Devanagari from the fallback list between Latin words.
        "Say \xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 "
        "\xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\xa8\xe0\xa4\xbf\xe0\xa4\xaf\xe0\xa4\xbe now",
        // Boxes for characters no font has (U+0378, U+E000) between words.
        "AV \xcd\xb8 A \xee\x80\x80V fi",
    };
    OnFreshThread([&] {
        TextEngine& engine = TextEngine::ForThisThread();
        FallbackFonts& fonts = engine.FontsFor(engine.LineFace("DejaVu Sans", false, false));
        for (const char* row : texts) {
            SCOPED_TRACE(row);
            const std::string text = row;
            const ShapedText cold = ShapeText(engine, text, fonts, kSize);
            const ShapedText warm = ShapeText(engine, text, fonts, kSize);
            ASSERT_EQ(cold.runs.size(), warm.runs.size());
            for (size_t r = 0; r < cold.runs.size(); ++r) {
                const GlyphRun& run = cold.runs[r];
                SCOPED_TRACE("run " + std::to_string(r));
                EXPECT_EQ(Describe(warm.runs[r].glyphs), Describe(run.glyphs));
                FontFace* face = cold.fonts[static_cast<size_t>(run.font)].face;
                if (run.glyphs.empty() || run.glyphs[0].tab || run.glyphs[0].hexBox != 0 ||
                    face == nullptr)
                    continue;
                const RunShaping shaping =
                    Shaping(run.level % 2 != 0 ? HB_DIRECTION_RTL : HB_DIRECTION_LTR,
                            RunScript(text, run.begin, run.end));
                const std::vector<ShapedGlyph> whole =
                    ShapeWhole(*face, kSize, text, run.begin, run.end, shaping);
                EXPECT_EQ(Describe(run.glyphs), Describe(whole));
            }
        }
        engine.KeepCachesBounded();
        EXPECT_LE(engine.CachedBytesForTesting(), kTextCacheBound);
    });
}

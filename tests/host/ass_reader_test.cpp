// The ASS/SSA reader: colours and times as scripts write them, styles by their Format line (V4+
// and SSA's V4), each event's text with its override tags turned into runs, places and looks,
// what is not drawn reported once, and the lines that do not read reported and skipped.

#include "subtitles/ass_reader.h"
#include "subtitles/text_lines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace marquill_host;

// Gathers everything ReadAss hands out while it reads a script, each list in the order it was
// handed over, so that a test can check cues and problems once the reading is done.
struct AssFile {
    std::vector<AssCue> cues;
    std::vector<SubtitleProblem> problems;
};

// Runs the reader over a whole script held in memory. The two lambdas append to `file` by
// reference, so cues and problems land in separate lists, and only the line numbers they carry
// relate one to the other.
AssFile ReadWholeAss(std::string_view content)
{
    AssFile file;
    LineCursor lines(content);
    ReadAss(lines, {[&](AssCue&& cue) { file.cues.push_back(std::move(cue)); },
                    [&](SubtitleProblem&& problem) { file.problems.push_back(problem); }});
    return file;
}

// Joins the problems into text, one "line: what" to a row. The tests stream it into their
// assertions, so a wrong number of cues is shown together with what the reader reported about the
// script.
std::string Problems(const AssFile& file)
{
    std::string all;
    for (const SubtitleProblem& problem : file.problems)
        all += std::to_string(problem.line) + ": " + problem.what + "\n";
    return all;
}

TEST(ReadAssColour, ReadsBlueFirstAndTurnsTransparencyIntoOpacity)
{
    // The hex digits run alpha, blue, green, red, and the script's alpha counts transparency, so
    // opacity is 255 minus it: &H8000FF00 has alpha 0x80, which gives 255 - 128 = 127, and
    // &HFF102030 gives 0. Six digits leave the alpha at 0, so the colour is opaque. A decimal
    // number is the same value in another base: 255 is 0x0000FF, red. Blanks around the value are
    // ignored, but a prefix without digits is no colour.
    const struct {
        const char* text;
        std::optional<Colour> colour;
    } cases[] = {
        {"&H00FFFFFF", Colour{255, 255, 255, 255}},
        {"&H000000FF", Colour{255, 0, 0, 255}},
        {"&H00FF0000", Colour{0, 0, 255, 255}},
        {"&H8000FF00", Colour{0, 255, 0, 127}},
        {"&HFF102030", Colour{0x30, 0x20, 0x10, 0}},
        {"&H0000FF&", Colour{255, 0, 0, 255}}, // an override's form, no alpha
        {"&h123456&", Colour{0x56, 0x34, 0x12, 255}},
        {"H0000FF", Colour{255, 0, 0, 255}},
        {"255", Colour{255, 0, 0, 255}}, // SSA's decimal
        {"16777215", Colour{255, 255, 255, 255}},
        {"-16777216", Colour{0, 0, 0, 0}}, // 0xFF000000 as a signed decimal
        {" &H00000080 ", Colour{128, 0, 0, 255}},
        {"", std::nullopt},
        {"&H", std::nullopt},
        {"red", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ReadAssColour(test.text), test.colour);
    }
}

TEST(ReadAssTime, ReadsHoursMinutesSecondsAndHundredths)
{
    // The digits after the point are a decimal fraction of a second, one to three of them: ".5" is
    // 500 ms, ".50" would be the same and ".123" is 123 ms, while none or four do not read. So
    // 1:02:03.04 is 3600000 + 120000 + 3000 + 40 = 3723040. Minutes and seconds must stay below
    // 60, hours may have two digits, and neither the hours nor the fraction may be left out.
    const struct {
        const char* text;
        std::optional<uint32_t> milliseconds;
    } cases[] = {
        {"0:00:01.50", 1500},         {"1:02:03.04", 3723040},      {"10:00:00.00", 36000000},
        {"0:00:00.5", 500},           {"0:00:00.123", 123},         {" 0:00:02.00", 2000},
        {"0:60:00.00", std::nullopt}, {"0:00:60.00", std::nullopt}, {"00:01.00", std::nullopt},
        {"0:00:01", std::nullopt},    {"0:00:01.", std::nullopt},   {"0:00:01.1234", std::nullopt},
        {"a:00:00.00", std::nullopt}, {"0:00:01,50", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ReadAssTime(test.text), test.milliseconds);
    }
}

// A V4+ script of 640 x 360 with a Default style (DejaVu Sans 36, white, a black outline of
// 3 and a translucent shadow of 2, bottom centre, margins 10/30/18), an Alt style (DejaVu
// Serif 18, yellow, bold, top left) and a Boxed one (Default's font in a blue box padded by 5),
// then `events` after the Events Format line.
std::string Script(const std::string& events)
{
    return "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 360\n\n"
           "[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
           "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
           "Style: Default,DejaVu Sans,36,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,"
           "100,100,0,0,1,3,2,2,10,30,18,1\n"
           "Style: Alt,DejaVu Serif,18,&H0000FFFF,&H000000FF,&H00000000,&H00000000,-1,0,0,0,"
           "100,100,0,0,1,1,0,7,0,0,0,1\n"
           "Style: Boxed,DejaVu Sans,36,&H00FFFFFF,&H000000FF,&H00FF0000,&H80000000,0,0,0,0,"
           "100,100,0,0,3,5,0,2,10,30,18,1\n\n"
           "[Events]\n"
           "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" +
           events;
}

// The line of the first event of Script.
constexpr size_t kEventLine = 14;

// The Default style of Script as a run should carry it. The colour is written alpha first, then
// red, green, blue, and the size is scaled from the script's 360 rows to 288: 36 becomes 28.8.
TextStyle DefaultStyle()
{
    TextStyle style;
    style.color = "#FFFFFFFF";
    style.face = "DejaVu Sans";
    style.size = 36 * 288.0 / 360;
    return style;
}

// The Alt style of Script: Bold -1 means bold, &H0000FFFF is yellow once its blue-first order is
// turned round, and 18 of 360 rows becomes 14.4 of 288.
TextStyle AltStyle()
{
    TextStyle style;
    style.bold = true;
    style.color = "#FFFFFF00";
    style.face = "DejaVu Serif";
    style.size = 18 * 288.0 / 360;
    return style;
}

// Gives Default's style with `change` applied to a copy, so that each case names just the
// properties its override tags should alter, and a tag that touches another one fails the
// comparison.
template <typename Change>
TextStyle Changed(Change change)
{
    TextStyle style = DefaultStyle();
    change(style);
    return style;
}

// The expected result for text that stays on one line in one style: a single line holding a single
// run. Text that changes style or breaks is spelled out as runs and lines in the table instead.
std::vector<StyledLine> OneRun(const std::string& text, const TextStyle& style = DefaultStyle())
{
    return {StyledLine{{{text, style}}}};
}

TEST(ReadAss, TurnsAnEventsTextAndOverridesIntoStyledLines)
{
    // Shared by several cases: \b1 and the weight \b700 both come out as plain bold, and \b1 after
    // a \r to an unknown style gives bold Default, since such a \r goes back to the event's own
    // style.
    const TextStyle bold = Changed([](TextStyle& s) { s.bold = true; });
    // Sizes in tags are in script rows and scaled afterwards: \fs+9 adds to the style's 36, and 45
    // of 360 rows is 36 of 288. \alpha&H40& leaves 255 - 64 = 191, the BF in front of the colour.
    // \N breaks the line, but an empty line between two breaks is dropped; \n is a blank here, and
    // runs of blanks shrink to one and are trimmed at the ends. A brace that is never closed is
    // ordinary text, and drawing commands after \p1 or \p2 vanish up to \p0 or the end of the
    // event.
    const struct {
        const char* text;
        std::vector<StyledLine> lines;
    } cases[] = {
        {"Hello", OneRun("Hello")},
        {"Text, with, its commas", OneRun("Text, with, its commas")},
        {"{\\1c&H0000FF&}red", OneRun("red", Changed([](TextStyle& s) { s.color = "#FFFF0000"; }))},
        {"{\\c&H00FF00&\\alpha&H40&}green",
         OneRun("green", Changed([](TextStyle& s) { s.color = "#BF00FF00"; }))},
        {"{\\1a&HFF&}clear", OneRun("clear", Changed([](TextStyle& s) { s.color = "#00FFFFFF"; }))},
        {"{\\b1}bold{\\b0} plain", {StyledLine{{{"bold", bold}, {" plain", DefaultStyle()}}}}},
        {"{\\b700}heavy", OneRun("heavy", bold)},
        {"{\\i1\\u1\\s1}all",
         OneRun("all", Changed([](TextStyle& s) { s.italic = s.underline = s.strike = true; }))},
        {"{\\fs72}big", OneRun("big", Changed([](TextStyle& s) { s.size = 72 * 288.0 / 360; }))},
        {"{\\fs+9}bigger",
         OneRun("bigger", Changed([](TextStyle& s) { s.size = 45 * 288.0 / 360; }))},
        {"{\\fnDejaVu Serif}serif",
         OneRun("serif", Changed([](TextStyle& s) { s.face = "DejaVu Serif"; }))},
        {"{\\b1\\fs72}x{\\r}y",
         {StyledLine{{{"x", Changed([](TextStyle& s) {
                           // \b1 and \fs72 in one block both hold for the "x"; the \r before "y"
                           // then drops them together, so the second run is Default again.
                           s.bold = true;
                           s.size = 72 * 288.0 / 360;
                       })},
                      {"y", DefaultStyle()}}}}},
        {"{\\rAlt}alt", OneRun("alt", AltStyle())},
        {"{\\rNoSuchStyle\\b1}x", OneRun("x", bold)},
        {"one\\Ntwo",
         {StyledLine{{{"one", DefaultStyle()}}}, StyledLine{{{"two", DefaultStyle()}}}}},
        {"soft\\nbreak", OneRun("soft break")},
        {"hard\\hspace", OneRun("hard\u00A0space")},
        {"  blanks   in  a row  ", OneRun("blanks in a row")},
        {"a\\N\\Nb", {StyledLine{{{"a", DefaultStyle()}}}, StyledLine{{{"b", DefaultStyle()}}}}},
        {"{a comment}seen", OneRun("seen")},
        {"{unclosed text", OneRun("{unclosed text")},
        {"back\\slash", OneRun("back\\slash")},
        // A tag inside \t's parentheses is animated, not set: the colour stays.
        {"{\\t(0,500,\\1c&H0000FF&)}still white", OneRun("still white")},
        {"{\\move(0,0,10,10)\\fad(100,100)\\k20}moved", OneRun("moved")},
        {"{\\p1}m 0 0 l 100 0 100 100{\\p0}after", OneRun("after")},
        {"before{\\p2}m 0 0 l 1 1", OneRun("before")},
    };
    // Each text is the last field of one Dialogue line, so its commas belong to it. Besides the
    // runs, every case checks that the times and the line number come through untouched by the
    // text.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        const AssFile file = ReadWholeAss(Script(
            std::string("Dialogue: 0,0:00:01.00,0:00:02.50,Default,,0,0,0,,") + test.text + "\n"));
        // It must stop the case when the count is wrong, since the checks after it index the first
        // cue.
        ASSERT_EQ(file.cues.size(), 1u) << Problems(file);
        EXPECT_EQ(file.cues[0].lines, test.lines);
        EXPECT_EQ(file.cues[0].start, 1000u);
        EXPECT_EQ(file.cues[0].end, 2500u);
        EXPECT_EQ(file.cues[0].line, kEventLine);
    }
}

TEST(ReadAss, GivesAnEventItsPlaceMarginsAndLook)
{
    // Default's look as the reader should give it: widths as fractions of the script's 360 rows,
    // so they hold at any output size. The outline is 3 / 360 in opaque black, and the shadow is 2
    // / 360 with its transparency 0x80 turned into opacity 127.
    AssLook plain;
    plain.outline = 3 / 360.0;
    plain.outlineColour = {0, 0, 0, 255};
    plain.shadow = 2 / 360.0;
    plain.shadowColour = {0, 0, 0, 127};
    // Copies `plain` and alters the copy, so a case lists only where its look departs from
    // Default's.
    const auto with = [&](auto change) {
        AssLook look = plain;
        change(look);
        return look;
    };
    // Alignments come out in the keypad order, 2 bottom centre and 8 top centre. The older \a adds
    // 4 for the top and 8 for the middle to 1, 2 or 3: \a7 is 4 + 3, top right, 9, and \a10 is 8 +
    // 2, the middle, 5. The first \an or \pos in an event wins, and \an0, out of range, leaves the
    // style's alignment. Margins and positions are fractions of the script's size, across by 640
    // and down by 360, so \pos(320,90) is 0.5 and 0.25.
    const struct {
        const char* event;
        int alignment;
        std::optional<std::pair<double, double>> position;
        double marginLeft, marginRight, marginVertical;
        AssLook look;
    } cases[] = {
        {"Default,,0,0,0,,x", 2, {}, 10 / 640.0, 30 / 640.0, 18 / 360.0, plain},
        {"Default,,0,0,0,,{\\an8}x", 8, {}, 10 / 640.0, 30 / 640.0, 18 / 360.0, plain},
        {"Default,,0,0,0,,{\\an8}{\\an1}x", 8, {}, 10 / 640.0, 30 / 640.0, 18 / 360.0, plain},
        {"Default,,0,0,0,,{\\a7}x", 9, {}, 10 / 640.0, 30 / 640.0, 18 / 360.0, plain},
        {"Default,,0,0,0,,{\\a10}x", 5, {}, 10 / 640.0, 30 / 640.0, 18 / 360.0, plain},
        {"Default,,0,0,0,,{\\an0}x", 2, {}, 10 / 640.0, 30 / 640.0, 18 / 360.0, plain},
        {"Alt,,0,0,0,,x", 7, {}, 0, 0, 0, with([](AssLook& l) {
             // Alt differs from Default in its thinner outline, its missing shadow and an opaque
             // BackColour; the shadow's colour is still read although its width is 0. The outline
             // is black in both styles.
             l.outline = 1 / 360.0;
             l.shadow = 0;
             l.shadowColour = {0, 0, 0, 255};
         })},
        // The event's margins where they are not 0.
        {"Default,,0064,0,0036,,x", 2, {}, 64 / 640.0, 30 / 640.0, 36 / 360.0, plain},
        {"Default,,0,0,0,,{\\pos(320,90)}x", 2, std::pair{0.5, 0.25}, 10 / 640.0, 30 / 640.0,
         18 / 360.0, plain},
        {"Default,,0,0,0,,{\\pos(10,20)\\pos(30,40)}x", 2, std::pair{10 / 640.0, 20 / 360.0},
         10 / 640.0, 30 / 640.0, 18 / 360.0, plain},
        {"Default,,0,0,0,,{\\bord6\\shad0\\3c&H0000FF&\\4a&H00&}x",
         2,
         {},
         10 / 640.0,
         30 / 640.0,
         18 / 360.0,
         with([](AssLook& l) {
             // \3c sets the outline's colour and leaves its opacity alone, and \4a sets just the
             // opacity of the shadow's colour. The \bord value is in script rows, hence 6 / 360.
             // In the case after this one, \alpha&H80& reaches outline and shadow alike, but
             // Default's shadow already has opacity 127, so only the outline shows a change.
             l.outline = 6 / 360.0;
             l.shadow = 0;
             l.outlineColour = {255, 0, 0, 255};
             l.shadowColour = {0, 0, 0, 255};
         })},
        {"Default,,0,0,0,,{\\alpha&H80&}x",
         2,
         {},
         10 / 640.0,
         30 / 640.0,
         18 / 360.0,
         with([](AssLook& l) { l.outlineColour.alpha = 127; })},
        // The look is the one the text starts in; a change after it is not drawn.
        {"Default,,0,0,0,,x{\\3c&H0000FF&\\bord9}y",
         2,
         {},
         10 / 640.0,
         30 / 640.0,
         18 / 360.0,
         plain},
        {"Default,,0,0,0,,{\\bord9}{\\r}x", 2, {}, 10 / 640.0, 30 / 640.0, 18 / 360.0, plain},
        // \r to a style gives its look too, its border style among it.
        {"Default,,0,0,0,,{\\rBoxed}x",
         2,
         {},
         10 / 640.0,
         30 / 640.0,
         18 / 360.0,
         with([](AssLook& l) {
             // BorderStyle 3 makes the outline a box, with the Outline value as its padding.
             // &H00FF0000 is blue, and the shadow's colour is not listed because Boxed has the
             // same BackColour as Default.
             l.box = true;
             l.outline = 5 / 360.0;
             l.outlineColour = {0, 0, 255, 255};
             l.shadow = 0;
         })},
    };
    // The event text starts at the Style field, after fixed times, so one case can choose style,
    // margins, Effect and Text together.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.event);
        const AssFile file = ReadWholeAss(
            Script(std::string("Dialogue: 0,0:00:00.00,0:00:01.00,") + test.event + "\n"));
        ASSERT_EQ(file.cues.size(), 1u) << Problems(file);
        const AssCue& cue = file.cues[0];
        EXPECT_EQ(cue.alignment, test.alignment);
        // Position and look are compared exactly, not within a tolerance as the margins are, so
        // the table writes them as the quotients the reader computes rather than as rounded
        // decimals.
        EXPECT_EQ(cue.position, test.position);
        EXPECT_DOUBLE_EQ(cue.marginLeft, test.marginLeft);
        EXPECT_DOUBLE_EQ(cue.marginRight, test.marginRight);
        EXPECT_DOUBLE_EQ(cue.marginVertical, test.marginVertical);
        EXPECT_EQ(cue.look, test.look);
    }
}

// The script also starts with a UTF-8 byte order mark and ends its lines with CR LF. Neither may
// stick to a section name or a value: the file must read without a single problem, and a header
// that is not recognised would leave text before the first section.
TEST(ReadAss, ReadsSsaStylesAndFieldsByTheirFormatLine)
{
    // SSA's V4 styles: decimal colours, TertiaryColour the outline, the older alignment
    // (6 top centre); the Format lines in an order of their own, the events' Text last.
    const AssFile file = ReadWholeAss(
        "\xEF\xBB\xBF[Script Info]\r\nScriptType: v4.00\r\nPlayResY: 576\r\n\r\n"
        "[V4 Styles]\r\n"
        "Format: Fontsize, Name, Alignment, TertiaryColour, PrimaryColour, Fontname, BorderStyle, "
        "Outline, Shadow, BackColour, Bold, Italic, MarginL, MarginR, MarginV, AlphaLevel, "
        "Encoding, SecondaryColour\r\n"
        "Style: 48,Sign,6,255,65280,DejaVu Sans Mono,3,4,0,0,0,1,8,8,20,0,0,0\r\n\r\n"
        "[Events]\r\n"
        "Format: Marked, Style, Start, End, Name, MarginL, MarginR, MarginV, Effect, Text\r\n"
        "Dialogue: Marked=0,Sign,0:00:00.00,0:00:03.00,,0,0,0,,a, b\r\n");
    ASSERT_EQ(file.cues.size(), 1u) << Problems(file);
    const AssCue& cue = file.cues[0];
    EXPECT_EQ(cue.end, 3000u);
    TextStyle style;
    style.italic = true;
    // PrimaryColour 65280 is 0x00FF00, pure green. It is the fifth field of the Style line, so the
    // value is right only if the fields are matched by the names in Format and not by position in
    // the usual order.
    style.color = "#FF00FF00";
    style.face = "DejaVu Sans Mono";
    style.size = 48 * 288.0 / 576;
    // Text is the last field of the events' Format, so the comma in "a, b" stays in the text
    // instead of starting another field.
    EXPECT_EQ(cue.lines, OneRun("a, b", style));
    // The style's 6 is 4 for the top plus 2 for the centre, which is 8 in the keypad order.
    EXPECT_EQ(cue.alignment, 8);
    // PlayResX follows from PlayResY at 4:3: 768.
    EXPECT_DOUBLE_EQ(cue.marginLeft, 8 / 768.0);
    EXPECT_DOUBLE_EQ(cue.marginVertical, 20 / 576.0);
    EXPECT_TRUE(cue.look.box);
    // TertiaryColour 255 is red in the decimal form; for this kind of style it plays the part that
    // OutlineColour has in V4+.
    EXPECT_EQ(cue.look.outlineColour, (Colour{255, 0, 0, 255}));
    EXPECT_DOUBLE_EQ(cue.look.outline, 4 / 576.0);
    EXPECT_TRUE(file.problems.empty()) << Problems(file);
}

TEST(ReadAss, TakesThePlayResolutionThatRenderersAssumeWhereItIsMissing)
{
    // With neither value the size is 384 x 288. One value gives the other at 4:3, so a height of
    // 720 gives 720 x 4 / 3 = 960 and a width of 1920 gives 1440. The exception is the 5:4 pair
    // 1280 x 1024, where either number implies the other. A value of 0 counts as missing, so a
    // height of 1080 gives a width of 1440.
    const struct {
        const char* info;
        double width;
        double height;
    } cases[] = {
        {"", 384, 288},
        {"PlayResY: 720\n", 960, 720},
        {"PlayResX: 1280\n", 1280, 1024},
        {"PlayResX: 1920\n", 1920, 1440},
        {"PlayResY: 1024\n", 1280, 1024},
        {"PlayResX: 1920\nPlayResY: 1080\n", 1920, 1080},
        {"PlayResX: 0\nPlayResY: 1080\n", 1440, 1080},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.info);
        // The script has no Format line for its events, so the fields are taken in their usual
        // order: the two 100s are MarginL and MarginV. A margin and a \pos of the same 100 must be
        // divided by the same assumed size.
        const AssFile file =
            ReadWholeAss(std::string("[Script Info]\n") + test.info +
                         "[Events]\nDialogue: 0,0:00:00.00,0:00:01.00,Default,,100,0,100,,"
                         "{\\pos(100,100)}x\n");
        ASSERT_EQ(file.cues.size(), 1u) << Problems(file);
        EXPECT_DOUBLE_EQ(file.cues[0].marginLeft, 100 / test.width);
        EXPECT_DOUBLE_EQ(file.cues[0].marginVertical, 100 / test.height);
        EXPECT_EQ(file.cues[0].position, (std::pair{100 / test.width, 100 / test.height}));
        // No style in the file: drawn in the built-in one, Arial 18 of the script's rows.
        ASSERT_FALSE(file.cues[0].lines.empty());
        // 18 script rows are scaled to 288 like any style's size: 18 at a height of 288, but 7.2
        // at a height of 720.
        EXPECT_DOUBLE_EQ(*file.cues[0].lines[0].runs[0].style.size, 18 * 288 / test.height);
    }
}

TEST(ReadAss, ReportsWhatItDoesNotDrawOnceAndTheLinesThatDoNotRead)
{
    // The trailing numbers are the script's own line numbers, which the cues and problems must
    // carry. Some lines check silence: the [Fonts] content on 8 and the Comment on 10 give neither
    // cue nor problem, and the events naming Default raise no complaint although no such style is
    // defined.
    const AssFile file = ReadWholeAss(
        "stray text\n"                                                                         // 1
        "[Script Info]\n"                                                                      // 2
        "; a comment\n"                                                                        // 3
        "WrapStyle: 2\n"                                                                       // 4
        "[V4+ Styles]\n"                                                                       // 5
        "Style: Short,DejaVu Sans\n"                                                           // 6
        "[Fonts]\n"                                                                            // 7
        "fontname: x.ttf\n"                                                                    // 8
        "[Events]\n"                                                                           // 9
        "Comment: 0,0:00:00.00,0:00:05.00,Default,,0,0,0,,not shown\n"                         // 10
        "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\frz30}a\\nb\n"                   // 11
        "Dialogue: 0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\frz9\\blur2}c\n"                 // 12
        "Dialogue: 0,0:00:02.00,0:00:01.00,Default,,0,0,0,,backwards\n"                        // 13
        "Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,{\\p1}m 0 0{\\p0}\n"                // 14
        "Dialogue: 0,0:00:02.00,0:0x:03.00,Default,,0,0,0,,bad time\n"                         // 15
        "Dialogue: 0,0:00:02.00\n"                                                             // 16
        "Dialogue: 0,0:00:03.00,0:00:04.00,Nobody,,0,0,0,Banner;5,{\\zzz}d\n"                  // 17
        "Dialogue: 0,0:00:04.00,0:00:05.00,Default,,0,0,0,Scroll up,{\\yyy\\p1}m 1 1{\\p0}e\n" // 18
        "nonsense\n"                                                                           // 19
        "[V4+ Styles]\n"                                                                       // 20
        "Format: Name, PrimaryColour\n"                                                        // 21
        "Style: Bad,red\n");                                                                   // 22
    ASSERT_EQ(file.cues.size(), 4u) << Problems(file);
    // WrapStyle 2: "\n" breaks the line.
    EXPECT_EQ(file.cues[0].lines.size(), 2u);
    EXPECT_EQ(file.cues[0].line, 11u);
    EXPECT_EQ(file.cues[1].line, 12u);
    EXPECT_EQ(file.cues[2].line, 17u);
    EXPECT_EQ(file.cues[3].line, 18u);
    // The drawing in front of the text must leave no empty line or stray blank behind it, so a
    // single line with "e" remains.
    ASSERT_EQ(file.cues[3].lines.size(), 1u);
    EXPECT_EQ(file.cues[3].lines[0].Text(), "e");
    const std::vector<std::pair<size_t, std::string>> expected = {
        {1, "text before the first [section]; skipped"},
        {6, "a Style line with fewer fields than its Format names; skipped"},
        {11, "\\frz is not drawn; left out, the text shown (reported once)"},
        {12, "\\blur is not drawn; left out, the text shown (reported once)"},
        {13, "the event ends before it starts; skipped"},
        {14, "a drawing (\\p1 ... \\p0) is not drawn; left out whole (reported once)"},
        {15, "a Dialogue time does not read as H:MM:SS.cc; skipped"},
        {16, "a Dialogue line with fewer fields than its Format names; skipped"},
        {17, "no style \"Nobody\"; its events are drawn in \"Default\" (reported once)"},
        {17, "an Effect field (Banner;5) is not drawn; left out, the text shown (reported once)"},
        {17, "an override tag of no known name (\\zzz) is not drawn; left out, the text shown "
             "(reported once)"},
        {19, "not a Format, Dialogue or Comment line; skipped"},
        {22, "a Style's PrimaryColour \"red\" is no colour; the default kept"},
    };
    // The sizes must match before the loop indexes both lists side by side; the printed problems
    // show which entry is extra or absent.
    ASSERT_EQ(file.problems.size(), expected.size()) << Problems(file);
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(file.problems[i].line, expected[i].first);
        EXPECT_EQ(file.problems[i].what, expected[i].second);
    }
}

TEST(ReadAss, CutsALongTextBetweenCharactersAndSaysSo)
{
    std::string text;
    // Each round adds six bytes, "été" and a blank, with two-byte letters, so that a cut by bytes
    // alone could fall inside a character. The blanks are single, which keeps the collapsing of
    // blanks from changing the text before it is compared.
    while (text.size() < 3 * kMaxCueTextBytes)
        text += "\xC3\xA9t\xC3\xA9 ";
    const AssFile file =
        ReadWholeAss(Script("Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,," + text + "\n"));
    ASSERT_EQ(file.cues.size(), 1u);
    EXPECT_TRUE(file.cues[0].cut);
    const std::string drawn = file.cues[0].lines[0].Text();
    // Cut at the first character that starts at or past the bound (a blank before it trimmed).
    EXPECT_GE(drawn.size(), kMaxCueTextBytes - 2);
    // A two-byte letter that starts one byte before the bound is kept whole and ends one byte past
    // it, which is why the text may exceed the bound by 1.
    EXPECT_LE(drawn.size(), kMaxCueTextBytes + 1);
    EXPECT_EQ(drawn, text.substr(0, drawn.size()));
    // In UTF-8 a byte of the form 10xxxxxx continues a character. If the first byte left out were
    // one, the cut would have split a letter and the drawn text would end in half of it.
    EXPECT_NE(static_cast<unsigned char>(text[drawn.size()]) & 0xC0, 0x80) << "a cut character";
    // The cut is one problem at the event's line, and the event is still drawn with what was kept.
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].line, kEventLine);
}

} // namespace

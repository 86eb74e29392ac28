// The SubRip and WebVTT readers: what each takes as a cue, what it reports and skips, and the
// clock times and timing lines they share.

#include "subtitles/cue_style_sheet.h"
#include "subtitles/cue_timing.h"
#include "subtitles/subrip_reader.h"
#include "subtitles/text_lines.h"
#include "subtitles/webvtt_reader.h"

#include "subtitle_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace marquill_host;

// One cue as a reader should give it. Cues are compared field by field in ExpectFile, so a
// mismatch names the field that differs.
struct ExpectedCue {
    // Milliseconds from the start of the file, as ParseClockTime returns them.
    uint32_t start, end;
    // The text as the file has it, with tags, references and blanks untouched and line ends
    // removed. An empty list is a cue without text, which the readers keep.
    std::vector<std::string> lines;
    size_t line; // of the timing line
};

// The cues a reader gave, and the lines its problems were reported on.
void ExpectFile(const SubtitleFile& file, const std::vector<ExpectedCue>& cues,
                const std::vector<size_t>& problemLines)
{
    // The loop below indexes both lists by the expected count, so a wrong count has to end the
    // check here. ASSERT_EQ returns from this helper alone: the test that called it goes on with
    // its next case.
    ASSERT_EQ(file.cues.size(), cues.size());
    for (size_t i = 0; i < cues.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cue " << i);
        EXPECT_EQ(file.cues[i].start, cues[i].start);
        EXPECT_EQ(file.cues[i].end, cues[i].end);
        EXPECT_EQ(file.cues[i].lines, cues[i].lines);
        EXPECT_EQ(file.cues[i].line, cues[i].line);
    }
    // The problems' lines are gathered in the order they were reported, so order and repeats count
    // in the comparison. The texts are kept just to be printed when it fails, since line numbers
    // alone would not say what the reader objected to.
    std::vector<size_t> lines;
    std::string texts;
    for (const SubtitleProblem& problem : file.problems) {
        lines.push_back(problem.line);
        texts += std::to_string(problem.line) + ": " + problem.what + "\n";
    }
    EXPECT_EQ(lines, problemLines) << texts;
}

// A subtitle file's content, and the cues and problem lines a reader must make of it.
struct FileCase {
    // Shown through SCOPED_TRACE when the case fails; it also says which rule the content tries.
    const char* name;
    std::string content;
    std::vector<ExpectedCue> cues;
    // Counted from 1, with one entry per problem: a line that gives two problems is listed twice,
    // as in {5, 5}.
    std::vector<size_t> problemLines;
};

// Each text is read by both clocks, which shows where they differ: SubRip's needs the hours and
// takes a comma or a dot, WebVTT's may go without hours and takes a dot alone.
TEST(ClockTime, ReadsEachFormatsTimesAndRefusesTheRest)
{
    const struct {
        const char* text;
        // No value means that the clock must refuse the text. For 01:02:03.456 both give 3600000 +
        // 120000 + 3000 + 456 = 3723456. The largest time that fits is 1193:02:47,295, which is
        // 4294967295; one millisecond more is refused instead of wrapping round to 0.
        std::optional<uint32_t> subRip, webVtt;
    } cases[] = {
        {"00:00:00,000", 0, std::nullopt},
        {"01:02:03,456", 3723456, std::nullopt},
        {"01:02:03.456", 3723456, 3723456},
        {"02:03.456", std::nullopt, 123456},
        {"123:00:00.000", 442800000, 442800000}, // hours take any number of digits
        {"1:02:03,456", 3723456, std::nullopt},
        {"00:60:00,000", std::nullopt, std::nullopt}, // minutes and seconds stop at 59
        {"00:00:60,000", std::nullopt, std::nullopt},
        {"00:00:01,5", std::nullopt, std::nullopt}, // milliseconds take exactly 3 digits
        {"00:00:01,5000", std::nullopt, std::nullopt},
        {"00:0:01,500", std::nullopt, std::nullopt},
        {"00:00:01:500", std::nullopt, std::nullopt},
        {"-1:00:00,000", std::nullopt, std::nullopt},
        {"00:00:0a,000", std::nullopt, std::nullopt},
        {" 00:00:01,000", std::nullopt, std::nullopt},
        {"1193:02:47,295", 4294967295u, std::nullopt}, // UINT32_MAX milliseconds
        {"1193:02:47,296", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ParseClockTime(test.text, kSubRipClock), test.subRip);
        EXPECT_EQ(ParseClockTime(test.text, kWebVttClock), test.webVtt);
    }
}

// A span must have a length: an end equal to the start is refused as well as one before it, each
// with its own reason. Blanks around the arrow may be missing or many, and what follows the end
// time, such as SubRip's coordinates, does not spoil the line.
TEST(CueTiming, ReadsTheSpanAndSaysWhyALineIsRefused)
{
    const struct {
        const char* line;
        std::optional<uint32_t> start, end;
        // Left empty for the lines that are accepted, where the reason is not looked at.
        const char* why; // part of the reason, for a refused line
    } cases[] = {
        {"00:00:01,000 --> 00:00:02,500", 1000, 2500, ""},
        {"00:00:01,000-->00:00:02,500", 1000, 2500, ""},
        {"00:00:01,000   -->   00:00:02,500  X1:10 X2:20 Y1:5 Y2:9", 1000, 2500, ""},
        {"00:00:01,000 -> 00:00:02,500", std::nullopt, std::nullopt, "expected START --> END"},
        {"00:00:03,000 --> 00:00:02,000", std::nullopt, std::nullopt, "ends before it starts"},
        {"00:00:02,000 --> 00:00:02,000", std::nullopt, std::nullopt, "ends as it starts"},
        {"00:00:01 --> 00:00:02,000", std::nullopt, std::nullopt, "bad start time '00:00:01'"},
        {"00:00:01,000 --> soon", std::nullopt, std::nullopt, "bad end time 'soon'"},
        {"00:00:01,000 -->", std::nullopt, std::nullopt, "bad end time ''"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        std::string why;
        const std::optional<CueTiming> timing = ParseCueTiming(test.line, kSubRipClock, why);
        // Whether the line was accepted is settled first, because the branches below read either
        // the timing or the reason. The reason is printed, so a line refused by mistake says why.
        ASSERT_EQ(timing.has_value(), test.start.has_value()) << why;
        if (timing) {
            EXPECT_EQ(timing->start, *test.start);
            EXPECT_EQ(timing->end, *test.end);
        } else {
            // A part is looked for, not the whole text, so the words around it may change without
            // breaking the test.
            EXPECT_NE(why.find(test.why), std::string::npos) << why;
        }
    }
    std::string why;
    // The same line shape under WebVTT's clock. Both times lack hours, which that clock allows, so
    // the comma is what is wrong, and the reason has to tell the user so.
    EXPECT_FALSE(ParseCueTiming("00:01,000 --> 00:02,000", kWebVttClock, why));
    EXPECT_NE(why.find("this format takes a dot"), std::string::npos) << why;
}

// The reader recovers at cue borders: a malformed block costs that block and one report, and the
// cues after it are still read with their right line numbers.
TEST(ReadSubRip, ReadsCuesAndReportsEachMalformationWithItsLine)
{
    const FileCase cases[] = {
        {"two cues, LF",
         "1\n00:00:01,000 --> 00:00:02,000\nHello\nworld\n\n2\n00:00:03,000 --> "
         "00:00:04,000\nBye\n\n",
         {{1000, 2000, {"Hello", "world"}, 2}, {3000, 4000, {"Bye"}, 7}},
         {}},
        {"CR LF and a byte order mark",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n\r\n",
         {{1000, 2000, {"Hello"}, 2}},
         {}},
        {"lone CR line ends",
         "1\r00:00:01,000 --> 00:00:02,000\rHello\r",
         {{1000, 2000, {"Hello"}, 2}},
         {}},
        {"no blank line or line end at the end",
         "1\n00:00:01,000 --> 00:00:02,000\nHello",
         {{1000, 2000, {"Hello"}, 2}},
         {}},
        {"blank lines before, between and after",
         "\n\n1\n00:00:01,000 --> 00:00:02,000\nA\n\n\n\n",
         {{1000, 2000, {"A"}, 4}},
         {}},
        {"a dot before the milliseconds",
         "1\n00:00:01.250 --> 00:00:02.750\nDot\n",
         {{1250, 2750, {"Dot"}, 2}},
         {}},
        {"tags and coordinates stay as written",
         "1\n00:00:01,000 --> 00:00:02,000 X1:40 X2:600 Y1:20 Y2:50\n<i>Tag</i> & {\\an8}\n",
         {{1000, 2000, {"<i>Tag</i> & {\\an8}"}, 2}},
         {}},
        {"a cue without text",
         "1\n00:00:01,000 --> 00:00:02,000\n\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{1000, 2000, {}, 2}, {3000, 4000, {"B"}, 5}},
         {}},
        {"missing number line: kept, reported",
         "00:00:01,000 --> 00:00:02,000\nNo number\n",
         {{1000, 2000, {"No number"}, 1}},
         {1}},
        {"end before start: skipped",
         "1\n00:00:05,000 --> 00:00:02,000\nBack\n\n2\n00:00:06,000 --> 00:00:07,000\nOK\n",
         {{6000, 7000, {"OK"}, 6}},
         {2}},
        {"bad time: skipped",
         "1\n00:00:01 --> 00:00:02\nShort\n\n2\n00:00:06,000 --> 00:00:07,000\nOK\n",
         {{6000, 7000, {"OK"}, 6}},
         {2}},
        {"number without times",
         "1\n\n2\n00:00:06,000 --> 00:00:07,000\nOK\n",
         {{6000, 7000, {"OK"}, 4}},
         {1}},
        {"number then text, no timing line",
         "1\nJust text\n\n2\n00:00:06,000 --> 00:00:07,000\nOK\n",
         {{6000, 7000, {"OK"}, 5}},
         {2}},
        {"stray text between cues: skipped up to the blank line",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n\nstray\nmore stray\n\n2\n00:00:03,000 --> "
         "00:00:04,000\nB\n",
         {{1000, 2000, {"A"}, 2}, {3000, 4000, {"B"}, 9}},
         {5}},
        {"no blank line between cues: both read, reported",
         "1\n00:00:01,000 --> 00:00:02,000\nA\n2\n00:00:03,000 --> 00:00:04,000\nB\n",
         {{1000, 2000, {"A"}, 2}, {3000, 4000, {"B"}, 5}},
         {4}},
        {"an arrow inside the text is text",
         "1\n00:00:01,000 --> 00:00:02,000\nLondon --> Paris\n-->\n",
         {{1000, 2000, {"London --> Paris", "-->"}, 2}},
         {}},
        {"a digit line inside the text is text",
         "1\n00:00:01,000 --> 00:00:02,000\nThe year\n1984\n",
         {{1000, 2000, {"The year", "1984"}, 2}},
         {}},
        {"overlapping cues are both kept",
         "1\n00:00:01,000 --> 00:00:05,000\nA\n\n2\n00:00:02,000 --> 00:00:03,000\nB\n",
         {{1000, 5000, {"A"}, 2}, {2000, 3000, {"B"}, 6}},
         {}},
        {"empty file", "", {}, {}},
        {"only a byte order mark and blanks", "\xEF\xBB\xBF\n  \n\t\n", {}, {}},
        {"not a subtitle file", "hello\nworld\n", {}, {1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        ExpectFile(ReadWholeSubRip(test.content), test.cues, test.problemLines);
    }
}

TEST(ReadWebVtt, ReadsCuesAndReportsEachMalformationWithItsLine)
{
    const FileCase cases[] = {
        {"cues with and without identifiers, hours optional",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nHello\n\nintro\n00:00:03.000 --> "
         "00:00:04.500\nTwo\nlines\n",
         {{1000, 2000, {"Hello"}, 3}, {3000, 4500, {"Two", "lines"}, 7}},
         {}},
        {"header text, BOM, CR LF",
         "\xEF\xBB\xBFWEBVTT - a title\r\nKind: captions\r\n\r\n00:01.000 --> 00:02.000\r\nA\r\n",
         {{1000, 2000, {"A"}, 4}},
         {}},
        {"settings after the end time are ignored",
         "WEBVTT\n\n00:01.000 --> 00:02.000 align:start position:10%\nA\n",
         {{1000, 2000, {"A"}, 3}},
         {}},
        {"NOTE, STYLE and REGION blocks carry no cue",
         "WEBVTT\n\nNOTE a comment\nover two lines\n\nSTYLE\n::cue { color: red }\n\n"
         "REGION\nid:fred\n\n00:01.000 --> 00:02.000\nA\n",
         {{1000, 2000, {"A"}, 12}},
         {}},
        // As WebVTT's parser reads it: an arrow on a block's second line is a cue's timing line,
        // the first line its identifier, NOTE or not.
        {"an arrow after a NOTE line makes a cue",
         "WEBVTT\n\nNOTE a comment\n00:09.000 --> 00:10.000 is not a cue\n\n00:01.000 --> "
         "00:02.000\nA\n",
         {{9000, 10000, {}, 4}, {1000, 2000, {"A"}, 6}},
         {}},
        {"a bad timing line in a cue's text does not swallow the cues after it",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n00:03.000 --> later\nlost\n00:04.000 --> "
         "00:05.000\nB\n",
         {{1000, 2000, {"A"}, 3}, {4000, 5000, {"B"}, 7}},
         {5, 5}},
        {"a bad timing line skips what follows it up to an arrow",
         "WEBVTT\n\n00:03.000 --> later\n00:04.000 --> 00:05.000\nB\n",
         {{4000, 5000, {"B"}, 4}},
         {3}},
        {"text right after the end time is settings",
         "WEBVTT\n\n00:01.000 --> 00:02.000align:start\nA\n",
         {{1000, 2000, {"A"}, 3}},
         {}},
        {"form feeds are white space around the arrow",
         "WEBVTT\n\n00:01.000\f-->\f00:02.000\fline:0\nA\n",
         {{1000, 2000, {"A"}, 3}},
         {}},
        {"hours of one digit, and a line of blanks is text",
         "WEBVTT\n\n1:00:01.000 --> 1:00:02.000\nA\n  \nB\n",
         {{3601000, 3602000, {"A", "  ", "B"}, 3}},
         {}},
        {"tags and references stay as written",
         "WEBVTT\n\n00:01.000 --> 00:02.000\n<v Bob>Hi &amp; bye</v>\n",
         {{1000, 2000, {"<v Bob>Hi &amp; bye</v>"}, 3}},
         {}},
        {"no blank line after the header",
         "WEBVTT\n00:01.000 --> 00:02.000\nA\n",
         {{1000, 2000, {"A"}, 2}},
         {2}},
        {"a comma before the milliseconds: skipped",
         "WEBVTT\n\n00:01,000 --> 00:02,000\nComma\n\n00:03.000 --> 00:04.000\nOK\n",
         {{3000, 4000, {"OK"}, 6}},
         {3}},
        {"end before start: skipped", "WEBVTT\n\n00:05.000 --> 00:02.000\nBack\n", {}, {3}},
        {"a block that is not a cue: skipped",
         "WEBVTT\n\njust\ntext\n\n00:01.000 --> 00:02.000\nA\n",
         {{1000, 2000, {"A"}, 6}},
         {3}},
        {"no blank line between cues",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nA\n00:03.000 --> 00:04.000\nB\n",
         {{1000, 2000, {"A"}, 3}, {3000, 4000, {"B"}, 5}},
         {5}},
        {"no blank line or line end at the end",
         "WEBVTT\n\n00:01.000 --> 00:02.000\nA",
         {{1000, 2000, {"A"}, 3}},
         {}},
        {"no WEBVTT line", "1\n00:00:01,000 --> 00:00:02,000\nSubRip\n", {}, {1}},
        {"WEBVTT glued to more text", "WEBVTTX\n\n00:01.000 --> 00:02.000\nA\n", {}, {1}},
        {"empty file", "", {}, {1}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The content goes in whole, and the cues and problems come back together, so one call
        // checks both what was read and what was reported.
        ExpectFile(ReadWholeWebVtt(test.content), test.cues, test.problemLines);
    }
}

// A setting counts whole or not at all: "line:5%,top" has a good number, but its unknown alignment
// leaves the line unset too.
TEST(ReadCueSettings, ReadsWhatPlacesACueAndLeavesOutTheRest)
{
    using Side = CueSettings::Side;
    // Blanks, tabs and form feeds all separate settings. A percentage needs a digit on both sides
    // of its dot, so ".5%" and "5.%" are refused while "50.5%" is read.
    const struct {
        const char* settings;
        // A line is given either as a percentage or as a count of lines, and no case sets both
        // fields. "line:10%" fills this one and "line:-2" the next; "line:1.5" fills neither,
        // having a fraction but no percent sign.
        std::optional<double> linePercent;
        std::optional<int64_t> lineNumber;
        Side lineAlign;
        // Kept as the percentage written, 25 for "25%", whereas a region's sizes and anchors are
        // kept as fractions, 0.4 for "40%".
        std::optional<double> position;
        // Optional because an alignment that was not given differs from each of the three that can
        // be, unlike lineAlign and align, which have defaults.
        std::optional<Side> positionAlign;
        std::optional<double> size;
        // "right" and "end" both give kEnd. The default is kCenter, so "align:middle", which is
        // refused, looks the same here as no setting; `any` tells that nothing was read.
        Side align;
        // Whether a setting that places the cue was read. It stays false when every value was
        // refused, so such a cue counts as one without settings.
        bool any;
    } cases[] = {
        {"", {}, {}, Side::kStart, {}, {}, {}, Side::kCenter, false},
        {"align:start", {}, {}, Side::kStart, {}, {}, {}, Side::kStart, true},
        {"align:right line:-2", {}, -2, Side::kStart, {}, {}, {}, Side::kEnd, true},
        {" line:10%,end\fposition:25%,line-left \tsize:50% ",
         10,
         {},
         Side::kEnd,
         25,
         Side::kStart,
         50,
         Side::kCenter,
         true},
        {"line:50.5%,center position:90%,line-right",
         50.5,
         {},
         Side::kCenter,
         90,
         Side::kEnd,
         {},
         Side::kCenter,
         true},
        // Values WebVTT's parser ignores.
        {"line:abc position:101% size:-5% align:middle vertical:rl region:r1 line:5%,top",
         {},
         {},
         Side::kStart,
         {},
         {},
         {},
         Side::kCenter,
         false},
        {"position:.5% size:5.% line:1.5", {}, {}, Side::kStart, {}, {}, {}, Side::kCenter, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.settings);
        const CueSettings read = ReadCueSettings(test.settings);
        EXPECT_EQ(read.linePercent, test.linePercent);
        EXPECT_EQ(read.lineNumber, test.lineNumber);
        EXPECT_EQ(read.lineAlign, test.lineAlign);
        EXPECT_EQ(read.position, test.position);
        EXPECT_EQ(read.positionAlign, test.positionAlign);
        EXPECT_EQ(read.size, test.size);
        EXPECT_EQ(read.align, test.align);
        EXPECT_EQ(read.any, test.any);
    }
}

// Regions are compared as whole structures, so a setting that changes a field it should not touch
// fails the case as well.
TEST(ReadRegionSettings, ReadsEachSettingAndLeavesOneThatDoesNotReadAtItsDefault)
{
    const CueRegion defaults;
    // Makes the expected region from the defaults and the fields a case changes. A field that is
    // not named in the change is thereby expected to keep its default.
    const auto with = [&](auto change) {
        CueRegion region = defaults;
        change(region);
        return region;
    };
    const struct {
        const char* settings;
        CueRegion region;
    } cases[] = {
        {"", defaults},
        {"id:fred\nwidth:40%\nlines:4\nregionanchor:0%,100%\nviewportanchor:10%,90%\nscroll:up\n",
         with([](CueRegion& r) {
             // The region anchor of this case, 0% and 100%, is not listed because those are the
             // defaults; the case below tries other values for it.
             r.id = "fred";
             r.width = 0.4;
             r.lines = 4;
             r.viewportX = 0.1;
             r.viewportY = 0.9;
             r.scrollUp = true;
         })},
        {"id:a width:50% regionanchor:50%,25%", with([](CueRegion& r) {
             r.id = "a";
             r.width = 0.5;
             r.regionX = 0.5;
             r.regionY = 0.25;
         })},
        {"width:101% lines:3a lines:-1 regionanchor:10% viewportanchor:x,y scroll:down id:a-->b "
         "depth:2 width",
         defaults},
        {"lines:0 lines:99999999999", with([](CueRegion& r) { r.lines = UINT32_MAX; })},
    };
    // In the last case the second "lines" replaces the first, and a number too large for the field
    // is held at UINT32_MAX instead of wrapping. In the case before it each setting is refused,
    // among them an id that holds an arrow, and the region stays at its defaults.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.settings);
        EXPECT_EQ(ReadRegionSettings(test.settings), test.region);
    }
}

// Cues name regions by identifier in the file, but hold an index into file.regions once read. The
// indexes are right just if they are taken after the last replacement in the header, since
// replacing a region moves it.
TEST(ReadWebVtt, ReadsTheHeadersRegionsAndTheCuesThatNameThem)
{
    const SubtitleFile file = ReadWholeWebVtt(
        "WEBVTT\n\nREGION\nid:fred width:40%\n\nREGION \nid:bill\nlines:2\n\nREGION\nid:fred\n"
        "width:60%\n\nREGION id:inline\n\n"
        "00:01.000 --> 00:02.000 region:fred\nA\n\n"
        "00:01.000 --> 00:02.000 region:bill line:0\nB\n\n"
        "00:01.000 --> 00:02.000 region:bill size:100%\nC\n\n"
        "00:01.000 --> 00:02.000 region:nobody\nD\n\n"
        "REGION\nid:late\n\n"
        "00:01.000 --> 00:02.000 region:late\nE\n\n"
        "00:01.000 --> 00:02.000 region:fred vertical:rl\nF\n");
    // A region that is unknown, or defined too late, is no problem to report: the cue is kept and
    // goes without a region.
    EXPECT_TRUE(file.problems.empty());
    // The second fred replaces the first; "REGION id:inline" on one line is no region.
    ASSERT_EQ(file.regions.size(), 2u);
    // "bill" comes first although it was defined second, because the second "fred" took the first
    // one out and went to the end.
    EXPECT_EQ(file.regions[0].id, "bill");
    EXPECT_EQ(file.regions[0].lines, 2u);
    EXPECT_EQ(file.regions[1].id, "fred");
    EXPECT_DOUBLE_EQ(file.regions[1].width, 0.6);
    // In the order of the cues A to F. A finds fred at 1 and C finds bill at 0. B loses its region
    // by setting a line and F by being vertical, while the size of 100% in C does no harm. D names
    // a region that is not there, and E one that is defined after the first cue.
    const std::optional<size_t> regions[] = {1, {}, 0, {}, {}, {}};
    ASSERT_EQ(file.cues.size(), std::size(regions));
    for (size_t i = 0; i < file.cues.size(); ++i) {
        // at() throws if a cue has lost its text, where an index would read past the end of the
        // list.
        SCOPED_TRACE(file.cues[i].lines.at(0));
        EXPECT_EQ(file.cues[i].settings.region, regions[i]);
        // B has no region but counts as placed by its line of 0. F has neither: its vertical
        // setting takes the region away and does not count for `any`, though it is kept, as
        // checked after the loop.
        EXPECT_EQ(file.cues[i].settings.any, regions[i].has_value() || i == 1);
    }
    EXPECT_TRUE(file.cues[5].settings.vertical);
}

TEST(ReadWebVtt, KeepsAtMostTheBoundOfRegionsAndReportsTheRestOnce)
{
    // Beyond the bound, new identifiers are left out while known ones are still replaced; the
    // replaced region goes last, as a region defined again does.
    std::string text = "WEBVTT\n\n";
    // Forty regions too many, so that a report for each one left out would show as 40 problems
    // instead of one.
    const size_t defined = kMaxRegions + 40;
    for (size_t i = 0; i < defined; ++i)
        text += "REGION\nid:r" + std::to_string(i) + "\nlines:1\n\n";
    // Defined when the list is already full. Its identifier is known, so it replaces the first r0
    // instead of being left out, and its 7 lines tell the two apart.
    text += "REGION\nid:r0\nlines:7\n\n";
    // The regions at the edges: the one replaced, the one that becomes first, the last one that
    // fits and the first one left out.
    const std::string names[] = {"r0", "r1", "r" + std::to_string(kMaxRegions - 1),
                                 "r" + std::to_string(kMaxRegions)};
    for (const std::string& name : names)
        text += "00:01.000 --> 00:02.000 region:" + name + "\n" + name + "\n\n";
    const SubtitleFile file = ReadWholeWebVtt(text);
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].line, 3 + 4 * kMaxRegions);
    EXPECT_NE(file.problems[0].what.find("more than " + std::to_string(kMaxRegions) + " regions"),
              std::string::npos)
        << file.problems[0].what;
    ASSERT_EQ(file.regions.size(), kMaxRegions);
    EXPECT_EQ(file.regions.front().id, "r1");
    EXPECT_EQ(file.regions.back().id, "r0");
    EXPECT_EQ(file.regions.back().lines, 7u);
    // With r0 moved to the end, the list runs r1, r2 and so on, then r0. r1 is therefore at 0, the
    // last one that fits at kMaxRegions - 2 and r0 at kMaxRegions - 1. The one left out has no
    // index.
    const std::optional<size_t> expected[] = {kMaxRegions - 1, 0, kMaxRegions - 2, {}};
    ASSERT_EQ(file.cues.size(), std::size(expected));
    for (size_t i = 0; i < file.cues.size(); ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(file.cues[i].settings.region, expected[i]);
    }
}

// A sink can rely on having the full list of regions before any cue that points into it, and on
// getting the list even from a file without cues, where it may be empty.
TEST(ReadWebVtt, HandsTheRegionsOnOnceBeforeTheFirstCueOrAtTheEnd)
{
    // What the sink saw, in order: "regions N" for each time the regions were given, "cue" for
    // each cue.
    const struct {
        const char* content;
        // One list for both kinds of event, because their order is what is tested; two counters
        // could not show regions that came after a cue.
        std::vector<std::string> events;
    } cases[] = {
        {"WEBVTT\n\nREGION\nid:a\n\nREGION\nid:b\n\n00:01.000 --> 00:02.000 region:b\nB\n\n"
         "REGION\nid:late\n\n00:02.000 --> 00:03.000\nC\n",
         {"regions 2", "cue", "cue"}},
        // A timing line that does not read still ends the header.
        {"WEBVTT\n\nREGION\nid:a\n\n00:01.000 --> 00:00.000\nBad\n\nREGION\nid:b\n\n",
         {"regions 1"}},
        {"WEBVTT\n\nREGION\nid:a\n", {"regions 1"}},
        {"WEBVTT\n", {"regions 0"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.content);
        std::vector<std::string> events;
        LineCursor lines(test.content);
        // The three callbacks take cues, problems and regions. Problems are dropped here, so the
        // bad timing line of the second case leaves no event of its own: it shows by the region
        // after it not being counted.
        ReadWebVtt(lines,
                   {[&](SubtitleCue&&) { events.push_back("cue"); }, [](SubtitleProblem&&) {},
                    [&](const std::vector<CueRegion>& regions) {
                        events.push_back("regions " + std::to_string(regions.size()));
                    }});
        EXPECT_EQ(events, test.events);
    }
}

// The rules are tried twice: straight from the style sheet that the reader returns, then through
// TitlesFromSubtitles, to see that they reach the runs of a cue's text.
TEST(ReadWebVtt, HandsOnTheStyleRulesOfTheHeadersStyleBlocks)
{
    // Two STYLE blocks before the first cue count; one after it, or one whose first line has more
    // than STYLE, is skipped.
    const std::string text = "WEBVTT\n\nSTYLE\n::cue(.a) {\n  color: red\n}\n\nSTYLE \t\n"
                             "::cue(.b) { color: lime }\n\nSTYLE nothing\n::cue(.c) { color: "
                             "blue }\n\n00:01.000 --> 00:02.000\nA\n\nSTYLE\n::cue(.d) { "
                             "color: red }\n";
    const SubtitleFile file = ReadWholeWebVtt(text);
    // The STYLE blocks that do not count are skipped without a report.
    EXPECT_TRUE(file.problems.empty());
    ASSERT_EQ(file.cues.size(), 1u);
    // Asks the sheet for a c element with one class, as the tag <c.a> would give. "none" stands
    // for no colour set, so that a missing rule can be compared like a colour.
    const auto colour = [&](const char* name) {
        return file.styles.For(CueElement{"c", {name}, {}}).color.value_or("none");
    };
    // Colour names come out as upper-case hex. CSS's lime is the full green, #00FF00. The blanks
    // after STYLE in the second block do not keep its rule from being read.
    EXPECT_EQ(colour("a"), "#FF0000");
    EXPECT_EQ(colour("b"), "#00FF00");
    EXPECT_EQ(colour("c"), "none");
    EXPECT_EQ(colour("d"), "none");
    // The cues' text is styled by them.
    const TitleList titles = TitlesFromSubtitles(
        ReadWholeWebVtt("WEBVTT\n\nSTYLE\n::cue(.a) { color: red }\n\n00:01.000 --> "
                        "00:02.000\n<c.a>red</c> not\n"),
        TagDialect::kWebVtt);
    ASSERT_EQ(titles.cues.size(), 1u);
    ASSERT_EQ(titles.cues[0].lines.size(), 1u);
    // The styled word and the rest of the line are runs of their own, so the colour ends with its
    // tag.
    ASSERT_EQ(titles.cues[0].lines[0].runs.size(), 2u);
    EXPECT_EQ(titles.cues[0].lines[0].runs[0].style.color, "#FF0000");
    EXPECT_EQ(titles.cues[0].lines[0].runs[1].style.color, "");
}

TEST(ReadWebVtt, ReportsOnceThatStyleRulesPastTheBoundWereLeftOut)
{
    std::string text = "WEBVTT\n\n";
    // The first block alone fills the bound, so both later blocks go past it; a report for each
    // block would give two problems. The classes are numbered on through the blocks, so each rule
    // can be asked for by itself.
    for (size_t block = 0; block < 3; ++block) {
        text += "STYLE\n";
        for (size_t i = 0; i < kMaxStyleRules; ++i)
            text += "::cue(.c" + std::to_string(block * kMaxStyleRules + i) + ") { color: red }\n";
        text += "\n";
    }
    text += "00:01.000 --> 00:02.000\nA\n";
    const SubtitleFile file = ReadWholeWebVtt(text);
    ASSERT_EQ(file.problems.size(), 1u);
    EXPECT_EQ(file.problems[0].line, 3 + kMaxStyleRules + 2);
    EXPECT_EQ(file.cues.size(), 1u);
    // Rules read before the bound was reached stay in force: c0 has its colour, while the class
    // numbered kMaxStyleRules, the first of the second block, has none.
    EXPECT_TRUE(file.styles.For(CueElement{"c", {"c0"}, {}}).color);
    EXPECT_FALSE(
        file.styles.For(CueElement{"c", {"c" + std::to_string(kMaxStyleRules)}, {}}).color);
}

} // namespace

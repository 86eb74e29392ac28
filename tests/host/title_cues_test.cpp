// The titles of a stream: subtitle cues turned into one markup per line, the cues without text
// and the overlaps reported, and the cues shown at a time.

#include "base/errors.h"
#include "subtitles/webvtt_reader.h"
#include "titles/cue_store.h"
#include "titles/cue_sweep.h"
#include "titles/title_cues.h"

#include "scratch_files.h"
#include "subtitle_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace marquill_host;

// Leaves the cue's settings at their defaults; a test that needs some sets them on the file
// afterwards.
SubtitleCue Cue(uint32_t start, uint32_t end, std::vector<std::string> lines, size_t line)
{
    return SubtitleCue{start, end, std::move(lines), line, {}};
}

// The blank before "</i>" is trimmed as the end of the line, so the first run is "Top &". The cue
// with {\an7} goes to the top left and counts as placed; the one without a block does not.
TEST(TitlesFromSubtitles, ReadsEachCuesStyledLinesAndItsPlacement)
{
    const SubtitleFile file{
        {Cue(0, 1000, {"<i>Top & </i>", "<font color=\"red\">bottom</font>"}, 2),
         Cue(1000, 2000, {"{\\an7}corner"}, 6)},
        {}};
    const TitleList titles = TitlesFromSubtitles(file, TagDialect::kSubRip);
    ASSERT_EQ(titles.cues.size(), 2u);
    TextStyle italic;
    italic.italic = true;
    TextStyle red;
    red.color = "#FF0000";
    EXPECT_EQ(titles.cues[0].lines,
              (std::vector<StyledLine>{{{{"Top &", italic}}}, {{{"bottom", red}}}}));
    EXPECT_EQ(titles.cues[0].line, 2u);
    EXPECT_FALSE(titles.cues[0].placed);
    EXPECT_TRUE(titles.cues[1].placed);
    EXPECT_EQ(titles.cues[1].placement, (CuePlacement{Align::kStart, Align::kStart}));
    EXPECT_TRUE(titles.problems.empty());
}

// A CuePlacement takes the vertical alignment first and the horizontal one second. Key 1 is thus
// {kEnd, kStart}, bottom and left, and key 7 {kStart, kStart}, top and left; swapping the two
// would still pass for keys 3, 5 and 7 only.
TEST(KeypadPlacement, PutsOneToNineFromTheBottomLeftToTheTopRight)
{
    const CuePlacement expected[] = {
        {Align::kEnd, Align::kStart},     {Align::kEnd, Align::kCenter},
        {Align::kEnd, Align::kEnd},       {Align::kCenter, Align::kStart},
        {Align::kCenter, Align::kCenter}, {Align::kCenter, Align::kEnd},
        {Align::kStart, Align::kStart},   {Align::kStart, Align::kCenter},
        {Align::kStart, Align::kEnd}};
    for (int key = 1; key <= 9; ++key) {
        SCOPED_TRACE(key);
        EXPECT_EQ(KeypadPlacement(key), expected[key - 1]);
    }
}

TEST(TitlesFromSubtitles, ReportsCuesWithoutTextAndOverlapsInLineOrder)
{
    const SubtitleFile file{{Cue(0, 5000, {"long"}, 2), Cue(1000, 2000, {"<b></b>"}, 6),
                             Cue(3000, 4000, {"inside"}, 10), Cue(5000, 6000, {"after"}, 14),
                             Cue(5500, 7000, {"overlaps"}, 18)},
                            {{1, "from the reader"}, {16, "also from the reader"}}};
    const TitleList titles = TitlesFromSubtitles(file, TagDialect::kSubRip);
    std::vector<size_t> kept;
    for (const TitleCue& cue : titles.cues)
        kept.push_back(cue.line);
    EXPECT_EQ(kept, (std::vector<size_t>{2, 10, 14, 18}));
    std::vector<std::string> problems;
    for (const SubtitleProblem& problem : titles.problems)
        problems.push_back(std::to_string(problem.line) + ": " + problem.what);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "1: from the reader", "6: the cue has no text; skipped",
                            "10: the cue starts before the cue on line 2 ends; both are shown",
                            "16: also from the reader",
                            "18: the cue starts before the cue on line 14 ends; both are shown"}));
}

// A span holds its begin but not its end: at 1000 the first cue is already gone, and at 3000
// nothing is shown.
TEST(CueSweep, ShowsEveryCueWhoseSpanHoldsTheMoment)
{
    const std::vector<TitleCue> cues = {{0, 1000, {}, "a", 1, {}, false},
                                        {500, 1500, {}, "b", 2, {}, false},
                                        {2000, 3000, {}, "c", 3, {}, false}};
    std::vector<Span> spans;
    for (const TitleCue& cue : cues)
        spans.push_back({cue.start, cue.end});
    // `added` and `removed` tell the difference from the row before, so the rows depend on their
    // order and a new one has to be put in by time, with its successor adjusted. `next` is the
    // first time after `time` at which something begins or ends, or UINT64_MAX when nothing is
    // left.
    const struct {
        uint64_t time;
        std::vector<size_t> shown, added, removed;
        uint64_t next;
    } cases[] = {{0, {0}, {0}, {}, 500},
                 {499, {0}, {}, {}, 500},
                 {500, {0, 1}, {1}, {}, 1000},
                 {999, {0, 1}, {}, {}, 1000},
                 {1000, {1}, {}, {0}, 1500},
                 {1500, {}, {}, {1}, 2000},
                 {2999, {2}, {2}, {}, 3000},
                 {3000, {}, {}, {2}, UINT64_MAX},
                 {uint64_t{1} << 40, {}, {}, {}, UINT64_MAX}};
    // One sweep and one pair of vectors serve all the rows. MoveTo has to replace what the vectors
    // held, or the entries of earlier rows would pile up in them.
    CueSweep sweep(spans);
    std::vector<size_t> added, removed;
    for (const auto& test : cases) {
        SCOPED_TRACE(test.time);
        // The result says whether anything changed, so a move within the same set of cues, such as
        // from 0 to 499, answers false.
        EXPECT_EQ(sweep.MoveTo(test.time, added, removed),
                  !test.added.empty() || !test.removed.empty());
        EXPECT_EQ(std::vector<size_t>(sweep.shown().begin(), sweep.shown().end()), test.shown);
        EXPECT_EQ(added, test.added);
        EXPECT_EQ(removed, test.removed);
        EXPECT_EQ(sweep.NextChange(), test.next);
    }
    EXPECT_EQ(LastEnd(CueStore(cues)), 3000u);
    EXPECT_EQ(LastEnd(CueStore()), 0u);
}

// Checks the sweep's running state against a plain scan of all spans. Only the shown cues are
// compared; what was added and removed is the table test's concern.
TEST(CueSweep, AgreesWithScanningEveryCueAtEveryMoment)
{
    // Cues out of order, overlapping, empty, backwards and shorter than the step between
    // moments, against the obvious oracle.
    std::vector<Span> spans;
    // A fixed seed gives the same spans and moments on each run, so a failure can be repeated.
    // Adding a draw anywhere shifts all that come after it.
    uint64_t seed = 12345;
    const auto next = [&seed](uint64_t below) {
        seed = seed * 6364136223846793005u + 1442695040888963407u;
        // The multiplication wraps modulo 2^64, which is defined for unsigned numbers. The high
        // bits are used because the low bits of such a generator repeat after short cycles.
        return (seed >> 33) % below;
    };
    for (int i = 0; i < 300; ++i) {
        // Begins fall in 20 to 2019. The 20 added here covers the 20 taken off the end below,
        // which would otherwise wrap around to a huge value.
        const uint64_t begin = next(2000) + 20;
        // The end lies between 20 before the begin and 279 after it. A begin of 100 with a draw of
        // 5 ends at 85, a backwards span; a draw of 20 makes an empty one.
        spans.push_back({begin, begin + next(300) - 20});
    }
    CueSweep sweep(spans);
    std::vector<size_t> added, removed;
    // Steps of 1 to 7 jump over the shortest spans entirely. The latest possible end is 2019 + 279
    // = 2298, so the walk also covers the time when nothing is left.
    for (uint64_t moment = 0; moment < 2400; moment += 1 + next(7)) {
        SCOPED_TRACE(moment);
        sweep.MoveTo(moment, added, removed);
        std::vector<size_t> expected;
        for (size_t i = 0; i < spans.size(); ++i) {
            // For an empty or backwards span no moment meets both conditions, so it must never be
            // shown.
            if (spans[i].begin <= moment && moment < spans[i].end)
                expected.push_back(i);
        }
        // The expected indices are in ascending order, and shown() has to give them in that order
        // too. A mismatch ends the test, as later moments build on the same state.
        ASSERT_EQ(std::vector<size_t>(sweep.shown().begin(), sweep.shown().end()), expected);
    }
}

// Without a size the box is as wide as fits around its anchor: centred at 30%, it reaches 30% to
// either side, giving 0.6 from the left edge. With size 40% it starts at 0.3 - 0.2 = 0.1.
// "align:end" alone anchors the box at the right edge, so size 30% starts it at 0.7.
TEST(WebVttPlacement, LaysTheCueBoxOutAsWebVttDoes)
{
    const auto settings = [](std::string_view text) { return ReadCueSettings(text); };
    const struct {
        const char* settings;
        // False when the settings ask for nothing, in which case WebVttPlacement gives no value
        // and the rest of the row is not looked at.
        bool placed;
        Align horizontal;
        // Fractions of the frame. The loop reads roomWidth whenever roomLeft is set, so a row has
        // to give both or neither.
        std::optional<double> roomLeft, roomWidth, height;
        // A line given in percent fills `height` and a plain number fills this one; "line:0" has
        // to give 0 and not an absent value.
        std::optional<int64_t> lineNumber;
        Align side;
    } cases[] = {
        {"", false, Align::kCenter, {}, {}, {}, {}, Align::kStart},
        {"align:start", true, Align::kStart, {}, {}, {}, {}, Align::kStart},
        // Centred at 30 %: no wider than 60 %.
        {"position:30%", true, Align::kCenter, 0.0, 0.6, {}, {}, Align::kStart},
        {"position:30% size:40%", true, Align::kCenter, 0.1, 0.4, {}, {}, Align::kStart},
        {"position:20%,line-left size:50% align:left",
         true,
         Align::kStart,
         0.2,
         0.5,
         {},
         {},
         Align::kStart},
        {"align:end size:30%", true, Align::kEnd, 0.7, 0.3, {}, {}, Align::kStart},
        {"line:10%,center", true, Align::kCenter, {}, {}, 0.1, {}, Align::kCenter},
        {"line:0", true, Align::kCenter, {}, {}, {}, 0, Align::kStart},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.settings);
        const std::optional<CuePlacement> placement = WebVttPlacement(settings(test.settings));
        ASSERT_EQ(placement.has_value(), test.placed);
        if (!placement)
            continue;
        EXPECT_EQ(placement->horizontal, test.horizontal);
        ASSERT_EQ(placement->roomLeft.has_value(), test.roomLeft.has_value());
        if (test.roomLeft) {
            EXPECT_NEAR(*placement->roomLeft, *test.roomLeft, 1e-9);
            EXPECT_NEAR(*placement->roomWidth, *test.roomWidth, 1e-9);
        }
        EXPECT_EQ(placement->height, test.height);
        EXPECT_EQ(placement->lineNumber, test.lineNumber);
        EXPECT_EQ(placement->side, test.side);
    }
}

// A region's cue takes its horizontal room from the region: the viewport anchor less the region
// anchor's share of the width, 0.3 - 0.5 * 0.4 = 0.1.
TEST(WebVttPlacement, PutsACueOfARegionInTheRegionsColumns)
{
    CueRegion region;
    region.width = 0.4;
    region.lines = 2;
    region.regionX = 0.5;
    region.regionY = 0.25;
    region.viewportX = 0.3;
    region.viewportY = 0.8;
    // The default region in front makes the expected index 1, so an index left at zero would be
    // noticed. Only the list given to ReadCueSettings carries the id "x" that the cue names; the
    // result is a position in this list.
    const std::vector<CueRegion> regions{CueRegion{}, region};
    const std::optional<CuePlacement> placement =
        WebVttPlacement(ReadCueSettings("region:x align:start", {CueRegion{},
                                                                 [&] {
                                                                     CueRegion named = region;
                                                                     named.id = "x";
                                                                     return named;
                                                                 }()}),
                        regions);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->region, std::optional<size_t>(1));
    EXPECT_EQ(placement->horizontal, Align::kStart);
    // Its anchor's column, half of its width in, at 30 % of the frame.
    EXPECT_NEAR(*placement->roomLeft, 0.1, 1e-9);
    EXPECT_NEAR(*placement->roomWidth, 0.4, 1e-9);
    EXPECT_EQ(placement->regionLines, 2u);
    // The region's own two vertical anchors are passed on unchanged: viewportY says where in the
    // frame, regionY which height of the region is put there.
    EXPECT_DOUBLE_EQ(placement->regionTop, 0.8);
    EXPECT_DOUBLE_EQ(placement->regionAnchor, 0.25);
    // Having a placement and being Placed() are different things: a cue that only sits in a region
    // is not Placed().
    EXPECT_FALSE(placement->Placed());
}

TEST(TitlesFromSubtitles, ReportsOnceThatRubyTextIsLeftOutAndVerticalTextDrawnAcross)
{
    SubtitleFile file{{Cue(0, 1000, {"<ruby>base<rt>ruby</rt></ruby>"}, 3),
                       Cue(1000, 2000, {"<ruby>more<rt>ruby</rt></ruby>"}, 6),
                       Cue(2000, 3000, {"down"}, 9), Cue(3000, 4000, {"down too"}, 12)},
                      {}};
    // Of these settings only the alignment survives: line, position and size would refer to the
    // vertical layout, so they are dropped and the cue goes to the bottom at the start side.
    file.cues[2].settings = ReadCueSettings("vertical:rl line:0 position:10% align:start");
    // Without its line this cue has nothing left to place it, so it counts as not placed at all.
    file.cues[3].settings = ReadCueSettings("vertical:lr line:20%");
    const TitleList titles = TitlesFromSubtitles(file, TagDialect::kWebVtt);
    ASSERT_EQ(titles.cues.size(), 4u);
    EXPECT_EQ(titles.cues[0].lines[0].Text(), "base");
    // Placed as a cue with only its alignment would be.
    EXPECT_EQ(titles.cues[2].placement, CuePlacement(Align::kEnd, Align::kStart));
    EXPECT_FALSE(titles.cues[3].placed);
    std::vector<std::string> problems;
    for (const SubtitleProblem& problem : titles.problems)
        problems.push_back(std::to_string(problem.line) + ": " + problem.what);
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "3: ruby text is not drawn, only its base (reported once)",
                            "9: vertical text is drawn horizontally, where a cue without line, "
                            "position and size settings goes (reported once)"}));
}

TEST(ProblemsByLine, KeepsTheFirstHundredByLineInTheOrderFoundAndCountsTheRest)
{
    // 150 problems found from the last line up, two on each line.
    ProblemsByLine problems;
    for (size_t line = 75; line >= 1; --line) {
        problems.Add({line, "first on " + std::to_string(line)});
        problems.Add({line, "second on " + std::to_string(line)});
    }
    const std::vector<SubtitleProblem> shown = problems.Shown();
    ASSERT_EQ(shown.size(), ProblemsByLine::kShown);
    for (size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].line, i / 2 + 1);
        EXPECT_EQ(shown[i].what,
                  (i % 2 == 0 ? "first on " : "second on ") + std::to_string(i / 2 + 1));
    }
    // Capturing goes on until GetCapturedStderr is called, so Print has to stand between the two
    // calls.
    testing::internal::CaptureStderr();
    problems.Print("subs.srt");
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("marquill-host: subs.srt line 1: first on 1\n"), std::string::npos);
    EXPECT_NE(printed.find("marquill-host: subs.srt line 50: second on 50\n"), std::string::npos);
    EXPECT_EQ(printed.find("line 51:"), std::string::npos);
    // 150 were added and 100 are shown, which leaves 50 for the closing line.
    EXPECT_NE(printed.find("marquill-host: subs.srt: 50 more problems not shown\n"),
              std::string::npos);
}

} // namespace

namespace {

// An AssCue gives its lengths as fractions of the frame, and AssTitle turns outline and shadow
// into pixels of the height it is given: 2 / 288 of 576 rows is 4, and 3 / 288 is 6. Margins stay
// fractions.
TEST(AssTitle, PlacesAnEventAndGivesItTheLookOfItsBorderStyle)
{
    AssCue outlined;
    outlined.start = 100;
    outlined.end = 200;
    outlined.line = 7;
    outlined.lines = {StyledLine{{{"x", {}}}}};
    outlined.alignment = 9;
    outlined.marginLeft = 0.125;
    outlined.marginRight = 0.25;
    outlined.marginVertical = 0.1;
    outlined.look.outline = 2 / 288.0;
    outlined.look.outlineColour = {255, 0, 0, 255};
    outlined.look.shadow = 3 / 288.0;
    outlined.look.shadowColour = {0, 0, 255, 128};
    // A copy is passed because `outlined` is also the starting point of the boxed and the wide cue
    // below.
    const TitleCue title = AssTitle(AssCue(outlined), 576);
    EXPECT_EQ(title.start, 100u);
    EXPECT_EQ(title.end, 200u);
    EXPECT_EQ(title.line, 7u);
    EXPECT_EQ(title.lines, outlined.lines);
    EXPECT_TRUE(title.placed);
    // Alignment 9 is the keypad's top right. The room is what the side margins leave: it starts at
    // 0.125 and is 1 - 0.125 - 0.25 = 0.625 wide.
    CuePlacement topRight(Align::kStart, Align::kEnd);
    topRight.roomLeft = 0.125;
    topRight.roomWidth = 0.625;
    topRight.margin = 0.1;
    EXPECT_EQ(title.placement, topRight);
    ASSERT_TRUE(title.look);
    TitleLook look;
    look.outline = 4;
    look.outlineColour = {255, 0, 0, 255};
    look.shadowX = look.shadowY = 6;
    look.shadowColour = {0, 0, 255, 128};
    EXPECT_EQ(*title.look, look);

    // A box in the outline's colour padded by the outline's width, and no outline or shadow;
    // a \pos point instead of margins.
    AssCue boxed = outlined;
    boxed.look.box = true;
    // With a point set, the placement holds only the anchor and the alignment. The margins copied
    // from `outlined` are still in the cue but must not show up as room or margin, which comparing
    // the whole placement checks.
    boxed.position = std::pair{0.5, 0.75};
    boxed.alignment = 1;
    const TitleCue box = AssTitle(std::move(boxed), 576);
    CuePlacement pointed(Align::kEnd, Align::kStart);
    pointed.anchorX = 0.5;
    pointed.anchorY = 0.75;
    EXPECT_EQ(box.placement, pointed);
    ASSERT_TRUE(box.look);
    TitleLook boxLook;
    boxLook.outline = 0;
    boxLook.box = Colour{255, 0, 0, 255};
    // The outline's width of 4 pixels turned into padding; outline and shadow themselves go to 0,
    // although the cue still carries its shadow.
    boxLook.boxPadding = 4;
    boxLook.shadowX = boxLook.shadowY = 0;
    EXPECT_EQ(*box.look, boxLook);

    // A script's widths past the command line's bound of 64 pixels are held to it.
    AssCue wide = outlined;
    // As fractions of the frame's height these would come to 2160 million pixels.
    wide.look.outline = 1e6;
    wide.look.shadow = 1e6;
    const TitleCue held = AssTitle(AssCue(wide), 2160);
    ASSERT_TRUE(held.look);
    EXPECT_EQ(held.look->outline, 64);
    EXPECT_EQ(held.look->shadowX, 64);
    // The same bound has to hold when the width is used as padding, which is a separate result
    // from the outline.
    wide.look.box = true;
    const TitleCue heldBox = AssTitle(std::move(wide), 2160);
    ASSERT_TRUE(heldBox.look);
    EXPECT_EQ(heldBox.look->boxPadding, 64u);
}

// The titles LoadTitles reads from a file of `content` named by `kind`, with its report.
struct Loaded {
    // Empty when loading failed.
    std::vector<TitleCue> cues;
    std::string error; // the HostError's message, when it threw
};

// Goes through a real file, as LoadTitles takes a path. A HostError is turned into its message so
// that a test can look at either outcome; an empty `error` means that loading succeeded. Other
// exceptions are not caught and fail the test.
Loaded LoadFile(const std::string& content, InputKind kind, const std::string& charset = "")
{
    const marquill_test::ScratchFolder folder;
    marquill_test::WriteFile(folder / "input", content);
    TitleOptions options;
    options.input = kind;
    options.inputFile = folder / "input";
    options.width = 640;
    // The same height as the PlayResY of the script in
    // ReadsAFileAsWhatItStartsWithWhicheverOptionNamesIt, so that its lengths come out in pixels
    // unscaled.
    options.height = 360;
    options.charset = charset;
    Loaded loaded;
    try {
        // The store lives only inside this block, so its cues are taken over into `loaded` one by
        // one.
        const CueStore store = LoadTitles(options);
        for (size_t i = 0; i < store.size(); ++i)
            loaded.cues.push_back(store[i]);
    } catch (const HostError& error) {
        loaded.error = error.what();
    }
    return loaded;
}

// The content decides the format and the option is only a fallback: a script named as SubRip still
// gets its own look and its {\an8} placement.
TEST(LoadTitles, ReadsAFileAsWhatItStartsWithWhicheverOptionNamesIt)
{
    const std::string ass = "[Script Info]\nPlayResY: 360\n[Events]\n"
                            "Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,{\\an8}ass\n";
    const std::string vtt = "WEBVTT\n\n00:00.000 --> 00:01.000\nvtt\n";
    const std::string srt = "1\n00:00:00,000 --> 00:00:01,000\nsrt\n";
    const struct {
        const char* name;
        const std::string& content;
        InputKind kind;
        const char* text;
        // Set for scripts alone: SubRip and WebVTT cues carry no look of their own.
        bool ownLook;
    } cases[] = {
        {"ASS as --ass", ass, InputKind::kAss, "ass", true},
        {"ASS as --srt", ass, InputKind::kSubRip, "ass", true},
        {"ASS as --vtt", ass, InputKind::kWebVtt, "ass", true},
        {"WebVTT as --srt", vtt, InputKind::kSubRip, "vtt", false},
        {"WebVTT as --ass", vtt, InputKind::kAss, "vtt", false},
        {"SubRip as --ass", srt, InputKind::kAss, "srt", false},
        {"SubRip as --srt", srt, InputKind::kSubRip, "srt", false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const Loaded loaded = LoadFile(test.content, test.kind);
        ASSERT_EQ(loaded.error, "");
        ASSERT_EQ(loaded.cues.size(), 1u);
        ASSERT_EQ(loaded.cues[0].lines.size(), 1u);
        EXPECT_EQ(loaded.cues[0].lines[0].Text(), test.text);
        EXPECT_EQ(loaded.cues[0].look.has_value(), test.ownLook);
        if (test.ownLook) {
            // The style's outline of 2 and shadow of 2 rows of 360, on a frame of 360.
            EXPECT_DOUBLE_EQ(loaded.cues[0].look->outline, 2);
            EXPECT_EQ(loaded.cues[0].placement.vertical, Align::kStart);
        }
    }
    // Text that names no format is read as the option says: WebVTT refuses it.
    EXPECT_NE(LoadFile(srt, InputKind::kWebVtt).error, "");

    // A script in a character set whose bytes are not ASCII's shows its format once decoded.
    std::string utf16;
    // Each ASCII character becomes its byte and a zero byte, which is UTF-16LE. There is no byte
    // order mark, so the character set has to be named. The braces matter: they make a string of
    // these two characters, where parentheses would mean a count and a character.
    for (const char c : ass)
        utf16 += std::string{c, '\0'};
    const Loaded decoded = LoadFile(utf16, InputKind::kSubRip, "UTF-16LE");
    ASSERT_EQ(decoded.error, "");
    ASSERT_EQ(decoded.cues.size(), 1u);
    // A look is present although the option says SubRip, so the format was judged on the decoded
    // text; the raw bytes have a NUL after each character.
    EXPECT_TRUE(decoded.cues[0].look);
}

TEST(LoadTitles, NamesAFileThatIsNoTextInOneSentence)
{
    // The length, four bytes and "ftypisom", has to be given because the literal starts with NULs.
    // It is split since 'f' is a hex digit and would be read as part of "\x20".
    std::string mp4("\0\0\0\x20"
                    "ftypisom",
                    12);
    mp4 += std::string(100000, '\0');
    for (const InputKind kind : {InputKind::kSubRip, InputKind::kWebVtt, InputKind::kAss}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const Loaded loaded = LoadFile(mp4, kind);
        // Only the end of the message is compared, as what comes before it is not this test's
        // concern.
        EXPECT_TRUE(loaded.error.ends_with("input is a video file (MP4), not a subtitle file"))
            << loaded.error;
    }
    // The last words follow the kind asked for: a cue file here, a subtitle file for the three
    // kinds above.
    EXPECT_TRUE(LoadFile("\x89PNG\r\n\x1A\n", InputKind::kCueFile)
                    .error.ends_with("input is a PNG image, not a cue file"));
}

} // namespace

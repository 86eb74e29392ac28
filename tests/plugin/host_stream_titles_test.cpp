// What the titles of the host program's stream look like and where they go: subtitle lines
// stacked and placed as their file asks, the outline, wrapping, regions, cues shown together,
// what is reported of a file's cues, and a cue the module refuses.

#include "host_program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace marquill_test;

// Streams small subtitle files through the host and measures the raw frames that come back. A test
// writes its file, runs the host through StreamSubtitles or Run, checks the status, then wraps the
// output in a FrameSet; InkOf gives the box round a frame's drawn pixels, its edges inclusive, and
// LinesOf the separate bands of ink from the top down. Expected rows come from PictureSize, which
// needs complete markup: the helper here puts a line's text where the shared template has {text},
// and replace throws std::out_of_range if the template has no such place. Tests of default text
// size or wrapping call Run without a template.
std::string Filled(const std::string& text)
{
    std::string markup = kWhiteSmall;
    return markup.replace(markup.find("{text}"), 6, text);
}

TEST_F(HostProgram, StreamOfSubRipStacksTheLinesFromTheBottomCentredOnTheirText)
{
    WriteFile(Path("two.srt"), kTwoSubRipCues);
    const RunResult result = StreamSubtitles("--srt", "two.srt");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The length is asserted before any pixel is read, because the frames index straight into this
    // output. Ten frames at 10 a second make one second.
    ASSERT_EQ(result.out.size(), 10u * kSubWidth * kSubHeight * 4);
    const FrameSet frames{result.out, kSubWidth, kSubHeight};
    const int bottomHeight = PictureSize(Filled("the bottom line")).second;

    EXPECT_EQ(InkOf(frames, 4).count, 0u);
    EXPECT_EQ(InkOf(frames, 5).count, 0u);
    const std::vector<Ink> one = LinesOf(frames, 0);
    const std::vector<Ink> two = LinesOf(frames, 6);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 2u);
    // The centre is compared doubled, against the whole width, which avoids halving odd sums; a
    // tolerance of 6 therefore means 3 pixels.
    for (const Ink* line : {&one[0], &two[0], &two[1]}) {
        // Centred on the text, not on the text and the picture's blank right margin.
        EXPECT_NEAR(DoubleCentre(*line), int(kSubWidth), 6)
            << "ink " << line->left << " to " << line->right;
    }
    // The bottom line's baseline sits the margin and the rasteriser's 10 rows above the
    // canvas bottom; the line above it one line height higher (the picture's height less the
    // module's 16 rows of margin).
    const int baseline = int(kSubHeight - kSubMargin) - kBaselineAboveBottom;
    EXPECT_NEAR(int(two[1].bottom), baseline, 2);
    EXPECT_NEAR(int(one[0].bottom), baseline, 2);
    EXPECT_NEAR(int(two[1].bottom - two[0].bottom), bottomHeight - 16, 1);
    EXPECT_TRUE(InkOf(frames, 6).allWhite);
}

TEST_F(HostProgram, StreamPlacesTitlesAtTheTopOrCentreAndKeepsTheMarginAsked)
{
    WriteFile(Path("one.srt"), "1\n00:00:00,000 --> 00:00:01,000\nOne line\n");
    const int height = PictureSize(Filled("One line")).second;
    // Each baseline is the row of the picture's bottom edge less the fixed distance from there to
    // the baseline. For the top with margin 30 and a picture 40 high, the edge is at 30 + 40 = 70.
    // In the centred case the margin of 30 does not enter the sum: centring must ignore it.
    const struct {
        std::vector<std::string> options;
        int baseline;
    } cases[] = {
        {{"--position", "top"}, int(kSubMargin) + height - kBaselineAboveBottom},
        {{"--position", "top", "--margin", "30"}, 30 + height - kBaselineAboveBottom},
        {{"--position", "center", "--margin", "30"},
         (int(kSubHeight) - height) / 2 + height - kBaselineAboveBottom},
        {{"--margin", "0"}, int(kSubHeight) - kBaselineAboveBottom},
        {{"--position", "bottom", "--margin", "40"}, int(kSubHeight) - 40 - kBaselineAboveBottom},
    };
    for (const auto& test : cases) {
        // The label takes the first two options, so a new case needs at least two entries or this
        // indexes past the end.
        SCOPED_TRACE(testing::Message() << test.options[0] << " " << test.options[1]);
        const RunResult result = StreamSubtitles("--srt", "one.srt", test.options);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<Ink> lines = LinesOf(FrameSet{result.out, kSubWidth, kSubHeight}, 0);
        ASSERT_EQ(lines.size(), 1u);
        // The lowest ink row can stand for the baseline because "One line" has no letter that
        // hangs below it; a text with a g or p would shift the result.
        EXPECT_NEAR(int(lines[0].bottom), test.baseline, 2);
        EXPECT_NEAR(DoubleCentre(lines[0]), int(kSubWidth), 6);
    }
}

TEST_F(HostProgram, StreamOfWebVttDrawsItsCues)
{
    // The cue runs from 0.2 to 0.5 s, which at 10 frames a second is frames 2, 3 and 4. The note,
    // the setting after the times, the voice tag and the entity must all get through the parser
    // without an error.
    WriteFile(Path("cues.vtt"), "WEBVTT\n\nNOTE skipped\n\n00:00.200 --> 00:00.500 align:start\n"
                                "<v Ann>Tom &amp; Jerry</v>\n");
    const RunResult result = StreamSubtitles("--vtt", "cues.vtt");
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.out.size(), 5u * kSubWidth * kSubHeight * 4);
    const FrameSet frames{result.out, kSubWidth, kSubHeight};
    // Frame 1, at 0.1 s, is the last before the cue and frame 2 falls exactly on its start, so the
    // start time counts as shown. Frame 4 is the last of the stream.
    EXPECT_EQ(InkOf(frames, 1).count, 0u);
    EXPECT_GT(InkOf(frames, 2).count, 50u);
    EXPECT_GT(InkOf(frames, 4).count, 50u);
}

TEST_F(HostProgram, StreamDrawsMarkupCharactersOfASubtitleAsText)
{
    // Unescaped, these would end the font element or fail to parse.
    WriteFile(Path("marks.srt"), "1\n00:00:00,000 --> 00:00:00,500\n</font> & \"<'x'>\" &amp;\n");
    const RunResult result = StreamSubtitles("--srt", "marks.srt");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::vector<Ink> lines = LinesOf(FrameSet{result.out, kSubWidth, kSubHeight}, 0);
    // A single band shows that the markup characters neither broke the line nor lost the picture;
    // the width below shows that they were drawn.
    ASSERT_EQ(lines.size(), 1u);
    // Many characters wide, not the one blank an empty text draws.
    EXPECT_GT(lines[0].right - lines[0].left, 100u);
}

TEST_F(HostProgram, StreamReportsMalformedCuesWithTheirLinesAndSkipsThem)
{
    WriteFile(Path("mixed.srt"), "1\n00:00:00,000 --> 00:00:00,300\nGood\n\n"
                                 "2\n00:00:02,000 --> 00:00:01,000\nBackwards\n\n"
                                 "3\n00:00:00,500 --> 00:00:00,800\nAlso good\n");
    const RunResult result = StreamSubtitles("--srt", "mixed.srt");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("mixed.srt line 6: the cue ends before it starts; cue skipped"),
              std::string::npos)
        << result.err;
    // The stream ends with the last good cue.
    EXPECT_EQ(result.out.size(), 8u * kSubWidth * kSubHeight * 4);

    // With no good cue left the same mistake becomes a failure: the line is still reported, but
    // the status is not 0 and no frame is written. A valid file that simply has no cues is treated
    // differently and succeeds.
    WriteFile(Path("bad.srt"), "1\n00:00:02,000 --> 00:00:01,000\nBackwards\n");
    const RunResult none = StreamSubtitles("--srt", "bad.srt");
    EXPECT_EQ(none.status, kExitFailed);
    EXPECT_NE(none.err.find("bad.srt line 2: "), std::string::npos) << none.err;
    EXPECT_NE(none.err.find("holds no cue that can be shown"), std::string::npos) << none.err;
    EXPECT_TRUE(none.out.empty());

    const RunResult missing = StreamSubtitles("--vtt", "missing.vtt");
    EXPECT_EQ(missing.status, kExitFailed);
    EXPECT_NE(missing.err.find("missing.vtt: No such file or directory"), std::string::npos)
        << missing.err;
}

// sRGB's relative luminance of a straight colour byte.
double Linear(double byte)
{
    // The formula has a straight piece near black and a power curve above it: byte 10 gives 0.039
    // and takes the first, byte 11 gives 0.043 and takes the second. Byte 128 comes out near
    // 0.216, not 0.5, so means must be taken after this step. The parameter is a double because
    // blended values fall between bytes.
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The contrast between a frame's white text and what surrounds it, laid over a background of
// `background` (0 black, 255 white): the ratio of the mean relative luminance (+ 0.05, as WCAG
// counts it) of the text's solid pixels to that of the pixels within two of them.
double TextContrast(const FrameSet& frames, size_t frame, double background)
{
    // Half-covered edge pixels of a letter fail this test and so count as surroundings, not as
    // text.
    const auto solid = [&](int x, int y) {
        const uint8_t* p = frames.Pixel(frame, uint32_t(x), uint32_t(y));
        return p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    // The frames carry straight alpha, so the colour is first scaled by alpha and the background
    // fills the rest, both before the conversion to linear light. White at alpha 128 over black
    // blends to 128 and gives about 0.216. Byte 2 is red and byte 0 blue, which is why the weights
    // are applied in that order; they add up to 1.
    const auto luminance = [&](int x, int y) {
        const uint8_t* p = frames.Pixel(frame, uint32_t(x), uint32_t(y));
        const double a = p[3] / 255.0;
        const auto channel = [&](int c) { return Linear(p[c] * a + background * (1 - a)); };
        return 0.2126 * channel(2) + 0.7152 * channel(1) + 0.0722 * channel(0);
    };
    double text = 0, around = 0;
    double texts = 0, arounds = 0;
    const int width = int(frames.width), height = int(frames.height);
    // The two outermost rows and columns are left out so that the search two pixels around a point
    // stays inside the frame.
    for (int y = 2; y < height - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            if (solid(x, y)) {
                text += luminance(x, y);
                ++texts;
                continue;
            }
            bool near = false;
            // Both loops stop at the first solid neighbour, so a pixel is counted once however
            // many letters are close to it.
            for (int dy = -2; dy <= 2 && !near; ++dy) {
                for (int dx = -2; dx <= 2 && !near; ++dx)
                    near = solid(x + dx, y + dy);
            }
            if (near) {
                around += luminance(x, y);
                ++arounds;
            }
        }
    }
    // A real ratio is at least 1, so 0 marks a frame without text or surroundings. It would pass
    // an upper limit, but the check on black, made for all cases, asks for more than 4.5 and
    // catches it.
    if (texts == 0 || arounds == 0)
        return 0.0;
    // Sorting the two means makes the ratio independent of which is brighter. White text amid
    // black gives 1.05 / 0.05 = 21, equal brightness gives 1.
    const double lighter = std::max(text / texts, around / arounds);
    const double darker = std::min(text / texts, around / arounds);
    return (lighter + 0.05) / (darker + 0.05);
}

TEST_F(HostProgram, StreamOutlinesTitlesSoThatTheyStandOutOnWhiteAndOnBlack)
{
    WriteFile(Path("one.srt"), "1\n00:00:00,000 --> 00:00:01,000\nReadable on any picture\n");
    const std::vector<std::string> base = {
        "stream",
        "--srt",
        Path("one.srt").string(),
        "--fps",
        "10",
        "--size",
        "1280x720",
        "--duration",
        "0.1",
        "--template",
        "<font face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\">{text}</font>"};
    // The last case is the control: white text without an outline blends into a white background,
    // giving a ratio near 1. It shows that the contrast in the other cases comes from the outline
    // or box and not from the way it is measured.
    const struct {
        const char* name;
        std::vector<std::string> options;
        double onWhite; // the least contrast on white, or the most when `low`
        bool low;
    } cases[] = {
        {"the default outline", {}, 4.5, false},
        {"a wider outline in dark blue",
         {"--outline", "4", "--outline-color", "#000080"},
         4.5,
         false},
        {"a box", {"--outline", "0", "--box", "#E0000000"}, 4.5, false},
        {"no outline fades into white", {"--outline", "0"}, 1.5, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // A fresh copy for each case keeps the options of one from reaching the next.
        std::vector<std::string> arguments = base;
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        const RunResult result = Run(WithModule(arguments));
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(result.out.size(), 1280u * 720 * 4);
        const FrameSet frames{result.out, 1280, 720};
        const double onWhite = TextContrast(frames, 0, 255);
        const double onBlack = TextContrast(frames, 0, 0);
        if (test.low)
            EXPECT_LT(onWhite, test.onWhite);
        else
            EXPECT_GT(onWhite, test.onWhite);
        // White text reads well on black with or without an outline, so this limit holds for the
        // control too.
        EXPECT_GT(onBlack, 4.5);
    }
}

TEST_F(HostProgram, StreamWrapsALongLineWithinTheFrameAndSizesTheTextByTheFrame)
{
    // 95 characters: one line of them would pass both edges of the frame.
    WriteFile(Path("long.srt"),
              "1\n00:00:00,000 --> 00:00:01,000\nThis subtitle line is ninety-five characters "
              "long, far wider than a frame can show at once.\n");
    const struct {
        uint32_t width, height;
    } frames[] = {{640, 360}, {1920, 1080}};
    std::vector<Ink> blocks;
    for (const auto& frame : frames) {
        SCOPED_TRACE(testing::Message() << frame.width << "x" << frame.height);
        const std::string size = std::to_string(frame.width) + "x" + std::to_string(frame.height);
        // No template is given, since the text size has to follow the frame. The outline is off so
        // that the ink is the letters alone and can be compared with the side margins.
        const RunResult result =
            Run(WithModule({"stream", "--srt", Path("long.srt").string(), "--fps", "10",
                            "--duration", "0.1", "--size", size, "--outline", "0"}));
        ASSERT_EQ(result.status, 0) << result.err;
        const FrameSet set{result.out, frame.width, frame.height};
        ASSERT_EQ(LinesOf(set, 0).size(), 2u) << "two lines, not one cut off";
        const Ink ink = InkOf(set, 0);
        // Within the side margins of 5 %.
        const uint32_t margin = frame.width / 20;
        EXPECT_GE(ink.left, margin);
        EXPECT_LE(ink.right, frame.width - margin);
        // A failed assertion above leaves the test at once, so both blocks are present when the
        // ratios below index them.
        blocks.push_back(ink);
    }
    // The same look at three times the size: the text three times as tall and as wide.
    const double taller =
        double(blocks[1].bottom - blocks[1].top) / (blocks[0].bottom - blocks[0].top);
    const double wider =
        double(blocks[1].right - blocks[1].left) / (blocks[0].right - blocks[0].left);
    EXPECT_NEAR(taller, 3.0, 0.3);
    EXPECT_NEAR(wider, 3.0, 0.3);
}

TEST_F(HostProgram, StreamSizesASubRipFontTagsRunByTheFrame)
{
    // size="32" is twice the default 16 at any size of frame: an H twice as tall as the plain
    // ones beside it, on their baseline.
    WriteFile(Path("sized.srt"),
              "1\n00:00:00,000 --> 00:00:01,000\nH <font size=\"32\">H</font> H\n");
    const struct {
        uint32_t width, height;
    } frames[] = {{640, 360}, {1920, 1080}};
    for (const auto& frame : frames) {
        SCOPED_TRACE(testing::Message() << frame.width << "x" << frame.height);
        const std::string size = std::to_string(frame.width) + "x" + std::to_string(frame.height);
        const RunResult result =
            Run(WithModule({"stream", "--srt", Path("sized.srt").string(), "--fps", "10",
                            "--duration", "0.1", "--size", size, "--outline", "0"}));
        ASSERT_EQ(result.status, 0) << result.err;
        const FrameSet set{result.out, frame.width, frame.height};
        // The letters, left to right: the rows each column of ink spans.
        struct Letter {
            uint32_t top = UINT32_MAX, bottom = 0;
        };
        std::vector<Letter> letters;
        bool inside = false;
        for (uint32_t x = 0; x < frame.width; ++x) {
            Letter column;
            for (uint32_t y = 0; y < frame.height; ++y) {
                // Faint edge pixels are dropped at half alpha, which keeps the gaps between
                // letters empty and the measured heights sharp.
                if (set.Pixel(0, x, y)[3] > 128) {
                    column.top = std::min(column.top, y);
                    column.bottom = y;
                }
            }
            // An empty column closes the current letter, and the next inked one opens another.
            // This works for H because its crossbar joins the two stems into one unbroken run of
            // columns; a character with a gap inside would count twice.
            if (column.top == UINT32_MAX) {
                inside = false;
                continue;
            }
            if (!inside)
                letters.push_back(column);
            inside = true;
            // Stems and crossbar cover different rows, so the letter's span grows to take in every
            // column of its run.
            letters.back().top = std::min(letters.back().top, column.top);
            letters.back().bottom = std::max(letters.back().bottom, column.bottom);
        }
        ASSERT_EQ(letters.size(), 3u);
        // Both rows belong to the letter, so 1 is added: rows 100 to 119 are 20 high, not 19.
        // Without it the ratio of two small heights would be off.
        const double plain = letters[0].bottom - letters[0].top + 1.0;
        EXPECT_NEAR((letters[1].bottom - letters[1].top + 1.0) / plain, 2.0, 0.15);
        EXPECT_NEAR(double(letters[1].bottom), double(letters[0].bottom), 1.0);
        EXPECT_NEAR(double(letters[2].bottom), double(letters[0].bottom), 1.0);
    }
}

TEST_F(HostProgram, StreamPlacesSubRipCuesWhereTheirKeypadAlignmentAsks)
{
    // A false pair has a meaning of its own: neither top nor middle is the bottom, neither left
    // nor right is centred. The last case has no tag and must land at the bottom centre.
    const struct {
        const char* tag;
        bool top, middle, left, right;
    } cases[] = {
        {"{\\an1}", false, false, true, false}, {"{\\an3}", false, false, false, true},
        {"{\\an5}", false, true, false, false}, {"{\\an7}", true, false, true, false},
        {"{\\an8}", true, false, false, false}, {"{\\an9}", true, false, false, true},
        {"", false, false, false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tag);
        WriteFile(Path("placed.srt"),
                  std::string("1\n00:00:00,000 --> 00:00:01,000\n") + test.tag + "Placed\n");
        // --position top moves only the cue that names no place.
        const RunResult result = StreamSubtitles("--srt", "placed.srt", {"--position", "bottom"});
        ASSERT_EQ(result.status, 0) << result.err;
        const Ink ink = InkOf(FrameSet{result.out, kSubWidth, kSubHeight}, 0);
        ASSERT_GT(ink.count, 50u);
        // One twentieth of the width, the same 5 % side margin that long lines are wrapped within.
        const uint32_t side = kSubWidth / 20;
        // The whole ink must lie in the top or bottom third, not just touch it. The middle is
        // compared by the midpoint of the ink, with a wider tolerance because letters do not fill
        // their picture evenly above and below.
        if (test.top)
            EXPECT_LT(ink.bottom, kSubHeight / 3);
        else if (test.middle)
            EXPECT_NEAR(int(ink.top + ink.bottom) / 2, int(kSubHeight) / 2, 8);
        else
            EXPECT_GT(ink.top, kSubHeight * 2 / 3);
        if (test.left)
            EXPECT_NEAR(int(ink.left), int(side), 3);
        else if (test.right)
            EXPECT_NEAR(int(ink.right), int(kSubWidth - side), 3);
        else
            EXPECT_NEAR(DoubleCentre(ink), int(kSubWidth), 6);
    }
}

TEST_F(HostProgram, StreamPlacesWebVttCuesWhereTheirSettingsAsk)
{
    // The expected columns follow from the percentages: on a canvas 320 wide, position 90 % with
    // line-right puts the right edge at 288, and 10 % with line-left puts the left edge at 32. The
    // align settings without a position go to the 5 % side margins.
    const struct {
        const char* settings;
        bool top;
        int left, right; // where the ink should start or end; -1 for anywhere
        bool centred;
    } cases[] = {
        {"line:0", true, -1, -1, true},
        {"line:-1", false, -1, -1, true},
        {"align:start", false, int(kSubWidth / 20), -1, false},
        {"align:end", false, -1, int(kSubWidth - kSubWidth / 20), false},
        {"position:90%,line-right align:right line:5%", true, -1, int(kSubWidth * 9 / 10), false},
        {"position:10%,line-left align:left", false, int(kSubWidth / 10), -1, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.settings);
        WriteFile(Path("placed.vtt"),
                  std::string("WEBVTT\n\n00:00.000 --> 00:01.000 ") + test.settings + "\nPlaced\n");
        const RunResult result = StreamSubtitles("--vtt", "placed.vtt");
        ASSERT_EQ(result.status, 0) << result.err;
        const Ink ink = InkOf(FrameSet{result.out, kSubWidth, kSubHeight}, 0);
        ASSERT_GT(ink.count, 50u);
        if (test.top) {
            EXPECT_LT(ink.bottom, kSubHeight / 3);
        } else {
            EXPECT_GT(ink.top, kSubHeight * 2 / 3);
        }
        // Left and right are checked separately and -1 skips a side, which is free to use because
        // no real column is negative. A case thus pins down one edge and leaves the other to the
        // text's width.
        if (test.left >= 0) {
            EXPECT_NEAR(int(ink.left), test.left, 4);
        }
        if (test.right >= 0) {
            EXPECT_NEAR(int(ink.right), test.right, 4);
        }
        if (test.centred) {
            EXPECT_NEAR(DoubleCentre(ink), int(kSubWidth), 6);
        }
    }
}

TEST_F(HostProgram, StreamLaysACueOfARegionInTheRegionTheHeaderDefines)
{
    // A region near the top left: without it the cue would go to the bottom left.
    WriteFile(Path("region.vtt"), "WEBVTT\n\nREGION\nid:r width:40% lines:1\n"
                                  "regionanchor:0%,0% viewportanchor:5%,10%\n\n"
                                  "00:00.000 --> 00:01.000 region:r align:start\nRegion\n");
    const RunResult result = StreamSubtitles("--vtt", "region.vtt");
    ASSERT_EQ(result.status, 0) << result.err;
    const Ink ink = InkOf(FrameSet{result.out, kSubWidth, kSubHeight}, 0);
    ASSERT_GT(ink.count, 50u);
    // The region's own top left corner is anchored 5 % across and 10 % down the canvas, so the ink
    // may not begin above a tenth of the height. Ink in the upper half rules out the usual place
    // at the bottom.
    EXPECT_GE(ink.top, kSubHeight / 10);
    EXPECT_LT(ink.bottom, kSubHeight / 2);
    EXPECT_NEAR(int(ink.left), int(kSubWidth / 20), 4);
}

TEST_F(HostProgram, StreamReportsRubyAndVerticalTextOncePerFile)
{
    // The timing lines are 3, 6, 9 and 12. The second ruby cue on 6 and the second vertical one on
    // 12 must add nothing, although one is vertical:rl and the other vertical:lr: both count as
    // the same kind.
    WriteFile(Path("reduced.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.000\n<ruby>a<rt>b</rt></ruby>\n\n"
                                   "00:01.000 --> 00:02.000\n<ruby>c<rt>d</rt></ruby>\n\n"
                                   "00:02.000 --> 00:03.000 vertical:rl\nDown\n\n"
                                   "00:03.000 --> 00:04.000 vertical:lr\nDown\n");
    const RunResult result = StreamSubtitles("--vtt", "reduced.vtt");
    ASSERT_EQ(result.status, 0) << result.err;
    // The error text is compared whole and not searched, so a repeated or additional report fails
    // the test.
    EXPECT_EQ(result.err,
              "marquill-host: " + Path("reduced.vtt").string() +
                  " line 3: ruby text is not drawn, only its base (reported once)\n"
                  "marquill-host: " +
                  Path("reduced.vtt").string() +
                  " line 9: vertical text is drawn horizontally, where a cue without line, "
                  "position and size settings goes (reported once)\n");
}

TEST_F(HostProgram, StreamKeepsCuesShownTogetherFromDrawingOverEachOther)
{
    // Two pairs of cues shown at once that ask for the same place: WebVTT's at line -1, and a
    // SubRip cue at the bottom left beside one at the bottom centre, both too wide to share a
    // row. Each pair's text makes two bands of ink, one above the other, that do not touch.
    const std::string wide = "Wide enough";
    WriteFile(Path("same.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.000 line:-1\nFirst\n\n"
                                "00:00.000 --> 00:01.000 line:-1\nSecond\n");
    WriteFile(Path("sides.srt"), "1\n00:00:00,000 --> 00:00:01,000\n{\\an1}" + wide +
                                     "\n\n2\n00:00:00,000 --> 00:00:01,000\n" + wide + "\n");
    for (const auto& [format, file] : {std::pair{"--vtt", "same.vtt"}, {"--srt", "sides.srt"}}) {
        SCOPED_TRACE(file);
        const RunResult result = StreamSubtitles(format, file);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<Ink> lines = LinesOf(FrameSet{result.out, kSubWidth, kSubHeight}, 0);
        // Cues drawn over each other would merge into one band. Which of the two goes on top is
        // left open; they need only be apart and both in the lower half.
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_LT(lines[0].bottom, lines[1].top);
        EXPECT_GT(lines[0].top, kSubHeight / 2);
    }
}

TEST_F(HostProgram, StreamDrawsANulInTheTextWithoutCuttingTheLine)
{
    const char withNulText[] = "WEBVTT\n\n00:00.000 --> 00:00.500\nbefore\0after\n";
    // The length is given because a string built from the pointer alone would stop at the NUL
    // after "before" and test nothing; 1 is taken off for the literal's own terminator.
    WriteFile(Path("nul.vtt"), std::string(withNulText, sizeof withNulText - 1));
    WriteFile(Path("plain.vtt"), "WEBVTT\n\n00:00.000 --> 00:00.500\nbefore\n");
    // A NUL in a timing line that does not read: the report quotes all of it.
    const char badTimingText[] =
        "WEBVTT\n\n00:00.000 --> 00:0\0x.500\nA\n\n00:01.000 --> 00:01.500\nB\n";
    WriteFile(Path("badnul.vtt"), std::string(badTimingText, sizeof badTimingText - 1));
    const RunResult reported = StreamSubtitles("--vtt", "badnul.vtt");
    // The first cue is dropped for its bad time, yet the second is good, so the run still
    // succeeds.
    EXPECT_EQ(reported.status, 0) << reported.err;
    // The NUL appears in the report as the three UTF-8 bytes of U+FFFD, followed by the rest of
    // the time. A report cut at the NUL would end after 00:0.
    EXPECT_NE(reported.err.find("badnul.vtt line 3: bad end time '00:0\xEF\xBF\xBDx.500'"),
              std::string::npos)
        << reported.err;
    const RunResult nul = StreamSubtitles("--vtt", "nul.vtt");
    const RunResult plain = StreamSubtitles("--vtt", "plain.vtt");
    ASSERT_EQ(nul.status, 0) << nul.err;
    ASSERT_EQ(plain.status, 0) << plain.err;
    const Ink withNul = InkOf(FrameSet{nul.out, kSubWidth, kSubHeight}, 0);
    const Ink without = InkOf(FrameSet{plain.out, kSubWidth, kSubHeight}, 0);
    // "before", a replacement character and "after": much wider than "before" alone.
    EXPECT_GT(withNul.right - withNul.left, (without.right - without.left) * 3 / 2);
}

TEST_F(HostProgram, ACueTheModuleRefusesIsReportedOnceAndSkippedAndTheRestShown)
{
    // The second cue has no font element, the third a word far wider than a picture may be.
    WriteFile(
        Path("mixed.cues"),
        "0 300 <font face=\"DejaVu Sans\" size=\"32\" color=\"#FFFFFF\">First</font>\n"
        "300 600 <p>no font element</p>\n"
        "600 900 <font size=\"400\">" +
            std::string(200, 'W') +
            "</font>\n"
            "900 1200 <font face=\"DejaVu Sans\" size=\"32\" color=\"#FFFFFF\">Last</font>\n");
    // Both commands draw the same cues but finish differently: stream needs a frame rate and
    // writes to standard output, strips needs an output path.
    for (const char* command : {"stream", "strips"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments = {command, "--cues", Path("mixed.cues").string(),
                                              "--size", "320x120"};
        if (std::string(command) == "stream")
            arguments.insert(arguments.end(), {"--fps", "10"});
        else
            arguments.insert(arguments.end(), {"-o", Path("mixed").string()});
        const RunResult result = Run(WithModule(arguments));
        // A refused cue does not fail the run, whereas render, which has a single markup to draw,
        // exits with a failure on the same error number.
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string refused = "mixed.cues line 2: drawing the cue: error 10021017: ";
        const size_t at = result.err.find(refused);
        EXPECT_NE(at, std::string::npos) << result.err;
        // The refused cue covers frames 3, 4 and 5, so a report for each frame would show up here.
        // If the first search found nothing, at + 1 wraps to 0 and this search finds nothing
        // either, leaving one clear failure.
        EXPECT_EQ(result.err.find(refused, at + 1), std::string::npos) << "reported once";
        EXPECT_NE(result.err.find("mixed.cues line 3: drawing the cue: error 10021010: "),
                  std::string::npos)
            << result.err;
        if (std::string(command) != "stream")
            continue;
        // Skipped cues keep their time: the last one ends at 1.2 s, hence 12 frames. Frames 4 and
        // 7 fall in the two refused cues and stay blank, while 0 and 10 fall in the good ones.
        ASSERT_EQ(result.out.size(), 12u * 320 * 120 * 4);
        const FrameSet frames{result.out, 320, 120};
        EXPECT_GT(InkOf(frames, 0).count, 50u);
        EXPECT_EQ(InkOf(frames, 4).count, 0u);
        EXPECT_EQ(InkOf(frames, 7).count, 0u);
        EXPECT_GT(InkOf(frames, 10).count, 50u);
    }
}

} // namespace

// ASS/SSA scripts through the host program: an event's colours, size, place, \pos point and
// box drawn as its script says, on stream and strips alike; a script given to --srt read as
// ASS; what is not drawn reported once; a video given as subtitles named in one line.

#include "host_program_fixture.h"
#include "png_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace marquill_test;

// A script the size of the tests' frame (320 x 160), so that its units are the frame's pixels:
// Plain is white DejaVu Sans 24 without outline or shadow, bottom centre, margins 10; Outlined
// has a blue outline of 3; Box an opaque green box padded by 4. `events` follow the Events
// Format line.
std::string Script(const std::string& events)
{
    return "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 160\n\n"
           "[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
           "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
           "Style: Plain,DejaVu Sans,24,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,"
           "100,100,0,0,1,0,0,2,10,10,10,1\n"
           "Style: Outlined,DejaVu Sans,24,&H00FFFFFF,&H000000FF,&H00FF0000,&H00000000,0,0,0,0,"
           "100,100,0,0,1,3,0,2,10,10,10,1\n"
           "Style: Box,DejaVu Sans,24,&H00FFFFFF,&H000000FF,&H0000FF00,&H00000000,0,0,0,0,"
           "100,100,0,0,3,4,0,2,10,10,10,1\n\n"
           "[Events]\n"
           "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" +
           events;
}

// One event of `style` shown in frame `frame` of a 10 fps stream, and only in it.
std::string Event(int frame, const std::string& style, const std::string& text)
{
    char times[64];
    std::snprintf(times, sizeof times, "0:00:%02d.%d0,0:00:%02d.%d0", frame / 10, frame % 10,
                  (frame + 1) / 10, (frame + 1) % 10);
    return std::string("Dialogue: 0,") + times + "," + style + ",,0,0,0,," + text + "\n";
}

// The pixels of one frame of a stream whose colour is near (red, green, blue), fully opaque.
struct Coloured {
    size_t count = 0;
    uint32_t left = UINT32_MAX, right = 0, top = UINT32_MAX, bottom = 0;
};

Coloured PixelsOf(const FrameSet& frames, size_t frame, int red, int green, int blue)
{
    Coloured found;
    for (uint32_t y = 0; y < frames.height; ++y) {
        for (uint32_t x = 0; x < frames.width; ++x) {
            const uint8_t* pixel = frames.Pixel(frame, x, y);
            if (pixel[3] != 255 || std::abs(pixel[2] - red) > 40 ||
                std::abs(pixel[1] - green) > 40 || std::abs(pixel[0] - blue) > 40)
                continue;
            ++found.count;
            found.left = std::min(found.left, x);
            found.right = std::max(found.right, x);
            found.top = std::min(found.top, y);
            found.bottom = std::max(found.bottom, y);
        }
    }
    return found;
}

class AssTitles : public HostProgram {
protected:
    RunResult Stream(const std::string& option, const std::string& file) const
    {
        return Run(WithModule(
            {"stream", option, Path(file).string(), "--fps", "10", "--size", "320x160"}));
    }
};

TEST_F(AssTitles, StreamDrawsEachEventsColoursPlaceAndLook)
{
    WriteFile(Path("look.ass"),
              Script(Event(0, "Plain", "{\\1c&H0000FF&}RRRR{\\1c&HFF0000&}BBBB") +
                     Event(1, "Plain", "{\\an8}Top") +
                     Event(2, "Plain", "{\\an7\\pos(200,30)}Here") + Event(3, "Box", "Boxed") +
                     Event(4, "Outlined", "Lined") + Event(5, "Plain", "{\\fs48}Big") +
                     Event(6, "Plain", "Big") + Event(7, "Plain", "{\\1a&H80&}Half")));
    const RunResult result = Stream("--ass", "look.ass");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_EQ(result.out.size(), 8u * kSubWidth * kSubHeight * 4);
    const FrameSet frames{result.out, kSubWidth, kSubHeight};

    // Red runs left of blue ones, at the bottom (BackColour and OutlineColour unused).
    const Coloured red = PixelsOf(frames, 0, 255, 0, 0);
    const Coloured blue = PixelsOf(frames, 0, 0, 0, 255);
    ASSERT_GT(red.count, 30u);
    ASSERT_GT(blue.count, 30u);
    EXPECT_LT(red.right, blue.left);
    EXPECT_GT(red.top, kSubHeight / 2);
    EXPECT_EQ(PixelsOf(frames, 0, 255, 255, 255).count, 0u);

    // \an8 at the top, 10 rows (MarginV) down.
    const Ink top = InkOf(frames, 1);
    ASSERT_GT(top.count, 30u);
    EXPECT_LT(top.bottom, kSubHeight / 2);
    EXPECT_GE(top.top, 10u);

    // \pos: the block's top left at (200, 30); the ink starts a little right of it and below
    // it by the picture's top margin and the room above the capitals.
    const Ink here = InkOf(frames, 2);
    ASSERT_GT(here.count, 30u);
    EXPECT_NEAR(int(here.left), 200, 4);
    EXPECT_GE(int(here.top), 30);
    EXPECT_LT(int(here.top), 30 + 16);

    // BorderStyle 3: an opaque box in the outline colour around the white text, no outline.
    const Coloured box = PixelsOf(frames, 3, 0, 255, 0);
    const Coloured boxText = PixelsOf(frames, 3, 255, 255, 255);
    ASSERT_GT(boxText.count, 30u);
    EXPECT_GT(box.count, 3 * boxText.count);
    EXPECT_LE(box.left + 4, boxText.left);
    EXPECT_GE(box.right, boxText.right + 4);
    EXPECT_LE(box.top, boxText.top);
    EXPECT_GE(box.bottom, boxText.bottom);

    // The outline in OutlineColour around the text, as the style's look and not the command
    // line's black one.
    const Coloured outline = PixelsOf(frames, 4, 0, 0, 255);
    const Coloured outlined = PixelsOf(frames, 4, 255, 255, 255);
    ASSERT_GT(outlined.count, 30u);
    EXPECT_GT(outline.count, outlined.count / 2);
    EXPECT_LT(outline.left, outlined.left);
    EXPECT_EQ(PixelsOf(frames, 4, 0, 0, 0).count, 0u);

    // \fs48 draws the text twice as high as the style's 24.
    const Ink big = InkOf(frames, 5);
    const Ink normal = InkOf(frames, 6);
    const double ratio = double(big.bottom - big.top + 1) / double(normal.bottom - normal.top + 1);
    EXPECT_NEAR(ratio, 2.0, 0.2);

    // \1a&H80& is half transparent: the text's alpha is 127, not 255.
    const Ink half = InkOf(frames, 7);
    ASSERT_GT(half.count, 30u);
    EXPECT_EQ(PixelsOf(frames, 7, 255, 255, 255).count, 0u);
    uint8_t most = 0;
    for (uint32_t y = half.top; y <= half.bottom; ++y) {
        for (uint32_t x = half.left; x <= half.right; ++x)
            most = std::max(most, frames.Pixel(7, x, y)[3]);
    }
    EXPECT_NEAR(most, 127, 2);
}

TEST_F(AssTitles, AScriptIsReadAsAssWhicheverOptionNamesIt)
{
    WriteFile(Path("named.srt"), Script(Event(0, "Plain", "{\\an8\\1c&H0000FF&}Red top")));
    const RunResult asAss = Stream("--ass", "named.srt");
    ASSERT_EQ(asAss.status, 0) << asAss.err;
    const Coloured red = PixelsOf(FrameSet{asAss.out, kSubWidth, kSubHeight}, 0, 255, 0, 0);
    EXPECT_GT(red.count, 30u);
    EXPECT_LT(red.bottom, kSubHeight / 2);
    for (const char* option : {"--srt", "--vtt"}) {
        SCOPED_TRACE(option);
        const RunResult result = Stream(option, "named.srt");
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.out == asAss.out);
    }
}

TEST_F(AssTitles, ReportsWhatItDoesNotDrawOnceWithItsLineAndDrawsTheText)
{
    WriteFile(Path("moving.ass"),
              Script(Event(0, "Plain", "{\\move(0,0,100,100)}One") +
                     Event(1, "Plain", "{\\move(0,0,100,100)\\p1}m 0 0 l 50 0 50 50{\\p0}Two")));
    const RunResult result = Stream("--ass", "moving.ass");
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string path = Path("moving.ass").string();
    EXPECT_EQ(result.err,
              "marquill-host: " + path +
                  " line 14: \\move is not drawn; left out, the text shown (reported once)\n"
                  "marquill-host: " +
                  path +
                  " line 15: a drawing (\\p1 ... \\p0) is not drawn; left out whole (reported "
                  "once)\n");
    const FrameSet frames{result.out, kSubWidth, kSubHeight};
    const Ink one = InkOf(frames, 0);
    const Ink two = InkOf(frames, 1);
    EXPECT_GT(one.count, 30u);
    // The drawing's commands are not drawn as text: "Two" is about as wide as "One".
    EXPECT_NEAR(int(two.right - two.left), int(one.right - one.left), 12);
}

TEST_F(AssTitles, StripsHoldWhatTheStreamDraws)
{
    WriteFile(Path("strips.ass"), Script(Event(0, "Box", "{\\1c&H0000FF&}Boxed red")));
    const RunResult stream = Stream("--ass", "strips.ass");
    ASSERT_EQ(stream.status, 0) << stream.err;
    const fs::path strips = Path("strips");
    const RunResult written = Run(WithModule(
        {"strips", "--ass", Path("strips.ass").string(), "--size", "320x160", "-o", strips}));
    ASSERT_EQ(written.status, 0) << written.err;
    const auto picture = ReadPng(strips / "000001.png");
    ASSERT_TRUE(picture);
    const int left = (int(kSubWidth) - picture->width) / 2;
    const int top = int(kSubHeight) - picture->height;
    const FrameSet frames{stream.out, kSubWidth, kSubHeight};
    EXPECT_GT(PixelsOf(frames, 0, 0, 255, 0).count, 100u);
    int differing = 0;
    for (int y = 0; y < picture->height; ++y) {
        for (int x = 0; x < picture->width; ++x)
            differing += picture->Alpha(x, y) != frames.Pixel(0, left + x, top + y)[3];
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(AssTitles, AFileThatIsNoTextIsNamedInOneLine)
{
    std::string mp4("\0\0\0\x20"
                    "ftypisom\0\0\x02\0",
                    16);
    mp4 += std::string(200000, '\x01');
    WriteFile(Path("input.mp4"), mp4);
    const std::string path = Path("input.mp4").string();
    const std::vector<std::vector<std::string>> commands = {
        {"stream", "--srt", path, "--fps", "10", "--size", "320x160"},
        {"stream", "--ass", path, "--fps", "10", "--size", "320x160"},
        {"strips", "--vtt", path, "--size", "320x160", "-o", Path("out").string()},
    };
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0] + " " + command[1]);
        const RunResult result = Run(WithModule(command));
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "marquill-host: " + path + " is a video file (MP4), not a subtitle file\n");
        EXPECT_EQ(result.out, "");
    }
}

} // namespace

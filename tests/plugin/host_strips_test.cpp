// The host program's strips command: each change of the titles drawn once into a PNG picture and
// listed with its times for ffmpeg's concat reader, a folder it cannot make, and Ctrl-C leaving a
// list of every picture drawn until then.

#include "host_program_fixture.h"
#include "png_picture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace marquill_test;

TEST_F(HostProgram, StripsDrawEachChangeOnceIntoTheFramesBottomAndListTheirTimes)
{
    WriteFile(Path("two.srt"), kTwoSubRipCues);
    const fs::path strips = Path("strips");
    const RunResult result =
        Run(WithModule({"stream", "--srt", Path("two.srt").string(), "--fps", "10", "--size",
                        "320x160", "--template", kWhiteSmall}));
    ASSERT_EQ(result.status, 0) << result.err;
    const RunResult written =
        Run(WithModule({"strips", "--srt", Path("two.srt").string(), "--size", "320x160",
                        "--template", kWhiteSmall, "-o", strips.string()}));
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_NE(written.out.find("titles.ffconcat: 2 pictures of "), std::string::npos)
        << written.out;
    const auto blank = ReadPng(strips / "blank.png");
    ASSERT_TRUE(blank);
    EXPECT_TRUE(std::all_of(blank->pixels.begin(), blank->pixels.end(),
                            [](uint8_t byte) { return byte == 0; }));
    // Every strip has one size: centred columns, even, down to the frame's bottom edge.
    const int width = blank->width;
    const int height = blank->height;
    EXPECT_EQ(width % 2, 0);
    EXPECT_EQ(height % 2, 0);
    EXPECT_LT(height, int(kSubHeight) * 2 / 3);
    // The first cue from 0 to 400 ms, a gap, the second from 600 to 1000 ms, and the blank strip
    // that ends the list, after the comment that says where the strips go.
    EXPECT_EQ(ReadFile(strips / "titles.ffconcat"),
              "ffconcat version 1.0\n"
              "# marquill-host strips: frame 320x160, at " +
                  std::to_string((int(kSubWidth) - width) / 2) + "," +
                  std::to_string(int(kSubHeight) - height) + ", " + std::to_string(width) + "x" +
                  std::to_string(height) +
                  "\n"
                  "file '000001.png'\noption framerate 1000\nduration 0.400\n"
                  "file 'blank.png'\noption framerate 1000\nduration 0.200\n"
                  "file '000002.png'\noption framerate 1000\nduration 0.400\n"
                  "file 'blank.png'\noption framerate 1000\nduration 0.040\n");
    const int left = (int(kSubWidth) - width) / 2;
    const int top = int(kSubHeight) - height;
    const FrameSet frames{result.out, kSubWidth, kSubHeight};
    const std::pair<const char*, size_t> pictures[] = {{"000001.png", 0}, {"000002.png", 6}};
    for (const auto& [name, frame] : pictures) {
        SCOPED_TRACE(name);
        const auto picture = ReadPng(strips / name);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, width);
        ASSERT_EQ(picture->height, height);
        // The strip holds all of the stream's frame: the same alpha where it lies, and nothing
        // of the frame's ink outside it.
        const Ink ink = InkOf(frames, frame);
        ASSERT_GT(ink.count, 50u);
        EXPECT_GE(int(ink.left), left);
        EXPECT_GE(int(ink.top), top);
        EXPECT_LT(int(ink.right), left + width);
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                differing += picture->Alpha(x, y) != frames.Pixel(frame, left + x, top + y)[3];
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(HostProgram, StripsReportAFolderThatCannotBeMade)
{
    WriteFile(Path("two.srt"), kTwoSubRipCues);
    WriteFile(Path("file"), "in the way");
    const RunResult result = Run(WithModule({"strips", "--srt", Path("two.srt").string(), "--size",
                                             "320x160", "-o", Path("file/sub").string()}));
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_NE(
        result.err.find("making the folder " + Path("file/sub").string() + ": Not a directory"),
        std::string::npos)
        << result.err;
}

TEST_F(HostProgram, InterruptedStripsListEveryPictureDrawnUntilThenWithStatus130)
{
    // 5,000 cues of 10 ms, each a picture of its own: far more than are drawn before the
    // signal, which comes once the tenth picture is in the folder.
    std::string cues;
    for (int i = 0; i < 5000; ++i)
        cues += std::to_string(i * 10) + " " + std::to_string(i * 10 + 10) +
                " <font face=\"DejaVu Sans\" size=\"20\" color=\"#FFFFFF\">Cue " +
                std::to_string(i) + "</font>\n";
    WriteFile(Path("many.cues"), cues);
    const std::pair<int, const char*> signals[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}};
    for (const auto& [signal, name] : signals) {
        SCOPED_TRACE(name);
        const fs::path folder = Path(std::string("many-") + name);
        const std::vector<std::string> arguments =
            WithModule({"strips", "--cues", Path("many.cues").string(), "--size", "160x60", "-o",
                        folder.string()});
        const pid_t child = StartQuietly(arguments);
        ASSERT_GT(child, 0);
        // The tenth picture is drawn after the first walk over every cue, which a sanitizer
        // build takes long over: wait for it as long as the program runs.
        int status = 0;
        const pid_t ended = WaitForFileWhileRunning(child, folder / "000010.png", status);
        ASSERT_EQ(ended, 0) << "ended with " << StatusOf(status) << " before the signal";
        kill(child, signal);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(StatusOf(status), 130);
        // A whole list, not its temporary file: every picture it names is there and reads, its
        // times run from 0 without a gap to where drawing stopped, and it ends on the blank
        // strip, as a finished list does.
        EXPECT_FALSE(fs::exists(folder / "titles.ffconcat.partial"));
        std::istringstream list(ReadFile(folder / "titles.ffconcat"));
        std::string line;
        ASSERT_TRUE(std::getline(list, line));
        EXPECT_EQ(line, "ffconcat version 1.0");
        std::vector<std::string> files;
        uint64_t milliseconds = 0;
        while (std::getline(list, line)) {
            if (line.starts_with("file '")) {
                files.push_back(line.substr(6, line.size() - 7));
                const auto picture = ReadPng(folder / files.back());
                ASSERT_TRUE(picture) << files.back();
            } else if (line.starts_with("duration ")) {
                milliseconds += uint64_t(std::lround(std::stod(line.substr(9)) * 1000));
            } else if (!line.starts_with("# marquill-host strips: frame 160x60, at ")) {
                EXPECT_EQ(line, "option framerate 1000");
            }
        }
        ASSERT_GE(files.size(), 11u);
        EXPECT_LT(files.size(), 5001u) << "stopped before the end";
        EXPECT_EQ(files.back(), "blank.png");
        // One picture of 10 ms per cue drawn, then the blank strip's 40 ms.
        EXPECT_EQ(milliseconds, (files.size() - 1) * 10 + 40);
        for (size_t i = 0; i + 1 < files.size(); ++i) {
            char expected[32];
            std::snprintf(expected, sizeof expected, "%06zu.png", i + 1);
            EXPECT_EQ(files[i], expected);
        }
    }
}

TEST_F(HostProgram, StripsSayWhatTheyAssumeWithoutARateUnlessQuiet)
{
    WriteFile(Path("two.srt"), kTwoSubRipCues);
    const struct {
        std::vector<std::string> options;
        bool noted;
        const char* duration; // of the first picture in the list
    } cases[] = {
        {{}, true, "duration 0.400"},
        {{"--quiet"}, false, "duration 0.400"},
        // At 30 frames a second the first cue's end at 400 ms lands on frame 12 (400.0 ms), and
        // the list changes a quarter of a frame before it.
        {{"--fps", "30"}, false, "duration 0.392"},
        {{"--fps", "30000/1001", "--quiet"}, false, "duration 0.392"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.options.size() << " options");
        std::vector<std::string> arguments = {
            "strips",  "--srt", Path("two.srt").string(), "--size",
            "320x160", "-o",    Path("out").string()};
        arguments.insert(arguments.end(), test.options.begin(), test.options.end());
        const RunResult result = Run(WithModule(arguments));
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.err.find("no frame rate given") != std::string::npos, test.noted)
            << result.err;
        if (!test.noted) {
            EXPECT_EQ(result.err, "");
        }
        const std::string list = ReadFile(Path("out") / "titles.ffconcat");
        EXPECT_NE(
            list.find("file '000001.png'\noption framerate 1000\n" + std::string(test.duration)),
            std::string::npos)
            << list;
    }
}

TEST_F(HostProgram, StripsRemoveWhatAnEarlierRunWroteAndNothingElse)
{
    WriteFile(Path("two.srt"), kTwoSubRipCues);
    WriteFile(Path("one.srt"), "1\n00:00:00,000 --> 00:00:00,400\nOne line\n");
    const fs::path folder = Path("out");
    const auto strips = [&](const char* file) {
        return Run(WithModule({"strips", "--srt", Path(file).string(), "--size", "320x160", "-o",
                               folder.string(), "--quiet"}));
    };
    ASSERT_EQ(strips("two.srt").status, 0);
    ASSERT_TRUE(fs::exists(folder / "000002.png"));
    // A band list and a picture that a run with more bands left, and the user's own files.
    WriteFile(folder / "titles-2.ffconcat", "old");
    WriteFile(folder / "blank-2.png", "old");
    WriteFile(folder / "000003.png", "old");
    WriteFile(folder / "poster.png", "mine");
    WriteFile(folder / "titles.ffconcat.txt", "mine");
    const RunResult again = strips("one.srt");
    ASSERT_EQ(again.status, 0) << again.err;
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names,
              (std::vector<std::string>{"000001.png", "blank.png", "poster.png", "titles.ffconcat",
                                        "titles.ffconcat.txt", "titles.filter"}));
}

} // namespace

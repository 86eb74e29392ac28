// Runs the marquill-host program the way a user does, with the module that was just built, and
// checks its exit status, what it prints and the files and streams it writes.

#include "host_program_fixture.h"
#include "ink_box.h"
#include "marquill/clip_defaults.h"

#include <cairo.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct RunResult {
    int status = -1; // the exit status, or 128 + the signal that ended the program
    std::string out;
    std::string err;
};

using marquill_test::ReadFile;
using marquill_test::WriteFile;

int StatusOf(int waitStatus)
{
    if (WIFEXITED(waitStatus))
        return WEXITSTATUS(waitStatus);
    return 128 + (WIFSIGNALED(waitStatus) ? WTERMSIG(waitStatus) : 0);
}

// Straight-alpha B, G, R, A frames of one stream, as the host writes them.
struct FrameSet {
    const std::string& bytes;
    uint32_t width;
    uint32_t height;

    const uint8_t* Pixel(size_t frame, uint32_t x, uint32_t y) const
    {
        const size_t offset = ((frame * height + y) * width + x) * 4;
        return reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
    }
};

// Where the visible pixels of one frame lie, and whether all of them are pure white.
struct Ink : marquill_test::InkBox {
    bool allWhite = true;
};

Ink InkOf(const FrameSet& frames, size_t frame)
{
    bool allWhite = true;
    const marquill_test::InkBox box = marquill_test::InkBoxOf(
        frames.width, frames.height,
        [&](uint32_t x, uint32_t y) { return frames.Pixel(frame, x, y); },
        [&](const uint8_t* pixel) {
            allWhite = allWhite && pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
        });
    return Ink{box, allWhite};
}

// The ink of each text line of one frame: the runs of rows that hold visible pixels, with the
// columns they span.
std::vector<Ink> LinesOf(const FrameSet& frames, size_t frame)
{
    std::vector<Ink> lines;
    bool inLine = false;
    for (uint32_t y = 0; y < frames.height; ++y) {
        const marquill_test::InkBox row = marquill_test::InkBoxOf(
            frames.width, 1, [&](uint32_t x, uint32_t) { return frames.Pixel(frame, x, y); });
        if (row.count == 0) {
            inLine = false;
            continue;
        }
        if (!inLine) {
            lines.push_back(Ink{});
            lines.back().top = y;
        }
        inLine = true;
        Ink& line = lines.back();
        line.count += row.count;
        line.left = std::min(line.left, row.left);
        line.right = std::max(line.right, row.right);
        line.bottom = y;
    }
    return lines;
}

// Twice the horizontal centre of an ink box, so that it stays a whole number.
int DoubleCentre(const Ink& ink)
{
    return int(ink.left + ink.right + 1);
}

struct DestroySurface {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, DestroySurface>;

const char kWhiteSmall[] = "<font face=\"DejaVu Sans\" size=\"24\" color=\"#FFFFFF\">{text}</font>";

// Two SubRip cues, the second of two lines, in CR LF with a byte order mark.
const char kTwoSubRipCues[] =
    "\xEF\xBB\xBF"
    "1\r\n00:00:00,000 --> 00:00:00,400\r\nOne line\r\n\r\n"
    "2\r\n00:00:00,600 --> 00:00:01,000\r\nA bold line\r\nthe bottom line\r\n";

// Runs the host program under test in the scratch folder of the test.
class HostProgram : public marquill_test::HostProgramTest {
protected:
    // Runs the host with `arguments`; standard output goes to `outputFd` when given, else to a
    // file that the result holds; standard input comes from `input`; it runs in `directory`
    // when one is given.
    RunResult Run(const std::vector<std::string>& arguments,
                  std::optional<int> outputFd = std::nullopt,
                  std::optional<int> errorFd = std::nullopt, const std::string& input = "/dev/null",
                  const std::string& directory = "") const
    {
        const fs::path outPath = folder_ / "stdout";
        const fs::path errPath = folder_ / "stderr";
        std::vector<char*> argv = HostArgv(arguments);
        const pid_t child = fork();
        if (child == 0) {
            constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;
            const int out = outputFd ? *outputFd : open(outPath.c_str(), kCreate, 0600);
            const int err = errorFd ? *errorFd : open(errPath.c_str(), kCreate, 0600);
            const int in = open(input.c_str(), O_RDONLY);
            if (out < 0 || err < 0 || in < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
                dup2(in, 0) < 0 || (!directory.empty() && chdir(directory.c_str()) != 0))
                _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        RunResult result;
        int waitStatus = 0;
        if (child < 0 || waitpid(child, &waitStatus, 0) != child)
            return result;
        result.status = StatusOf(waitStatus);
        result.out = outputFd ? "" : ReadFile(outPath);
        result.err = errorFd ? "" : ReadFile(errPath);
        return result;
    }

    // `arguments` followed by --plugin and the module under test.
    std::vector<std::string> WithModule(std::vector<std::string> arguments) const
    {
        arguments.push_back("--plugin");
        arguments.push_back(module_);
        return arguments;
    }

    fs::path Path(const std::string& name) const { return fs::path(folder_ / name); }

    // The size of the picture `markup` draws, as render reports it.
    std::pair<int, int> PictureSize(const std::string& markup) const
    {
        const RunResult result =
            Run(WithModule({"render", markup, "-o", Path("size.png").string()}));
        int width = 0;
        int height = 0;
        EXPECT_EQ(std::sscanf(result.out.c_str(), "%dx%d", &width, &height), 2) << result.err;
        return {width, height};
    }

    // A stream of `file` in `format` ("--srt", "--vtt") at 10 fps on a 320x160 canvas with the
    // small white template, no outline (so that the ink is the text's own) and `extra` options.
    RunResult StreamSubtitles(const std::string& format, const std::string& file,
                              std::vector<std::string> extra = {}) const
    {
        std::vector<std::string> arguments = {
            "stream",  format,       Path(file).string(), "--fps",     "10", "--size",
            "320x160", "--template", kWhiteSmall,         "--outline", "0"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return Run(WithModule(arguments));
    }
};

const char kRedHello[] = "<font face=\"DejaVu Sans\" size=\"48\" color=\"#FF0000\">Hello</font>";
const char kTwoCues[] =
    "# two white cues with a gap between them\n"
    "\n"
    "0 400 <font face=\"DejaVu Sans\" size=\"32\" color=\"#FFFFFF\">First</font>\n"
    "600 1000 <font face=\"DejaVu Sans\" size=\"32\" color=\"#FFFFFF\">Second</font>\n";

TEST_F(HostProgram, HelpExitsZeroAndListsEveryCommand)
{
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        const RunResult result = Run({flag});
        EXPECT_EQ(result.status, 0) << result.err;
        for (const char* command : {"info", "render", "stream", "--plugin"})
            EXPECT_NE(result.out.find(command), std::string::npos) << command;
    }
}

TEST_F(HostProgram, BadCommandLinesExitTwoWithTheReason)
{
    WriteFile(Path("good.cues"), kTwoCues);
    const std::string cues = Path("good.cues").string();
    const struct {
        std::vector<std::string> arguments;
        const char* reason;
    } cases[] = {
        {{}, "missing command"},
        {{"transcode"}, "unknown command 'transcode'"},
        {{"info", "--frobnicate"}, "unknown option '--frobnicate'"},
        {{"render", kRedHello}, "--output"},
        {{"render", "-o", Path("a.png").string()}, "missing MARKUP"},
        {{"render", kRedHello, "-o", Path("a.png").string(), "--seek", "soon"}, "--seek"},
        {{"render", kRedHello, "-o"}, "needs a value"},
        {{"stream", "--cues", cues, "--fps", "ten", "--size", "64x32"}, "--fps"},
        {{"stream", "--cues", cues, "--fps", "0", "--size", "64x32"}, "--fps"},
        {{"stream", "--cues", cues, "--fps", "10", "--size", "64by32"}, "--size"},
        {{"stream", "--cues", cues, "--fps", "10", "--size", "0x32"}, "--size"},
        {{"stream", "--cues", cues, "--fps", "10", "--size", "64x32", "--duration", "-1"},
         "--duration"},
        {{"stream", "--fps", "10", "--size", "64x32"}, "--cues"},
        {{"strips", "--cues", cues, "--size", "64x32"}, "missing --output FOLDER"},
        {{"strips", "--cues", cues, "-o", Path("x").string()}, "missing --size WxH"},
    };
    for (const auto& test : cases) {
        std::string joined;
        for (const std::string& argument : test.arguments)
            joined += argument + " ";
        SCOPED_TRACE(joined);
        const RunResult result = Run(test.arguments);
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_NE(result.err.find(test.reason), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
    }
}

TEST_F(HostProgram, MalformedCueLineIsAUsageErrorNamingItsLine)
{
    const char* badLines[] = {
        "500 100 <font>backwards</font>",
        "100 100 <font>empty span</font>",
        "100 <font>one time</font>",
        "0 1000",
        "0 1000   ",
        "zero 1000 <font>x</font>",
        "-5 1000 <font>x</font>",
    };
    for (const char* bad : badLines) {
        SCOPED_TRACE(bad);
        // Line 4 follows a cue, a comment and a blank line.
        WriteFile(Path("bad.cues"), std::string("0 100 <font>a</font>\n# note\n\n") + bad + "\n");
        const RunResult result = Run(WithModule(
            {"stream", "--cues", Path("bad.cues").string(), "--fps", "10", "--size", "64x32"}));
        EXPECT_EQ(result.status, kExitUsage);
        EXPECT_NE(result.err.find("line 4"), std::string::npos) << result.err;
        EXPECT_TRUE(result.out.empty());
    }
}

TEST_F(HostProgram, MissingModuleFailsWithTheLoaderMessage)
{
    const std::string missing = Path("nowhere.so").string();
    const RunResult result = Run({"info", "--plugin", missing});
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_NE(result.err.find("marquill-host: loading the module " + missing), std::string::npos)
        << result.err;
}

TEST_F(HostProgram, InfoDescribesTheHtmlClip)
{
    const RunResult result = Run(WithModule({"info"}));
    ASSERT_EQ(result.status, 0) << result.err;
    using namespace TavrinBased;
    const std::string expectedLines[] = {"Importer: Marquill",
                                         "record size: ",
                                         "0x01000000 (16777216)",
                                         std::string("format ") + kClipFormatName,
                                         std::to_string(kClipWidth) + " x " +
                                             std::to_string(kClipHeight),
                                         "pixel format " + std::to_string(kClipPixelFormat)};
    for (const std::string& expected : expectedLines) {
        EXPECT_NE(result.out.find(expected), std::string::npos) << expected << "\n" << result.out;
    }
}

TEST_F(HostProgram, InfoFindsTheModuleBesideTheProgramWithoutPlugin)
{
    const fs::path beside = fs::path(host_).parent_path() / "marquill.so";
    std::error_code missing;
    if (!fs::equivalent(beside, module_, missing))
        GTEST_SKIP() << "this build keeps the module away from the program";
    const RunResult result = Run({"info"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Module: " + beside.string()), std::string::npos) << result.out;
}

TEST_F(HostProgram, RenderWritesThePictureItReports)
{
    const fs::path png = Path("hello.png");
    const RunResult result =
        Run(WithModule({"render", kRedHello, "-o", png.string(), "--seek", "1500"}));
    ASSERT_EQ(result.status, 0) << result.err;
    int width = 0;
    int height = 0;
    ASSERT_EQ(std::sscanf(result.out.c_str(), "%dx%d", &width, &height), 2) << result.out;

    const SurfacePtr surface(cairo_image_surface_create_from_png(png.c_str()));
    ASSERT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(surface.get()), width);
    ASSERT_EQ(cairo_image_surface_get_height(surface.get()), height);
    const uint8_t* pixels = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const auto pixel = [&](int x, int y) { return pixels + y * stride + x * 4; };

    int opaqueRed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* p = pixel(x, y);
            opaqueRed += p[3] == 255 && p[2] == 255 && p[1] == 0 && p[0] == 0;
        }
    }
    EXPECT_GT(opaqueRed, 100);
    for (const auto& [x, y] :
         {std::pair{0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}}) {
        SCOPED_TRACE(testing::Message() << "corner " << x << "," << y);
        EXPECT_EQ(pixel(x, y)[3], 0);
    }
}

TEST_F(HostProgram, RenderOfMarkupWithoutFontElementFailsWithTheRenderersError)
{
    const fs::path png = Path("nothing.png");
    const RunResult result =
        Run(WithModule({"render", "<span size=\"48\">Hello</span>", "-o", png.string()}));
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_NE(result.err.find("marquill-host: drawing the markup: error 10021017: "),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(png));
}

TEST_F(HostProgram, StreamWritesOneCanvasPerFrameUntilTheEnd)
{
    WriteFile(Path("two.cues"), kTwoCues);
    constexpr uint32_t kWidth = 320;
    constexpr uint32_t kHeight = 120;
    const std::vector<std::string> base = {
        "stream", "--cues", Path("two.cues").string(), "--fps", "10", "--size", "320x120"};
    // Without --duration the stream ends with the last cue, here also after 1 s.
    const std::vector<std::string> durations[] = {{}, {"--duration", "1"}, {"--duration", "0.5"}};
    const size_t expectedFrames[] = {10, 10, 5};
    for (size_t i = 0; i < std::size(durations); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        std::vector<std::string> arguments = base;
        arguments.insert(arguments.end(), durations[i].begin(), durations[i].end());
        const RunResult result = Run(WithModule(arguments));
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out.size(), expectedFrames[i] * kWidth * kHeight * 4);
    }
}

TEST_F(HostProgram, StreamPlacesStraightAlphaPicturesNearTheBottomCentre)
{
    WriteFile(Path("two.cues"), kTwoCues);
    constexpr uint32_t kWidth = 320;
    constexpr uint32_t kHeight = 120;
    const RunResult result = Run(WithModule({"stream", "--cues", Path("two.cues").string(), "--fps",
                                             "10", "--size", "320x120", "--outline", "0"}));
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.out.size(), 10u * kWidth * kHeight * 4);
    const FrameSet frames{result.out, kWidth, kHeight};

    // Frames 0-3 show the first cue, 4 and 5 fall into the gap, 6-9 show the second.
    EXPECT_EQ(InkOf(frames, 4).count, 0u);
    EXPECT_EQ(InkOf(frames, 5).count, 0u);
    for (size_t frame : {0u, 3u, 6u, 9u}) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const Ink ink = InkOf(frames, frame);
        ASSERT_GT(ink.count, 50u);
        // White premultiplied by any alpha turns back into pure white.
        EXPECT_TRUE(ink.allWhite);
        EXPECT_GE(ink.top, kHeight / 2);
        EXPECT_LT(ink.bottom, kHeight - kHeight / 20);
        EXPECT_GT(ink.left, kWidth / 4);
        EXPECT_LT(ink.right, kWidth * 3 / 4);
    }
    EXPECT_EQ(result.out.compare(0, kWidth * kHeight * 4, result.out, 3 * kWidth * kHeight * 4,
                                 kWidth * kHeight * 4),
              0)
        << "a still cue gives the same picture in every frame";
    EXPECT_NE(InkOf(frames, 0).right - InkOf(frames, 0).left,
              InkOf(frames, 6).right - InkOf(frames, 6).left)
        << "the second cue shows its own text";
}

TEST_F(HostProgram, StreamCutsOffWhatDoesNotFitTheCanvas)
{
    WriteFile(Path("big.cues"),
              "0 1000 <font face=\"DejaVu Sans\" size=\"96\" color=\"#FFFFFF\">MMMMMMMM</font>\n");
    // The picture is many times wider than the canvas, and taller than the short canvas, whose
    // rows then show only the blank bottom margin of the picture.
    const struct {
        uint32_t width, height;
        bool inked;
    } canvases[] = {{40, 200, true}, {24, 10, false}, {1, 1, false}};
    for (const auto& canvas : canvases) {
        SCOPED_TRACE(testing::Message() << canvas.width << "x" << canvas.height);
        const std::string size = std::to_string(canvas.width) + "x" + std::to_string(canvas.height);
        const RunResult result = Run(WithModule(
            {"stream", "--cues", Path("big.cues").string(), "--fps", "4", "--size", size}));
        ASSERT_EQ(result.status, 0) << result.err;
        ASSERT_EQ(result.out.size(), 4u * canvas.width * canvas.height * 4);
        const Ink ink = InkOf(FrameSet{result.out, canvas.width, canvas.height}, 0);
        EXPECT_EQ(ink.count > 0, canvas.inked);
        if (canvas.inked) {
            EXPECT_EQ(ink.left, 0u);
            EXPECT_EQ(ink.right, canvas.width - 1);
        }
    }
}

TEST_F(HostProgram, StreamEndsQuietlyWhenTheReaderClosesThePipe)
{
    WriteFile(Path("two.cues"), kTwoCues);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    const RunResult result = Run(WithModule({"stream", "--cues", Path("two.cues").string(), "--fps",
                                             "10", "--size", "64x32"}),
                                 pipeEnds[1]);
    close(pipeEnds[1]);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
}

TEST_F(HostProgram, StreamReportsAnyOtherWriteError)
{
    WriteFile(Path("two.cues"), kTwoCues);
    const int full = open("/dev/full", O_WRONLY);
    if (full < 0)
        GTEST_SKIP() << "this system has no /dev/full";
    const RunResult result = Run(WithModule({"stream", "--cues", Path("two.cues").string(), "--fps",
                                             "10", "--size", "64x32"}),
                                 full);
    close(full);
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_NE(result.err.find("writing the video stream: No space left on device"),
              std::string::npos)
        << result.err;
}

// The canvas of the stream tests and the margin 5 % of its height gives.
constexpr uint32_t kSubWidth = 320;
constexpr uint32_t kSubHeight = 160;
constexpr uint32_t kSubMargin = 8;
// The rasteriser puts the baseline 10 rows above a picture's bottom edge.
constexpr int kBaselineAboveBottom = 10;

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
    ASSERT_EQ(result.out.size(), 10u * kSubWidth * kSubHeight * 4);
    const FrameSet frames{result.out, kSubWidth, kSubHeight};
    const int bottomHeight = PictureSize(Filled("the bottom line")).second;

    EXPECT_EQ(InkOf(frames, 4).count, 0u);
    EXPECT_EQ(InkOf(frames, 5).count, 0u);
    const std::vector<Ink> one = LinesOf(frames, 0);
    const std::vector<Ink> two = LinesOf(frames, 6);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(two.size(), 2u);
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
        SCOPED_TRACE(testing::Message() << test.options[0] << " " << test.options[1]);
        const RunResult result = StreamSubtitles("--srt", "one.srt", test.options);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::vector<Ink> lines = LinesOf(FrameSet{result.out, kSubWidth, kSubHeight}, 0);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(int(lines[0].bottom), test.baseline, 2);
        EXPECT_NEAR(DoubleCentre(lines[0]), int(kSubWidth), 6);
    }
}

TEST_F(HostProgram, StreamOfWebVttDrawsItsCues)
{
    WriteFile(Path("cues.vtt"), "WEBVTT\n\nNOTE skipped\n\n00:00.200 --> 00:00.500 align:start\n"
                                "<v Ann>Tom &amp; Jerry</v>\n");
    const RunResult result = StreamSubtitles("--vtt", "cues.vtt");
    ASSERT_EQ(result.status, 0) << result.err;
    ASSERT_EQ(result.out.size(), 5u * kSubWidth * kSubHeight * 4);
    const FrameSet frames{result.out, kSubWidth, kSubHeight};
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

TEST_F(HostProgram, StreamShowsProgressOnATerminalUnlessQuiet)
{
    WriteFile(Path("one.srt"), "1\n00:00:00,000 --> 00:00:01,000\nOne line\n");
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "--quiet" : "progress");
        int terminal = -1;
        int program = -1;
        // A container or build chroot may have no pseudo-terminals to hand out.
        if (openpty(&terminal, &program, nullptr, nullptr, nullptr) != 0)
            GTEST_SKIP() << "no terminal to run the host on: openpty failed: "
                         << std::strerror(errno);
        std::vector<std::string> arguments = {
            "stream", "--srt", Path("one.srt").string(), "--fps", "10", "--size", "64x32"};
        if (quiet)
            arguments.push_back("--quiet");
        const int out = open("/dev/null", O_WRONLY);
        const RunResult result = Run(WithModule(arguments), out, program);
        close(out);
        close(program);
        std::string shown;
        char buffer[4096];
        for (ssize_t got; (got = read(terminal, buffer, sizeof buffer)) > 0;)
            shown.append(buffer, static_cast<size_t>(got));
        close(terminal);
        EXPECT_EQ(result.status, 0) << shown;
        if (quiet) {
            EXPECT_EQ(shown, "");
            continue;
        }
        const size_t last = shown.find("\rmarquill-host: frame 10 of 10 (100 %), ");
        ASSERT_NE(last, std::string::npos) << shown;
        // The line is wiped at the end: as many spaces as it had, then the cursor back at the
        // line's start. (A sanitizer's exit report may follow.)
        const size_t end = shown.find('\r', last + 1);
        ASSERT_NE(end, std::string::npos) << shown;
        const std::string wipe = "\r" + std::string(end - last - 1, ' ') + "\r";
        EXPECT_EQ(shown.compare(end, wipe.size(), wipe), 0) << shown;
    }
}

// The picture of a PNG file as cairo reads it (premultiplied B, G, R, A), or none.
struct PngPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels; // rows of width * 4 bytes

    uint8_t Alpha(int x, int y) const { return pixels[(size_t(y) * width + x) * 4 + 3]; }
};

std::optional<PngPicture> ReadPng(const fs::path& path)
{
    const SurfacePtr surface(cairo_image_surface_create_from_png(path.c_str()));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    PngPicture picture;
    picture.width = cairo_image_surface_get_width(surface.get());
    picture.height = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const uint8_t* data = cairo_image_surface_get_data(surface.get());
    for (int y = 0; y < picture.height; ++y)
        picture.pixels.insert(picture.pixels.end(), data + size_t(y) * stride,
                              data + size_t(y) * stride + size_t(picture.width) * 4);
    return picture;
}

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
    // The first cue from 0 to 400 ms, a gap, the second from 600 to 1000 ms, and the blank strip
    // that ends the list.
    EXPECT_EQ(ReadFile(strips / "titles.ffconcat"),
              "ffconcat version 1.0\n"
              "file '000001.png'\noption framerate 1000\nduration 0.400\n"
              "file 'blank.png'\noption framerate 1000\nduration 0.200\n"
              "file '000002.png'\noption framerate 1000\nduration 0.400\n"
              "file 'blank.png'\noption framerate 1000\nduration 0.040\n");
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

// sRGB's relative luminance of a straight colour byte.
double Linear(double byte)
{
    const double c = byte / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The contrast between a frame's white text and what surrounds it, laid over a background of
// `background` (0 black, 255 white): the ratio of the mean relative luminance (+ 0.05, as WCAG
// counts it) of the text's solid pixels to that of the pixels within two of them.
double TextContrast(const FrameSet& frames, size_t frame, double background)
{
    const auto solid = [&](int x, int y) {
        const uint8_t* p = frames.Pixel(frame, uint32_t(x), uint32_t(y));
        return p[3] == 255 && p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    const auto luminance = [&](int x, int y) {
        const uint8_t* p = frames.Pixel(frame, uint32_t(x), uint32_t(y));
        const double a = p[3] / 255.0;
        const auto channel = [&](int c) { return Linear(p[c] * a + background * (1 - a)); };
        return 0.2126 * channel(2) + 0.7152 * channel(1) + 0.0722 * channel(0);
    };
    double text = 0, around = 0;
    double texts = 0, arounds = 0;
    const int width = int(frames.width), height = int(frames.height);
    for (int y = 2; y < height - 2; ++y) {
        for (int x = 2; x < width - 2; ++x) {
            if (solid(x, y)) {
                text += luminance(x, y);
                ++texts;
                continue;
            }
            bool near = false;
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
    if (texts == 0 || arounds == 0)
        return 0.0;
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

TEST_F(HostProgram, StreamPlacesSubRipCuesWhereTheirKeypadAlignmentAsks)
{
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
        const uint32_t side = kSubWidth / 20;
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
    EXPECT_GE(ink.top, kSubHeight / 10);
    EXPECT_LT(ink.bottom, kSubHeight / 2);
    EXPECT_NEAR(int(ink.left), int(kSubWidth / 20), 4);
}

TEST_F(HostProgram, StreamReportsRubyAndVerticalTextOncePerFile)
{
    WriteFile(Path("reduced.vtt"), "WEBVTT\n\n00:00.000 --> 00:01.000\n<ruby>a<rt>b</rt></ruby>\n\n"
                                   "00:01.000 --> 00:02.000\n<ruby>c<rt>d</rt></ruby>\n\n"
                                   "00:02.000 --> 00:03.000 vertical:rl\nDown\n\n"
                                   "00:03.000 --> 00:04.000 vertical:lr\nDown\n");
    const RunResult result = StreamSubtitles("--vtt", "reduced.vtt");
    ASSERT_EQ(result.status, 0) << result.err;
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
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_LT(lines[0].bottom, lines[1].top);
        EXPECT_GT(lines[0].top, kSubHeight / 2);
    }
}

TEST_F(HostProgram, StreamReadsTheFilesCharacterSetAndWarnsOfBytesThatAreNotUtf8)
{
    // "Café" in CP1252: drawn the same read as CP1252 by --charset or by the fallback, with a
    // warning naming the line when --charset is not given.
    WriteFile(Path("latin.srt"), "1\n00:00:00,000 --> 00:00:00,500\nCaf\xE9\n");
    WriteFile(Path("utf8.srt"), "1\n00:00:00,000 --> 00:00:00,500\nCaf\xC3\xA9\n");
    const RunResult utf8 = StreamSubtitles("--srt", "utf8.srt");
    const RunResult named = StreamSubtitles("--srt", "latin.srt", {"--charset", "CP1252"});
    const RunResult guessed = StreamSubtitles("--srt", "latin.srt");
    ASSERT_EQ(utf8.status, 0) << utf8.err;
    ASSERT_EQ(named.status, 0) << named.err;
    ASSERT_EQ(guessed.status, 0) << guessed.err;
    EXPECT_EQ(named.err, "");
    EXPECT_NE(guessed.err.find("latin.srt: not valid UTF-8 (first on line 3); read as CP1252"),
              std::string::npos)
        << guessed.err;
    EXPECT_EQ(named.out, utf8.out);
    EXPECT_EQ(guessed.out, utf8.out);
    const RunResult unknown = StreamSubtitles("--srt", "latin.srt", {"--charset", "KLINGON"});
    EXPECT_EQ(unknown.status, kExitFailed);
    EXPECT_NE(unknown.err.find("no such character set"), std::string::npos) << unknown.err;
}

TEST_F(HostProgram, StreamOfAValidFileWithoutCuesIsNoError)
{
    WriteFile(Path("empty.vtt"), "WEBVTT\n\nNOTE nothing to show\n");
    const RunResult bounded = StreamSubtitles("--vtt", "empty.vtt", {"--duration", "0.2"});
    EXPECT_EQ(bounded.status, 0) << bounded.err;
    ASSERT_EQ(bounded.out.size(), 2u * kSubWidth * kSubHeight * 4);
    EXPECT_EQ(InkOf(FrameSet{bounded.out, kSubWidth, kSubHeight}, 1).count, 0u);
    const RunResult open = StreamSubtitles("--vtt", "empty.vtt");
    EXPECT_EQ(open.status, 0) << open.err;
    EXPECT_TRUE(open.out.empty());
    EXPECT_NE(open.err.find("holds no cue to show"), std::string::npos) << open.err;
}

TEST_F(HostProgram, StreamDrawsANulInTheTextWithoutCuttingTheLine)
{
    const char withNulText[] = "WEBVTT\n\n00:00.000 --> 00:00.500\nbefore\0after\n";
    WriteFile(Path("nul.vtt"), std::string(withNulText, sizeof withNulText - 1));
    WriteFile(Path("plain.vtt"), "WEBVTT\n\n00:00.000 --> 00:00.500\nbefore\n");
    // A NUL in a timing line that does not read: the report quotes all of it.
    const char badTimingText[] =
        "WEBVTT\n\n00:00.000 --> 00:0\0x.500\nA\n\n00:01.000 --> 00:01.500\nB\n";
    WriteFile(Path("badnul.vtt"), std::string(badTimingText, sizeof badTimingText - 1));
    const RunResult reported = StreamSubtitles("--vtt", "badnul.vtt");
    EXPECT_EQ(reported.status, 0) << reported.err;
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

TEST_F(HostProgram, EachCommandShowsItsOwnHelpAndTheProgramItsVersion)
{
    const struct {
        const char* command;
        const char* shows;
        const char* notShown;
    } cases[] = {
        {"stream", "--fps RATE", "--seek"},
        {"strips", "titles.ffconcat", "--fps"},
        {"render", "--seek MS", "--srt"},
        {"info", "--plugin PATH", "--srt"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command);
        const RunResult result = Run({test.command, "--help"});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_NE(result.out.find(std::string("Usage: marquill-host ") + test.command),
                  std::string::npos)
            << result.out;
        EXPECT_NE(result.out.find(test.shows), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find(test.notShown), std::string::npos) << result.out;
    }
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("marquill-host ", 0), 0u) << version.out;
}

TEST_F(HostProgram, StreamReadsSubtitlesFromStandardInput)
{
    WriteFile(Path("two.srt"), kTwoSubRipCues);
    const RunResult named = StreamSubtitles("--srt", "two.srt");
    std::vector<std::string> arguments = {"stream",    "--srt",     "-",       "--fps",
                                          "10",        "--size",    "320x160", "--template",
                                          kWhiteSmall, "--outline", "0"};
    const RunResult piped =
        Run(WithModule(arguments), std::nullopt, std::nullopt, Path("two.srt").string());
    ASSERT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, named.out);
}

TEST_F(HostProgram, StreamTakesTheSizeRateAndDurationOfTheVideoItIsLike)
{
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed; scripts/bootstrap.sh installs them";
    const std::string video = Path("like.mkv").string();
    ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                           "testsrc2=size=96x54:rate=30000/1001 -frames:v 30 -c:v ffv1 '" +
                           video + "'")
                              .c_str()),
              0);
    WriteFile(Path("one.srt"), "1\n00:00:00,000 --> 00:00:00,300\nLike\n");
    const RunResult like =
        Run(WithModule({"stream", "--srt", Path("one.srt").string(), "--like", video}));
    ASSERT_EQ(like.status, 0) << like.err;
    // 30 frames of 96 x 54: the video's 30 frames at 30000/1001, not the 10 frames to the cue's
    // end.
    EXPECT_EQ(like.out.size(), 30u * 96 * 54 * 4);
    const RunResult typed = Run(WithModule({"stream", "--srt", Path("one.srt").string(), "--like",
                                            video, "--size", "64x32", "--duration", "0.1"}));
    ASSERT_EQ(typed.status, 0) << typed.err;
    EXPECT_EQ(typed.out.size(), 3u * 64 * 32 * 4) << "what is typed wins";
    const RunResult missing = Run(WithModule(
        {"stream", "--srt", Path("one.srt").string(), "--like", Path("nothing.mkv").string()}));
    EXPECT_EQ(missing.status, kExitFailed);
    EXPECT_NE(missing.err.find("ffprobe failed"), std::string::npos) << missing.err;
}

TEST_F(HostProgram, LikeReadsAVideoWhoseNameBeginsWithADashAsAFile)
{
    if (std::system("command -v ffmpeg >/dev/null && command -v ffprobe >/dev/null") != 0)
        GTEST_SKIP() << "ffmpeg and ffprobe are not installed; scripts/bootstrap.sh installs them";
    // Named as options of ffprobe would be: given to it as they are, they are read as options
    // (the second is one that takes no value, leaving ffprobe without a file).
    for (const std::string name : {"-like.mkv", "-hide_banner"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(std::system(("ffmpeg -nostdin -loglevel error -y -f lavfi -i "
                               "testsrc2=size=48x28:rate=10 -frames:v 3 -c:v ffv1 -f matroska '" +
                               Path(name).string() + "'")
                                  .c_str()),
                  0);
        WriteFile(Path("one.srt"), "1\n00:00:00,000 --> 00:00:00,100\nLike\n");
        const RunResult like = Run(WithModule({"stream", "--srt", "one.srt", "--like", name}),
                                   std::nullopt, std::nullopt, "/dev/null", folder_.path());
        ASSERT_EQ(like.status, 0) << like.err;
        EXPECT_EQ(like.out.size(), 3u * 48 * 28 * 4);
    }
}

TEST_F(HostProgram, CtrlCEndsTheStreamAfterAWholeFrameWithStatus130)
{
    WriteFile(Path("two.cues"), kTwoCues);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const std::vector<std::string> arguments =
        WithModule({"stream", "--cues", Path("two.cues").string(), "--fps", "10", "--size", "64x30",
                    "--duration", "3600", "--quiet"});
    std::vector<char*> argv = HostArgv(arguments);
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipeEnds[1], 1);
        close(pipeEnds[0]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    // Some frames, then Ctrl-C while the stream is blocked on the full pipe, then everything
    // that still comes.
    size_t received = 0;
    char buffer[1 << 16];
    while (received < 200000) {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof buffer);
        ASSERT_GT(got, 0);
        received += size_t(got);
    }
    usleep(100000);
    kill(child, SIGINT);
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        received += size_t(got);
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An exit of its own with 130, not death by the signal.
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(StatusOf(status), 130);
    const size_t frameBytes = 64 * 30 * 4;
    EXPECT_EQ(received % frameBytes, 0u) << "only whole frames";
    EXPECT_LT(received, 36000 * frameBytes) << "stopped long before the end";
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
        std::vector<char*> argv = HostArgv(arguments);
        const pid_t child = fork();
        if (child == 0) {
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ASSERT_GT(child, 0);
        // The tenth picture is drawn after the first walk over every cue, which a sanitizer
        // build takes long over: wait for it as long as the program runs.
        std::error_code unused;
        int status = 0;
        pid_t ended = 0;
        while (!fs::exists(folder / "000010.png", unused) &&
               (ended = waitpid(child, &status, WNOHANG)) == 0)
            usleep(10000);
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
            } else {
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
    for (const char* command : {"stream", "strips"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> arguments = {command, "--cues", Path("mixed.cues").string(),
                                              "--size", "320x120"};
        if (std::string(command) == "stream")
            arguments.insert(arguments.end(), {"--fps", "10"});
        else
            arguments.insert(arguments.end(), {"-o", Path("mixed").string()});
        const RunResult result = Run(WithModule(arguments));
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string refused = "mixed.cues line 2: drawing the cue: error 10021017: ";
        const size_t at = result.err.find(refused);
        EXPECT_NE(at, std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(refused, at + 1), std::string::npos) << "reported once";
        EXPECT_NE(result.err.find("mixed.cues line 3: drawing the cue: error 10021010: "),
                  std::string::npos)
            << result.err;
        if (std::string(command) != "stream")
            continue;
        ASSERT_EQ(result.out.size(), 12u * 320 * 120 * 4);
        const FrameSet frames{result.out, 320, 120};
        EXPECT_GT(InkOf(frames, 0).count, 50u);
        EXPECT_EQ(InkOf(frames, 4).count, 0u);
        EXPECT_EQ(InkOf(frames, 7).count, 0u);
        EXPECT_GT(InkOf(frames, 10).count, 50u);
    }
}

// A hostile input or place to write, and what the program must make of it: end by itself, with
// `status` and a message holding `message` on standard error, and leave nothing behind.
struct HostileCase {
    const char* name;
    // Makes the case's files in the test's folder; returns why the case cannot run here, or "".
    std::function<std::string()> prepare;
    std::vector<std::string> arguments;
    int status;
    std::string message;
    // What must hold afterwards.
    std::function<void()> check = [] {};
    // Undoes what `prepare` did outside the test's folder.
    std::function<void()> cleanup = [] {};
    // Runs on a thread of its own while the program runs.
    std::function<void()> during = {};
};

// A tmpfs mounted at `where` for the length of a scope, of `bytes` at most.
class SmallFileSystem {
public:
    SmallFileSystem(const fs::path& where, size_t bytes) : where_(where)
    {
        fs::create_directories(where);
        const std::string options = "size=" + std::to_string(bytes);
        if (mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ =
                std::string("a tmpfs cannot be mounted here (needs root): ") + std::strerror(errno);
    }
    ~SmallFileSystem() { Unmount(); }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    void Unmount()
    {
        if (mounted_)
            umount2(where_.c_str(), MNT_DETACH);
        mounted_ = false;
    }
    const std::string& why() const { return why_; }

    // Fills the file system up to `left` free bytes with a file named `name`.
    void FillUpTo(const std::string& name, size_t left) const
    {
        struct statvfs room {};
        ASSERT_EQ(statvfs(where_.c_str(), &room), 0);
        const size_t free = size_t(room.f_bavail) * room.f_frsize;
        ASSERT_GT(free, left);
        WriteFile(where_ / name, std::string(free - left, 'x'));
    }

private:
    fs::path where_;
    bool mounted_ = false;
    std::string why_;
};

// `milliseconds` as WebVTT's MM:SS.mmm.
std::string ClockOf(int milliseconds)
{
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02d:%02d.%03d", milliseconds / 60000,
                  milliseconds / 1000 % 60, milliseconds % 1000);
    return clock;
}

// `count` cues of 20 ms, each of its own text, so that each is a picture of its own.
std::string ManyCues(int count, int size)
{
    std::string cues;
    for (int i = 0; i < count; ++i)
        cues += std::to_string(i * 20) + " " + std::to_string(i * 20 + 20) +
                " <font face=\"DejaVu Sans\" size=\"" + std::to_string(size) +
                "\" color=\"#FFFFFF\">Title " + std::to_string(i * 7919) + "</font>\n";
    return cues;
}

// The files in `folder` whose names end with `suffix`.
std::vector<std::string> FilesEndingWith(const fs::path& folder, const std::string& suffix)
{
    std::vector<std::string> found;
    std::error_code unused;
    for (const auto& entry : fs::directory_iterator(folder, unused)) {
        if (entry.path().filename().string().ends_with(suffix))
            found.push_back(entry.path().filename().string());
    }
    return found;
}

TEST_F(HostProgram, HostileFilesAndPlacesEndTheRunCleanly)
{
    // A writer to a FIFO whose reader is gone gets EPIPE rather than the end of the test.
    signal(SIGPIPE, SIG_IGN);
    const fs::path disk = Path("disk");
    const fs::path titles = disk / "titles";
    std::optional<SmallFileSystem> small;
    const std::vector<std::string> strips = {"strips", "--size", "320x120", "-o"};
    const HostileCase cases[] = {
        {"strips into a folder of an earlier run on a file system that fills up",
         [&]() -> std::string {
             small.emplace(disk, size_t{4} << 20);
             if (!small->why().empty())
                 return small->why();
             WriteFile(Path("few.cues"), ManyCues(20, 20));
             WriteFile(Path("many.cues"), ManyCues(400, 40));
             const RunResult first = Run(WithModule({"strips", "--cues", Path("few.cues").string(),
                                                     "--size", "320x120", "-o", titles.string()}));
             EXPECT_EQ(first.status, 0) << first.err;
             EXPECT_TRUE(fs::exists(titles / "titles.ffconcat"));
             small->FillUpTo("filler", 96 << 10);
             return "";
         },
         {"strips", "--cues", Path("many.cues").string(), "--size", "320x120", "-o",
          titles.string()},
         kExitFailed,
         ": No space left on device",
         [&] {
             // The first run's list is gone with its pictures overwritten, and the second
             // run's never came: no list names a picture it does not hold.
             EXPECT_FALSE(fs::exists(titles / "titles.ffconcat"));
             EXPECT_EQ(FilesEndingWith(titles, ".partial"), std::vector<std::string>{});
         },
         [&] { small.reset(); }},
        {"100,000 WebVTT regions and 30,000 cues that name one",
         [&] {
             // Quadratic in the regions, this takes minutes: ctest's timeout ends it.
             std::string text = "WEBVTT\n\n";
             for (int i = 0; i < 100000; ++i)
                 text += "REGION\nid:r" + std::to_string(i) + " width:50%\n\n";
             for (int i = 0; i < 30000; ++i)
                 text += ClockOf(i * 10) + " --> " + ClockOf(i * 10 + 10) + " region:r0\nR\n\n";
             WriteFile(Path("regions.vtt"), text);
             return std::string();
         },
         {"stream", "--vtt", Path("regions.vtt").string(), "--fps", "1", "--size", "64x36",
          "--quiet"},
         0,
         "regions.vtt line " + std::to_string(3 + 3 * 256) + ": more than 256 regions"},
        {"a SubRip file cut shorter and shorter while it is read",
         [&] {
             std::string cues;
             for (int i = 0; i < 1000000; ++i)
                 cues += std::to_string(i + 1) + "\n00:00:00,000 --> 00:00:00,100\nCut\n\n";
             WriteFile(Path("cut.srt"), cues);
             return std::string();
         },
         {"stream", "--srt", Path("cut.srt").string(), "--fps", "10", "--size", "64x36", "--quiet"},
         0,
         "",
         [] {},
         [] {},
         [&] {
             // Whenever the cut falls (before, while or after the file is read), the text read
             // until then is drawn: never a fault.
             // It is cut shorter every millisecond, so that some cut falls inside the read.
             for (off_t size = 40 << 20; size > (1 << 20); size -= 1 << 20) {
                 ASSERT_EQ(truncate(Path("cut.srt").c_str(), size), 0);
                 usleep(1000);
             }
         }},
        {"a device that never ends",
         [] { return std::string(); },
         {"stream", "--srt", "/dev/zero", "--fps", "1", "--size", "64x36"},
         kExitFailed,
         "reading the subtitle file /dev/zero: more than 128 MiB from a stream"},
        {"a FIFO fed more than the bound",
         [&] {
             return mkfifo(Path("fifo.srt").c_str(), 0600) == 0 ? std::string()
                                                                : std::strerror(errno);
         },
         {"stream", "--srt", Path("fifo.srt").string(), "--fps", "1", "--size", "64x36"},
         kExitFailed,
         "fifo.srt: more than 128 MiB from a stream that is not a file",
         [] {},
         [] {},
         [&] {
             // SubRip cues until the program stops reading; a write to a FIFO its reader has
             // left fails with EPIPE, as SIGPIPE is ignored on this thread's writes.
             const int fifo = open(Path("fifo.srt").c_str(), O_WRONLY);
             ASSERT_GE(fifo, 0) << std::strerror(errno);
             std::string cues;
             for (int i = 0; i < 4096; ++i)
                 cues += "1\n00:00:00,000 --> 00:00:01,000\nFed\n\n";
             size_t fed = 0;
             for (ssize_t wrote = 0; (wrote = write(fifo, cues.data(), cues.size())) > 0;)
                 fed += size_t(wrote);
             close(fifo);
             EXPECT_GT(fed, size_t{128} << 20);
         }},
    };
    std::string skipped;
    for (const HostileCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string why = test.prepare();
        if (!why.empty()) {
            skipped += std::string(test.name) + ": " + why + "; ";
            test.cleanup();
            continue;
        }
        std::thread beside;
        if (test.during)
            beside = std::thread(test.during);
        const RunResult result = Run(WithModule(test.arguments));
        if (beside.joinable())
            beside.join();
        EXPECT_EQ(result.status, test.status) << result.err;
        EXPECT_NE(result.err.find(test.message), std::string::npos) << result.err;
        test.check();
        test.cleanup();
    }
    if (!skipped.empty())
        GTEST_SKIP() << "the other cases ran; skipped " << skipped;
}

} // namespace

// A test of the host program: the program and the module under test, as MARQUILL_HOST and
// MARQUILL_MODULE name them, and a scratch folder of the test's own; the program run as a user
// runs it, and the frames of its raw video read back.
#pragma once

#include "ink_box.h"
#include "scratch_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace marquill_test {

class HostProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* host = std::getenv("MARQUILL_HOST");
        const char* module = std::getenv("MARQUILL_MODULE");
        ASSERT_NE(host, nullptr) << "MARQUILL_HOST names the host program";
        ASSERT_NE(module, nullptr) << "MARQUILL_MODULE names the module";
        host_ = host;
        module_ = module;
    }

    // The argument vector that runs the host program with `arguments` through execv: pointers
    // into host_ and `arguments`, which must outlive it, and a null at the end.
    std::vector<char*> HostArgv(const std::vector<std::string>& arguments) const
    {
        std::vector<char*> argv{const_cast<char*>(host_.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        return argv;
    }

    // Starts the host program with `arguments`, its standard output and error to /dev/null and
    // TMPDIR set to `temporaryFolder` when one is given, and returns at once with its process.
    pid_t StartQuietly(const std::vector<std::string>& arguments,
                       const std::string& temporaryFolder = {}) const
    {
        std::vector<char*> argv = HostArgv(arguments);
        const pid_t child = fork();
        if (child == 0) {
            if (!temporaryFolder.empty())
                setenv("TMPDIR", temporaryFolder.c_str(), 1);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            execv(argv[0], argv.data());
            _exit(127);
        }
        return child;
    }

    // Waits, as long as `child` runs, for `file` to be there. Returns 0 when it came while the
    // child still runs, else the child, whose wait status is then in `status`.
    static pid_t WaitForFileWhileRunning(pid_t child, const std::filesystem::path& file,
                                         int& status)
    {
        std::error_code unused;
        pid_t ended = 0;
        while (!std::filesystem::exists(file, unused) &&
               (ended = waitpid(child, &status, WNOHANG)) == 0)
            usleep(10000);
        return ended;
    }

    std::string host_;
    std::string module_;
    ScratchFolder folder_;
};

inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;

struct RunResult {
    int status = -1; // the exit status, or 128 + the signal that ended the program
    std::string out;
    std::string err;
};

inline int StatusOf(int waitStatus)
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
struct Ink : InkBox {
    bool allWhite = true;
};

inline Ink InkOf(const FrameSet& frames, size_t frame)
{
    bool allWhite = true;
    const InkBox box = InkBoxOf(
        frames.width, frames.height,
        [&](uint32_t x, uint32_t y) { return frames.Pixel(frame, x, y); },
        [&](const uint8_t* pixel) {
            allWhite = allWhite && pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
        });
    return Ink{box, allWhite};
}

// The ink of each text line of one frame: the runs of rows that hold visible pixels, with the
// columns they span.
inline std::vector<Ink> LinesOf(const FrameSet& frames, size_t frame)
{
    std::vector<Ink> lines;
    bool inLine = false;
    for (uint32_t y = 0; y < frames.height; ++y) {
        const InkBox row = InkBoxOf(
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
inline int DoubleCentre(const Ink& ink)
{
    return int(ink.left + ink.right + 1);
}

inline constexpr char kWhiteSmall[] =
    "<font face=\"DejaVu Sans\" size=\"24\" color=\"#FFFFFF\">{text}</font>";

// Two SubRip cues, the second of two lines, in CR LF with a byte order mark.
inline constexpr char kTwoSubRipCues[] =
    "\xEF\xBB\xBF"
    "1\r\n00:00:00,000 --> 00:00:00,400\r\nOne line\r\n\r\n"
    "2\r\n00:00:00,600 --> 00:00:01,000\r\nA bold line\r\nthe bottom line\r\n";

// Runs the host program under test in the scratch folder of the test.
class HostProgram : public HostProgramTest {
protected:
    // Runs the host with `arguments`; standard output goes to `outputFd` when given, else to a
    // file that the result holds; standard input comes from `input`; it runs in `directory`
    // when one is given.
    RunResult Run(const std::vector<std::string>& arguments,
                  std::optional<int> outputFd = std::nullopt,
                  std::optional<int> errorFd = std::nullopt, const std::string& input = "/dev/null",
                  const std::string& directory = "") const
    {
        const std::filesystem::path outPath = folder_ / "stdout";
        const std::filesystem::path errPath = folder_ / "stderr";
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

    std::filesystem::path Path(const std::string& name) const
    {
        return std::filesystem::path(folder_ / name);
    }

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

inline constexpr char kRedHello[] =
    "<font face=\"DejaVu Sans\" size=\"48\" color=\"#FF0000\">Hello</font>";
inline constexpr char kTwoCues[] =
    "# two white cues with a gap between them\n"
    "\n"
    "0 400 <font face=\"DejaVu Sans\" size=\"32\" color=\"#FFFFFF\">First</font>\n"
    "600 1000 <font face=\"DejaVu Sans\" size=\"32\" color=\"#FFFFFF\">Second</font>\n";

// The canvas of the stream tests and the margin 5 % of its height gives.
inline constexpr uint32_t kSubWidth = 320;
inline constexpr uint32_t kSubHeight = 160;
inline constexpr uint32_t kSubMargin = 8;
// The rasteriser puts the baseline 10 rows above a picture's bottom edge.
inline constexpr int kBaselineAboveBottom = 10;

} // namespace marquill_test

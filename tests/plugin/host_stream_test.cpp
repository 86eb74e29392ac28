// The host program's stream command as a pipe of raw frames: one canvas a frame until the end,
// the pictures on it, a reader that goes away, where its subtitles come from (a file in any
// character set, standard input, the video it is like), the progress line and Ctrl-C.

#include "host_program_fixture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace marquill_test;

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

// Ctrl-C on a terminal reaches the whole pipeline, the stream and the program reading it, at
// any moment: as the program starts, as it loads the module, while it writes, as its reader goes
// away with the same signal. Whenever it comes, the stream ends with 130. Each run is a session
// of its own on a pseudo-terminal, whose interrupt character the test types.
TEST_F(HostProgram, CtrlCOnATerminalAlwaysEndsTheStreamWith130)
{
    WriteFile(Path("two.cues"), kTwoCues);
    const std::vector<std::string> arguments =
        WithModule({"stream", "--cues", Path("two.cues").string(), "--fps", "1000", "--size",
                    "64x30", "--duration", "3600", "--quiet"});
    std::vector<char*> argv = HostArgv(arguments);
    std::mt19937 random(20270103);
    std::uniform_int_distribution<int> delay(0, 120000); // microseconds
    constexpr int kRuns = 40;
    for (int run = 0; run < kRuns; ++run) {
        const int wait = delay(random);
        SCOPED_TRACE(testing::Message() << "Ctrl-C after " << wait << " us");
        int terminal = -1;
        int program = -1;
        if (openpty(&terminal, &program, nullptr, nullptr, nullptr) != 0)
            GTEST_SKIP() << "no terminal to run the host on: openpty failed: "
                         << std::strerror(errno);
        // The session: the stream into a reader that drops what it reads, both in the
        // terminal's foreground group; the session's leader ignores the signal and exits with
        // the stream's status. Each of the two says on `ready` when it takes the signal as a
        // program of the terminal does, the stream before it starts the program.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t session = fork();
        if (session == 0) {
            close(terminal);
            // The leader ignores the signal from the start; its two children take it as
            // programs of a terminal do.
            signal(SIGINT, SIG_IGN);
            if (setsid() < 0 || ioctl(program, TIOCSCTTY, 0) != 0)
                _exit(125);
            int pipeEnds[2];
            if (pipe(pipeEnds) != 0)
                _exit(125);
            const pid_t stream = fork();
            if (stream == 0) {
                signal(SIGINT, SIG_DFL);
                if (write(ready[1], "s", 1) != 1)
                    _exit(125);
                close(ready[1]);
                dup2(pipeEnds[1], 1);
                dup2(program, 2);
                close(pipeEnds[0]);
                close(pipeEnds[1]);
                execv(argv[0], argv.data());
                _exit(127);
            }
            const pid_t reader = fork();
            if (reader == 0) {
                signal(SIGINT, SIG_DFL);
                if (write(ready[1], "r", 1) != 1)
                    _exit(125);
                close(ready[1]);
                close(pipeEnds[1]);
                char buffer[1 << 16];
                while (read(pipeEnds[0], buffer, sizeof buffer) > 0) {
                }
                _exit(0);
            }
            close(pipeEnds[0]);
            close(pipeEnds[1]);
            int status = 0;
            waitpid(reader, nullptr, 0);
            if (waitpid(stream, &status, 0) != stream)
                _exit(126);
            _exit(StatusOf(status));
        }
        ASSERT_GT(session, 0);
        close(program);
        close(ready[1]);
        char said[2];
        ASSERT_EQ(read(ready[0], said, 1) + read(ready[0], said + 1, 1), 2);
        close(ready[0]);
        usleep(static_cast<useconds_t>(wait));
        ASSERT_EQ(write(terminal, "\x03", 1), 1);
        int status = 0;
        ASSERT_EQ(waitpid(session, &status, 0), session);
        close(terminal);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 130);
    }
}

} // namespace

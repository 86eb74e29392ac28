// The README's burn-in recipes, run as a user runs them: marquill-host streams the titles of a
// SubRip file into ffmpeg, or writes them as strips with a concat list that ffmpeg reads or
// that the GStreamer element marquilltitles lays over the video, or burns them in one command,
// over a generated test video with a sound. Reading the frames back shows where the titles
// changed the video and where it stayed the same.

#include "host_program_fixture.h"
#include "ink_box.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using marquill_test::kExitFailed;
using marquill_test::ReadFile;
using marquill_test::WriteFile;

constexpr uint32_t kWidth = 320;
constexpr uint32_t kHeight = 180;
constexpr uint32_t kFps = 10;
constexpr size_t kFrames = 30; // 3 s of test video

// Cue 1 covers frames 5 to 11, cue 2 (two lines) frames 16 to 21; the stream ends after frame
// 21, and the video goes on to frame 29.
const char kSubtitles[] = "1\r\n00:00:00,500 --> 00:00:01,200\r\nHello & <b>bye</b>\r\n\r\n"
                          "2\r\n00:00:01,600 --> 00:00:02,200\r\n<i>Two</i>\r\n<i>lines</i>\r\n";

bool InCue(size_t frame)
{
    return (frame >= 5 && frame <= 11) || (frame >= 16 && frame <= 21);
}

// `text` in single quotes for the shell.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs `command` with bash, failing when any command of a pipeline fails.
int RunShell(const std::string& command)
{
    const std::string line = "bash -o pipefail -c " + Quoted(command);
    const int status = std::system(line.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// A rectangle of the picture, inclusive; empty when left > right.
struct Box {
    uint32_t left = UINT32_MAX, top = UINT32_MAX, right = 0, bottom = 0;
    bool empty() const { return left > right; }
    bool Holds(uint32_t x, uint32_t y) const
    {
        return x >= left && x <= right && y >= top && y <= bottom;
    }
};

// Where frame `frame` of a straight-alpha BGRA stream has visible pixels, widened to whole
// 2 x 2 blocks: a 4:2:0 video carries one colour sample for each.
Box TitleBox(const std::string& stream, size_t frame)
{
    const size_t frameBytes = size_t{kWidth} * kHeight * 4;
    const auto* pixels = reinterpret_cast<const uint8_t*>(stream.data()) + frame * frameBytes;
    const marquill_test::InkBox ink =
        marquill_test::InkBoxOf(kWidth, kHeight, [&](uint32_t x, uint32_t y) {
            return pixels + (size_t{y} * kWidth + x) * 4;
        });
    if (!ink.any)
        return Box{};
    return Box{ink.left & ~1u, ink.top & ~1u, ink.right | 1u, ink.bottom | 1u};
}

// The differences between two 4:2:0 frames: how many samples differ, and how many of them lie
// outside `box` (chroma samples scaled to the picture).
struct Difference {
    size_t count = 0;
    size_t outside = 0;
};

Difference Compare(const uint8_t* plain, const uint8_t* burnt, const Box& box)
{
    Difference difference;
    const auto compare = [&](const uint8_t* a, const uint8_t* b, uint32_t width, uint32_t height,
                             uint32_t scale) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                if (a[size_t{y} * width + x] == b[size_t{y} * width + x])
                    continue;
                ++difference.count;
                difference.outside += !box.Holds(x * scale, y * scale);
            }
        }
    };
    const size_t luma = size_t{kWidth} * kHeight;
    const size_t chroma = luma / 4;
    compare(plain, burnt, kWidth, kHeight, 1);
    compare(plain + luma, burnt + luma, kWidth / 2, kHeight / 2, 2);
    compare(plain + luma + chroma, burnt + luma + chroma, kWidth / 2, kHeight / 2, 2);
    return difference;
}

class BurnInRecipe : public marquill_test::HostProgramTest {
protected:
    void SetUp() override
    {
        HostProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(RunShell("command -v ffmpeg >/dev/null"), 0)
            << "ffmpeg is not installed; scripts/bootstrap.sh installs it";
    }

    std::string File(const char* name) const { return Quoted(folder_ / name); }

    // Writes the subtitles and a 4:2:0 test video with a tone, as a camera or an encoder
    // would give, stored losslessly.
    void MakeInput()
    {
        std::ofstream(folder_ / "subs.srt", std::ios::binary) << kSubtitles;
        ASSERT_EQ(RunShell(kFfmpeg + "-f lavfi -i testsrc2=size=" + kSize + ":rate=" + kRate +
                           " -f lavfi -i sine=frequency=440:sample_rate=48000 -frames:v " +
                           std::to_string(kFrames) + " -t " + std::to_string(kFrames / kFps) +
                           " -pix_fmt yuv420p -c:v ffv1 -c:a flac " + File("input.mkv")),
                  0);
    }

    // The kinds of the streams of `name`.mkv, one a line ("video", "audio").
    std::string StreamKinds(const std::string& name)
    {
        const std::string listed = name + ".streams";
        EXPECT_EQ(RunShell("ffprobe -v error -show_entries stream=codec_type -of csv=p=0 " +
                           File((name + ".mkv").c_str()) + " > " + File(listed.c_str())),
                  0);
        return ReadFile(folder_ / listed);
    }

    // The host program's command line for `command` on the subtitles, with the module under test.
    std::string Host(const std::string& command) const
    {
        return Quoted(host_) + " " + command + " --srt " + File("subs.srt") + " --size " + kSize +
               " --plugin " + Quoted(module_);
    }

    // The frames of `name`.mkv as 4:2:0 bytes.
    std::string Frames(const std::string& name)
    {
        const std::string yuv = name + ".yuv";
        EXPECT_EQ(RunShell(kFfmpeg + "-i " + File((name + ".mkv").c_str()) +
                           " -f rawvideo -pix_fmt yuv420p " + File(yuv.c_str())),
                  0);
        return ReadFile(folder_ / yuv);
    }

    const std::string kFfmpeg = "ffmpeg -nostdin -hide_banner -loglevel error -y ";
    const std::string kSize = std::to_string(kWidth) + "x" + std::to_string(kHeight);
    const std::string kRate = std::to_string(kFps);
};

TEST_F(BurnInRecipe, TitlesChangeTheVideoOnlyInsideTheirBoxAndOnlyDuringTheirCues)
{
    MakeInput();
    const std::string stream = Host("stream") + " --fps " + kRate;
    // The README's recipe, with a lossless encoder so that the frames can be compared.
    ASSERT_EQ(RunShell(stream + " | " + kFfmpeg + "-i " + File("input.mkv") +
                       " -f rawvideo -pix_fmt bgra -s " + kSize + " -r " + kRate +
                       " -i - -filter_complex overlay=eof_action=pass -c:a copy -c:v ffv1 " +
                       File("output.mkv")),
              0);
    // The titles alone, to know where each frame's title lies.
    ASSERT_EQ(RunShell(stream + " > " + File("titles.bgra")), 0);
    EXPECT_EQ(StreamKinds("output"), "video\naudio\n") << "the sound is carried over";
    const std::string plain = Frames("input");
    const std::string burnt = Frames("output");
    const std::string titles = ReadFile(folder_ / "titles.bgra");
    const size_t frameBytes = size_t{kWidth} * kHeight * 3 / 2;
    ASSERT_EQ(plain.size(), kFrames * frameBytes);
    ASSERT_EQ(burnt.size(), plain.size()) << "the burnt video has every frame of the input";
    ASSERT_EQ(titles.size(), 22u * kWidth * kHeight * 4);

    for (size_t frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const Box box = frame < 22 ? TitleBox(titles, frame) : Box{};
        EXPECT_EQ(!box.empty(), InCue(frame));
        const auto* a = reinterpret_cast<const uint8_t*>(plain.data() + frame * frameBytes);
        const auto* b = reinterpret_cast<const uint8_t*>(burnt.data() + frame * frameBytes);
        const Difference difference = Compare(a, b, box);
        EXPECT_EQ(difference.outside, 0u);
        if (InCue(frame)) {
            EXPECT_GT(difference.count, 200u) << "the title shows";
            // The title ends in the lowest quarter of the picture, above its 5 % margin, and
            // spans the middle.
            EXPECT_GT(box.bottom, kHeight * 3 / 4);
            EXPECT_LT(box.bottom, kHeight - kHeight / 20);
            EXPECT_LT(box.left, kWidth / 2);
            EXPECT_GT(box.right, kWidth / 2);
        } else {
            EXPECT_EQ(difference.count, 0u) << "the plain video, unchanged";
        }
    }
}

TEST_F(BurnInRecipe, StripsThroughTheConcatListBurnTheSameFramesAsTheStream)
{
    MakeInput();
    // Both README recipes, the strips one as the fast one is written.
    ASSERT_EQ(RunShell(Host("stream") + " --fps " + kRate + " | " + kFfmpeg + "-i " +
                       File("input.mkv") + " -f rawvideo -pix_fmt bgra -s " + kSize + " -r " +
                       kRate + " -i - -filter_complex overlay=eof_action=pass -c:v ffv1 " +
                       File("streamed.mkv")),
              0);
    ASSERT_EQ(RunShell(Host("strips") + " -o " + File("titles") + " >/dev/null"), 0);
    ASSERT_EQ(RunShell(kFfmpeg + "-i " + File("input.mkv") + " -safe 0 -f concat -i " +
                       File("titles/titles.ffconcat") +
                       " -filter_complex_threads 1"
                       " -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass'"
                       " -c:v ffv1 " +
                       File("stripped.mkv")),
              0);
    const std::string plain = Frames("input");
    const std::string streamed = Frames("streamed");
    const std::string stripped = Frames("stripped");
    const size_t frameBytes = size_t{kWidth} * kHeight * 3 / 2;
    ASSERT_EQ(stripped.size(), kFrames * frameBytes) << "every frame of the input";
    ASSERT_EQ(streamed.size(), stripped.size());
    for (size_t frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        // The strips lie on the even rows and columns the whole-frame stream's titles lie on,
        // so ffmpeg blends the same pixels into the same 4:2:0 samples.
        EXPECT_EQ(stripped.compare(frame * frameBytes, frameBytes, streamed, frame * frameBytes,
                                   frameBytes),
                  0);
        EXPECT_EQ(stripped.compare(frame * frameBytes, frameBytes, plain, frame * frameBytes,
                                   frameBytes) != 0,
                  InCue(frame));
    }
}

TEST_F(BurnInRecipe, GStreamerElementLaysTheStripsOverTheVideoAndKeepsTheRestAndTheSound)
{
    const char* plugins = std::getenv("MARQUILL_GST_PLUGINS");
    if (plugins == nullptr)
        GTEST_SKIP() << "this build has no GStreamer element that gst-launch-1.0 can load "
                        "(MARQUILL_BUILD_GSTREAMER is off, or a sanitizer build)";
    if (RunShell("command -v gst-launch-1.0 >/dev/null") != 0)
        GTEST_SKIP() << "gst-launch-1.0 is not installed; scripts/bootstrap.sh installs it";
    MakeInput();
    ASSERT_EQ(RunShell(Host("strips") + " -o " + File("titles") + " >/dev/null"), 0);
    // The README's recipe, with Matroska, FFV1 and FLAC for MP4, H.264 and AAC so that the
    // frames can be compared.
    ASSERT_EQ(RunShell("GST_PLUGIN_PATH=" + Quoted(plugins) +
                       " gst-launch-1.0 -q -e filesrc location=" + File("input.mkv") +
                       " ! matroskademux name=demux demux.video_0 ! queue ! decodebin !"
                       " videoconvert ! marquilltitles location=" +
                       File("titles/titles.ffconcat") +
                       " ! videoconvert ! avenc_ffv1 ! matroskamux name=mux ! filesink location=" +
                       File("layered.mkv") +
                       " demux.audio_0 ! queue max-size-time=0 max-size-buffers=0"
                       " max-size-bytes=0 ! flacparse ! mux."),
              0);
    ASSERT_EQ(RunShell(kFfmpeg + "-i " + File("input.mkv") + " -safe 0 -f concat -i " +
                       File("titles/titles.ffconcat") +
                       " -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass'"
                       " -c:v ffv1 " +
                       File("stripped.mkv")),
              0);
    EXPECT_EQ(StreamKinds("layered"), "video\naudio\n") << "the sound is carried over";
    // The strip's size, from the blank strip's PNG header (width and height, big-endian, at
    // bytes 16 and 20); it lies at the frame's bottom centre.
    const std::string header = ReadFile(folder_ / "titles/blank.png").substr(16, 8);
    ASSERT_EQ(header.size(), 8u);
    const auto bigEndian = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = at; i < at + 4; ++i)
            value = value << 8 | static_cast<uint8_t>(header[i]);
        return value;
    };
    Box strip;
    strip.left = (kWidth - bigEndian(0)) / 2;
    strip.right = strip.left + bigEndian(0) - 1;
    strip.top = kHeight - bigEndian(4);
    strip.bottom = kHeight - 1;
    const std::string plain = Frames("input");
    const std::string layered = Frames("layered");
    const std::string stripped = Frames("stripped");
    const size_t luma = size_t{kWidth} * kHeight;
    const size_t frameBytes = luma * 3 / 2;
    ASSERT_EQ(layered.size(), kFrames * frameBytes) << "every frame of the input";
    ASSERT_EQ(stripped.size(), layered.size());
    for (size_t frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        const auto* a = reinterpret_cast<const uint8_t*>(plain.data() + frame * frameBytes);
        const auto* b = reinterpret_cast<const uint8_t*>(layered.data() + frame * frameBytes);
        const auto* c = reinterpret_cast<const uint8_t*>(stripped.data() + frame * frameBytes);
        // Outside the strip, and in every frame without a title, the video passes unchanged,
        // colours and all.
        const Difference difference = Compare(a, b, InCue(frame) ? strip : Box{});
        EXPECT_EQ(difference.outside, 0u);
        EXPECT_EQ(difference.count > 200, InCue(frame)) << difference.count << " samples changed";
        int lumaDifference = 0;
        for (size_t i = 0; i < luma; ++i)
            lumaDifference = std::max(lumaDifference, std::abs(int{b[i]} - int{c[i]}));
        // The same titles at the same place: the brightness within a few levels of ffmpeg's
        // overlay (the colour samples of the edges are averaged otherwise).
        EXPECT_LE(lumaDifference, 3);
    }
}

// The strips recipe's frames, as the README writes its two commands, with a lossless encoder.
class BurnCommand : public BurnInRecipe {
protected:
    void SetUp() override
    {
        BurnInRecipe::SetUp();
        if (HasFatalFailure())
            return;
        std::filesystem::create_directory(folder_ / "tmp");
        MakeInput();
    }

    // burn with the module under test and `words`, its temporary folder made in the scratch
    // folder's tmp/, run in the scratch folder; its standard error goes to burn.err.
    int Burn(const std::string& words) const
    {
        return RunShell("cd " + File("") + " && TMPDIR=" + File("tmp") + " " + Quoted(host_) +
                        " burn --plugin " + Quoted(module_) + " " + words + " 2> burn.err");
    }

    std::string Errors() const { return ReadFile(folder_ / "burn.err"); }

    // Whether burn left its temporary folder behind.
    bool TemporaryFilesLeft() const { return !std::filesystem::is_empty(folder_ / "tmp"); }
};

TEST_F(BurnCommand, BurnsTheFramesOfTheTwoCommandRecipeAndKeepsTheSound)
{
    ASSERT_EQ(RunShell(Host("strips") + " -o " + File("titles") + " >/dev/null"), 0);
    ASSERT_EQ(RunShell(kFfmpeg + "-i " + File("input.mkv") + " -safe 0 -f concat -i " +
                       File("titles/titles.ffconcat") +
                       " -filter_complex_threads 1"
                       " -filter_complex '[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass'"
                       " -c:a copy -c:v ffv1 " +
                       File("stripped.mkv")),
              0);
    ASSERT_EQ(Burn("--quiet input.mkv subs.srt burnt.mkv -c:v ffv1"), 0) << Errors();
    EXPECT_EQ(Errors(), "") << "--quiet leaves ffmpeg's errors alone";
    EXPECT_FALSE(TemporaryFilesLeft());
    EXPECT_EQ(StreamKinds("burnt"), "video\naudio\n") << "the sound is carried over";
    const std::string stripped = Frames("stripped");
    const std::string burnt = Frames("burnt");
    ASSERT_EQ(burnt.size(), kFrames * size_t{kWidth} * kHeight * 3 / 2) << "every frame";
    EXPECT_TRUE(burnt == stripped) << "the frames of the two commands";
    EXPECT_FALSE(burnt == Frames("input")) << "the titles show";
    // The sound itself, sample for sample.
    const std::string pcm = "-map 0:a -f s16le ";
    ASSERT_EQ(RunShell(kFfmpeg + "-i " + File("input.mkv") + " " + pcm + File("input.pcm")), 0);
    ASSERT_EQ(RunShell(kFfmpeg + "-i " + File("burnt.mkv") + " " + pcm + File("burnt.pcm")), 0);
    EXPECT_TRUE(ReadFile(folder_ / "burnt.pcm") == ReadFile(folder_ / "input.pcm"));
}

TEST_F(BurnCommand, RefusesToReplaceAFileUnlessToldTo)
{
    WriteFile(folder_ / "taken.mkv", "not to be lost");
    EXPECT_EQ(Burn("input.mkv subs.srt taken.mkv -c:v ffv1"), kExitFailed);
    EXPECT_NE(Errors().find("writing taken.mkv: the file exists; give --overwrite (-y)"),
              std::string::npos)
        << Errors();
    EXPECT_EQ(ReadFile(folder_ / "taken.mkv"), "not to be lost");
    EXPECT_EQ(Burn("--quiet input.mkv subs.srt input.mkv -c:v ffv1 -y"), kExitFailed)
        << "a -y after OUTPUT is ffmpeg's, and marquill-host refuses first";
    EXPECT_EQ(Burn("-y --quiet input.mkv subs.srt input.mkv -c:v ffv1"), kExitFailed);
    EXPECT_NE(Errors().find("it is the input video"), std::string::npos) << Errors();
    for (const char* overwrite : {"-y", "--overwrite"}) {
        SCOPED_TRACE(overwrite);
        EXPECT_EQ(Burn(std::string(overwrite) + " --quiet input.mkv subs.srt taken.mkv -c:v ffv1"),
                  0)
            << Errors();
        EXPECT_EQ(StreamKinds("taken"), "video\naudio\n");
    }
    EXPECT_FALSE(TemporaryFilesLeft());
}

TEST_F(BurnCommand, TakesNamesThatLookLikeOptionsOrProtocolsAsFiles)
{
    std::filesystem::copy_file(folder_ / "input.mkv", folder_ / "-in:put.mkv");
    std::filesystem::copy_file(folder_ / "subs.srt", folder_ / "-subs.srt");
    ASSERT_EQ(Burn("--quiet -- -in:put.mkv -subs.srt pipe:1.mkv -c:v ffv1"), 0) << Errors();
    EXPECT_TRUE(std::filesystem::exists(folder_ / "pipe:1.mkv")) << "a file, not standard output";
    std::filesystem::rename(folder_ / "pipe:1.mkv", folder_ / "named.mkv");
    EXPECT_EQ(StreamKinds("named"), "video\naudio\n");
}

TEST_F(BurnCommand, SaysWhatWentWrongAndLeavesNothingBehind)
{
    WriteFile(folder_ / "text.mkv", "no video here");
    const struct {
        const char* words;
        int status;
        const char* said;
        const char* output;
    } cases[] = {
        {"--quiet input.mkv subs.srt out1.mkv -c:v no-such-encoder", kExitFailed,
         "ffmpeg failed (exit 1)", "out1.mkv"},
        // FLAC sound copied into MP4: ffmpeg fails once it has made the file.
        {"--quiet input.mkv subs.srt out6.mp4", kExitFailed, "ffmpeg failed (exit 1)", "out6.mp4"},
        {"--quiet missing.mkv subs.srt out2.mkv", kExitFailed, "ffprobe failed", "out2.mkv"},
        {"--quiet --size 64x36 text.mkv subs.srt out3.mkv", kExitFailed,
         "the titles are laid out for 64x36 (--size), which may not be the video's size",
         "out3.mkv"},
        {"--quiet input.mkv missing.srt out4.mkv", kExitFailed, "missing.srt", "out4.mkv"},
        {"--quiet --size 640x360 input.mkv subs.srt out5.mkv -c:v ffv1", 0,
         "laid out for 640x360 (--size), but input.mkv is 320x180", "out5.mkv"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.words);
        EXPECT_EQ(Burn(test.words), test.status) << Errors();
        EXPECT_NE(Errors().find(test.said), std::string::npos) << Errors();
        EXPECT_FALSE(TemporaryFilesLeft());
        EXPECT_EQ(std::filesystem::exists(folder_ / test.output), test.status == 0)
            << "a failed burn leaves no cut file";
    }
}

// A signal sent to marquill-host alone (as `kill` sends it) reaches ffmpeg through it; ffmpeg
// ends its file, and burn ends with 130 once ffmpeg has gone, its strips removed. The output is
// a pipe the test reads, so that ffmpeg is surely still writing when the signal comes.
TEST_F(BurnCommand, StopsFfmpegOnASignalAndEndsWith130)
{
    const std::filesystem::path output = folder_ / "out.mkv";
    ASSERT_EQ(mkfifo(output.c_str(), 0600), 0);
    const std::vector<std::string> arguments = {"burn",
                                                "--plugin",
                                                module_,
                                                "-y",
                                                "--quiet",
                                                folder_ / "input.mkv",
                                                folder_ / "subs.srt",
                                                output.string(),
                                                "-c:v",
                                                "ffv1"};
    std::vector<char*> argv = HostArgv(arguments);
    const std::string tmp = folder_ / "tmp";
    const pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", tmp.c_str(), 1);
        const int quiet = open("/dev/null", O_WRONLY);
        dup2(quiet, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ASSERT_GT(child, 0);
    const int reader = open(output.c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    char buffer[4096];
    size_t received = 0;
    for (ssize_t got; received == 0 && (got = read(reader, buffer, sizeof buffer)) > 0;)
        received += size_t(got);
    ASSERT_GT(received, 0u) << "ffmpeg writes";
    kill(child, SIGINT);
    for (ssize_t got; (got = read(reader, buffer, sizeof buffer)) > 0;)
        received += size_t(got);
    close(reader);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(marquill_test::StatusOf(status), 130);
    EXPECT_FALSE(TemporaryFilesLeft());
    // ffmpeg stopped early: it wrote little more than the pipe held when the signal came, far
    // from the whole file (a few kilobytes of some 240).
    ASSERT_EQ(Burn("--quiet input.mkv subs.srt whole.mkv -c:v ffv1"), 0) << Errors();
    EXPECT_LT(received, std::filesystem::file_size(folder_ / "whole.mkv") / 2);
}

} // namespace

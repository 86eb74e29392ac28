// The README's burn-in recipes, run as a user runs them: marquill-host streams the titles of a
// SubRip file into ffmpeg, or writes them as strips with a concat list that ffmpeg reads or
// that the GStreamer element marquilltitles lays over the video, or burns them in one command,
// over a generated test video with a sound. Reading the frames back shows where the titles
// changed the video and where it stayed the same.

#include "host_program_fixture.h"
#include "ink_box.h"
#include "png_picture.h"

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
#include <future>
#include <sstream>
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
    const pid_t child = StartQuietly(arguments, folder_ / "tmp");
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

// Titles at the bottom and one at the top at the same time: cue 1 at the bottom on frames 5 to
// 11, cue 2 at the top on frames 8 to 21, cue 3 at the bottom on frames 16 to 21.
const char kTopAndBottom[] =
    "1\n00:00:00,500 --> 00:00:01,200\nA line at the bottom of the frame\n\n"
    "2\n00:00:00,800 --> 00:00:02,200\n{\\an8}And one at the top of the frame, as long\n\n"
    "3\n00:00:01,600 --> 00:00:02,200\nThe bottom line again, a little longer\n";

TEST_F(BurnInRecipe, StripsInBandsLaidAsStripsPrintsBurnTheSameFramesAsTheStream)
{
    // A frame large enough that the rows between the top and the bottom titles cost more to
    // blend than a second overlay.
    const std::string size = "1280x720";
    std::ofstream(folder_ / "subs.srt", std::ios::binary) << kTopAndBottom;
    ASSERT_EQ(RunShell(kFfmpeg + "-f lavfi -i testsrc2=size=" + size + ":rate=" + kRate +
                       " -frames:v " + std::to_string(kFrames) + " -pix_fmt yuv420p -c:v ffv1 " +
                       File("input.mkv")),
              0);
    const auto host = [&](const std::string& command) {
        return Quoted(host_) + " " + command + " --srt " + File("subs.srt") + " --size " + size +
               " --plugin " + Quoted(module_);
    };
    ASSERT_EQ(RunShell(host("stream") + " --fps " + kRate + " | " + kFfmpeg + "-i " +
                       File("input.mkv") + " -f rawvideo -pix_fmt bgra -s " + size + " -r " +
                       kRate + " -i - -filter_complex overlay=eof_action=pass -c:v ffv1 " +
                       File("streamed.mkv")),
              0);
    ASSERT_EQ(RunShell(host("strips") + " --fps " + kRate + " -o " + File("titles") + " > " +
                       File("strips.out")),
              0);
    // One band for the top title and one for the bottom ones, neither the frame's height; the
    // command that lays them, as strips prints it, run with the input and output put in.
    const std::string printed = ReadFile(folder_ / "strips.out");
    EXPECT_NE(printed.find("titles/titles.ffconcat: 1 pictures of "), std::string::npos) << printed;
    EXPECT_NE(printed.find("titles/titles-2.ffconcat: 2 pictures of "), std::string::npos)
        << printed;
    EXPECT_FALSE(std::ifstream(folder_ / "titles/titles-3.ffconcat").good());
    const std::string stem = "  ffmpeg -thread_queue_size 1024 -i INPUT ";
    const size_t command = printed.find(stem);
    ASSERT_NE(command, std::string::npos) << printed;
    std::string line = printed.substr(command + stem.size());
    line = line.substr(0, line.find('\n'));
    ASSERT_TRUE(line.ends_with(" -c:a copy OUTPUT")) << line;
    line.resize(line.size() - std::string("OUTPUT").size());
    ASSERT_EQ(RunShell(kFfmpeg + "-thread_queue_size 1024 -i " + File("input.mkv") + " " + line +
                       "-c:v ffv1 " + File("banded.mkv")),
              0);
    for (const char* list : {"titles/titles.ffconcat", "titles/titles-2.ffconcat"}) {
        SCOPED_TRACE(list);
        const std::string text = ReadFile(folder_ / list);
        const size_t at = text.find(", at ");
        ASSERT_NE(at, std::string::npos) << text;
        int left = 0, top = 0, width = 0, height = 0;
        ASSERT_EQ(std::sscanf(text.c_str() + at, ", at %d,%d, %dx%d", &left, &top, &width, &height),
                  4);
        EXPECT_LT(height, 720 / 4);
        EXPECT_EQ(left % 2, 0);
        EXPECT_EQ(top % 2, 0);
    }
    const std::string streamed = Frames("streamed");
    const std::string banded = Frames("banded");
    const std::string plain = Frames("input");
    const size_t frameBytes = size_t{1280} * 720 * 3 / 2;
    ASSERT_EQ(banded.size(), kFrames * frameBytes) << "every frame of the input";
    ASSERT_EQ(streamed.size(), banded.size());
    for (size_t frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        EXPECT_EQ(banded.compare(frame * frameBytes, frameBytes, streamed, frame * frameBytes,
                                 frameBytes),
                  0);
        EXPECT_EQ(banded.compare(frame * frameBytes, frameBytes, plain, frame * frameBytes,
                                 frameBytes) != 0,
                  frame >= 5 && frame <= 21);
    }
    const char* plugins = std::getenv("MARQUILL_GST_PLUGINS");
    if (plugins == nullptr || RunShell("command -v gst-launch-1.0 >/dev/null") != 0)
        GTEST_SKIP() << "no GStreamer element to run (a sanitizer build, or no gst-launch-1.0)";
    // The element, given the first list, lays both bands where ffmpeg's overlays do.
    ASSERT_EQ(RunShell("GST_PLUGIN_PATH=" + Quoted(plugins) +
                       " gst-launch-1.0 -q -e filesrc location=" + File("input.mkv") +
                       " ! matroskademux ! decodebin ! videoconvert ! marquilltitles location=" +
                       File("titles/titles.ffconcat") +
                       " ! videoconvert ! avenc_ffv1 ! matroskamux ! filesink location=" +
                       File("layered.mkv")),
              0);
    const std::string layered = Frames("layered");
    ASSERT_EQ(layered.size(), banded.size());
    const size_t luma = size_t{1280} * 720;
    for (size_t frame = 0; frame < kFrames; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        int most = 0;
        for (size_t i = frame * frameBytes; i < frame * frameBytes + luma; ++i)
            most = std::max(most, std::abs(int{static_cast<uint8_t>(layered[i])} -
                                           int{static_cast<uint8_t>(banded[i])}));
        EXPECT_LE(most, 3);
    }
}

// A long file of tiny frames (25 minutes, some 1,800 cues) whose cue times fall anywhere inside
// a frame: cue i
// from start to end, white for even i and grey for odd, none overlapping, some adjacent, some
// shorter than a frame.
struct TimingCue {
    uint64_t start = 0;
    uint64_t end = 0;
};

constexpr uint32_t kTimingSide = 64;
constexpr uint64_t kTimingMilliseconds = 25 * 60 * 1000;

std::vector<TimingCue> TimingCues()
{
    std::vector<TimingCue> cues;
    uint32_t state = 12345;
    const auto next = [&](uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    uint64_t time = 700;
    while (true) {
        const uint64_t gap = next(4) == 0 ? 0 : next(1000);
        const uint64_t length = next(5) == 0 ? 5 + next(40) : 100 + next(1000);
        if (time + gap + length >= kTimingMilliseconds - 1000)
            break;
        cues.push_back({time + gap, time + gap + length});
        time += gap + length;
    }
    return cues;
}

// What frame `frame` at `numerator`/`denominator` frames a second shows by the stream's rule:
// the cue whose start is at or before the frame's time and whose end after it; 0 for none, 1
// for a white cue, 2 for a grey one.
int StreamShows(const std::vector<TimingCue>& cues, uint64_t frame, uint64_t numerator,
                uint64_t denominator)
{
    // Frame n is at n * denominator / numerator s: at or after t ms when n * 1000 * denominator
    // >= t * numerator.
    const uint64_t scaled = frame * 1000 * denominator;
    const auto after =
        std::upper_bound(cues.begin(), cues.end(), scaled, [&](uint64_t at, const TimingCue& cue) {
            return at < cue.start * numerator;
        });
    if (after == cues.begin())
        return 0;
    const auto cue = after - 1;
    if (scaled >= cue->end * numerator)
        return 0;
    return (cue - cues.begin()) % 2 == 0 ? 1 : 2;
}

// The class of a luma sample of the titles over black: none, white or grey.
int ShownBy(uint8_t luma)
{
    return luma < 57 ? 0 : luma < 166 ? 2 : 1;
}

// A 2 x 2 block at even columns and rows of `picture` that the glyphs cover whole, as (x, y).
std::optional<std::pair<int, int>> OpaqueBlock(const marquill_test::PngPicture& picture)
{
    for (int y = 0; y + 1 < picture.height; y += 2) {
        for (int x = 0; x + 1 < picture.width; x += 2) {
            if (picture.Alpha(x, y) == 255 && picture.Alpha(x + 1, y) == 255 &&
                picture.Alpha(x, y + 1) == 255 && picture.Alpha(x + 1, y + 1) == 255)
                return std::pair{x, y};
        }
    }
    return std::nullopt;
}

class FrameExactStrips : public BurnInRecipe {
protected:
    // The frames of `source` (an input of ffmpeg) with the strips of `list` laid over them as
    // the README's recipe lays them, each as the class of its luma at (x, y); or why not.
    std::string Shown(const std::string& source, const std::string& list, int x, int y,
                      const std::string& out, std::vector<int>& shown)
    {
        const std::string path = (folder_ / out);
        if (RunShell(kFfmpeg + "-threads 1 " + source + " -safe 0 -f concat -i " + Quoted(list) +
                     " -filter_complex_threads 1 -filter_complex "
                     "'[0:v][1:v]overlay=(W-w)/2:H-h:eof_action=pass,crop=2:2:" +
                     std::to_string(x) + ":" + std::to_string(y) +
                     ",format=gray' -fps_mode passthrough -f rawvideo " + Quoted(path)) != 0)
            return "ffmpeg failed on " + source;
        const std::string bytes = ReadFile(path);
        shown.clear();
        for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
            shown.push_back(ShownBy(static_cast<uint8_t>(bytes[i])));
        return "";
    }

    // True when the GStreamer element can be run with gst-launch-1.0.
    static bool ElementRuns()
    {
        return std::getenv("MARQUILL_GST_PLUGINS") != nullptr &&
               RunShell("command -v gst-launch-1.0 >/dev/null") == 0;
    }

    // The frames of the Matroska `video` with the element laying the strips of `list`, classed
    // at (x, y) as Shown does, held to ffmpeg's `expected`; what differs goes to `faults`.
    void CompareElement(const std::string& video, const std::string& list, int x, int y,
                        const std::string& tag, const std::vector<int>& expected,
                        std::ostringstream& faults)
    {
        // Four columns of grey bytes are one row of four bytes (GStreamer pads rows to four),
        // two rows a frame; (x, y) is the first byte.
        const std::string out = folder_ / (tag + "-element.gray");
        const std::string crop = "videocrop left=" + std::to_string(x) +
                                 " top=" + std::to_string(y) +
                                 " right=" + std::to_string(int(kTimingSide) - x - 4) +
                                 " bottom=" + std::to_string(int(kTimingSide) - y - 2);
        if (RunShell("GST_PLUGIN_PATH=" + Quoted(std::getenv("MARQUILL_GST_PLUGINS")) +
                     " gst-launch-1.0 -q filesrc location=" + Quoted(video) +
                     " ! matroskademux ! decodebin ! videoconvert ! marquilltitles location=" +
                     Quoted(list) + " ! " + crop +
                     " ! videoconvert ! video/x-raw,format=GRAY8 ! filesink location=" +
                     Quoted(out)) != 0) {
            faults << "element: gst-launch-1.0 failed; ";
            return;
        }
        const std::string bytes = ReadFile(out);
        if (bytes.size() != expected.size() * 8) {
            faults << "element: " << bytes.size() / 8 << " frames of " << expected.size() << "; ";
            return;
        }
        size_t wrong = 0;
        for (size_t n = 0; n < expected.size(); ++n)
            wrong += ShownBy(static_cast<uint8_t>(bytes[n * 8])) != expected[n];
        if (wrong > 0)
            faults << "element: " << wrong << " frames differ from ffmpeg's; ";
    }
};

// Each rate and each container of the video: the strips' frames must be the stream's, and the
// element's those of ffmpeg's overlay.
TEST_F(FrameExactStrips, LightTheFramesTheStreamLightsAtAnyRateInAnyContainer)
{
    if (RunShell("ffmpeg -hide_banner -encoders 2>/dev/null | grep libvpx-vp9 >/dev/null") != 0)
        GTEST_SKIP() << "this ffmpeg has no VP9 encoder for the MP4 and WebM inputs";
    const std::vector<TimingCue> cues = TimingCues();
    ASSERT_GT(cues.size(), 1500u);
    {
        std::ofstream file(folder_ / "timing.cues");
        for (size_t i = 0; i < cues.size(); ++i)
            file << cues[i].start << " " << cues[i].end
                 << " <font face=\"DejaVu Sans\" size=\"28\" color=\""
                 << (i % 2 == 0 ? "#FFFFFF" : "#606060") << "\">\u2588\u2588</font>\n";
    }
    const struct Rate {
        const char* name;
        uint64_t numerator, denominator;
    } rates[] = {{"24000/1001", 24000, 1001},
                 {"25", 25, 1},
                 {"30000/1001", 30000, 1001},
                 {"50", 50, 1},
                 {"60000/1001", 60000, 1001}};
    const std::string seconds = std::to_string(kTimingMilliseconds / 1000);
    const std::string side = std::to_string(kTimingSide);
    // Every rate on a thread of its own: each is ffmpeg's work on tiny frames, one at a time.
    std::vector<std::future<std::string>> runs;
    for (const Rate& rate : rates) {
        runs.push_back(std::async(std::launch::async, [&, rate]() -> std::string {
            const std::string tag =
                std::to_string(rate.numerator) + "-" + std::to_string(rate.denominator);
            const std::string generated = "-f lavfi -i color=black:size=" + side + "x" + side +
                                          ":rate=" + rate.name + ":d=" + seconds;
            const std::string mp4 = (folder_ / (tag + ".mp4"));
            if (RunShell(kFfmpeg + "-threads 1 " + generated +
                         " -c:v libvpx-vp9 -threads 1 -deadline realtime -cpu-used 8 -b:v 20k " +
                         Quoted(mp4)) != 0)
                return "making the video failed";
            // Matroska and WebM keep frame times to the millisecond.
            for (const char* container : {".mkv", ".webm"}) {
                if (RunShell(kFfmpeg + "-i " + Quoted(mp4) + " -c copy " +
                             Quoted((folder_ / (tag + container)))) != 0)
                    return std::string("remuxing to ") + container + " failed";
            }
            const std::string strips = (folder_ / ("strips-" + tag));
            if (RunShell(Quoted(host_) + " strips --cues " + File("timing.cues") + " --like " +
                         Quoted(mp4) + " --outline 0 --quiet --plugin " + Quoted(module_) + " -o " +
                         Quoted(strips) + " >/dev/null") != 0)
                return "strips failed";
            // A pixel that every title covers whole, from the first strip and the list's place.
            const auto first = marquill_test::ReadPng(strips + "/000001.png");
            if (!first)
                return "no first strip";
            const auto block = OpaqueBlock(*first);
            if (!block)
                return "no pixel of the first strip is covered whole";
            const int x = (int(kTimingSide) - first->width) / 2 + block->first;
            const int y = int(kTimingSide) - first->height + block->second;
            const std::string list = strips + "/titles.ffconcat";
            const std::pair<std::string, std::string> sources[] = {
                {"MP4", "-i " + Quoted(mp4)},
                {"Matroska", "-i " + Quoted((folder_ / (tag + ".mkv")))},
                {"WebM", "-i " + Quoted((folder_ / (tag + ".webm")))},
                {"lavfi", generated}};
            std::ostringstream faults;
            // The element too, over the Matroska video, where GStreamer is there.
            const bool element = rate.numerator == 30000 && ElementRuns();
            for (const auto& [kind, source] : sources) {
                std::vector<int> shown;
                const std::string failed =
                    Shown(source, list, x, y, tag + "-" + kind + ".gray", shown);
                if (!failed.empty())
                    return failed;
                if (element && kind == "Matroska")
                    CompareElement(folder_ / (tag + ".mkv"), list, x, y, tag, shown, faults);
                const uint64_t frames =
                    (kTimingMilliseconds * rate.numerator + 1000 * rate.denominator - 1) /
                    (1000 * rate.denominator);
                if (shown.size() != frames) {
                    faults << kind << ": " << shown.size() << " frames of " << frames << "; ";
                    continue;
                }
                size_t wrong = 0, firstWrong = 0, lit = 0;
                for (uint64_t n = 0; n < frames; ++n) {
                    const int expected = StreamShows(cues, n, rate.numerator, rate.denominator);
                    lit += expected != 0;
                    if (shown[n] != expected && wrong++ == 0)
                        firstWrong = n;
                }
                if (lit < frames / 4)
                    faults << kind << ": only " << lit << " frames with a title; ";
                if (wrong > 0)
                    faults << kind << ": " << wrong << " frames differ, the first " << firstWrong
                           << " shows " << shown[firstWrong] << " for "
                           << StreamShows(cues, firstWrong, rate.numerator, rate.denominator)
                           << "; ";
            }
            return faults.str();
        }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(rates[i].name);
        EXPECT_EQ(runs[i].get(), "");
    }
}

} // namespace

// The ffmpeg command line of burn: every band of strips an input of its own and a link of the
// overlay chain at its place, the video's other streams kept, the encoder options passed on or
// a default for the container, INPUT and OUTPUT as files whatever their names.

#include "commands/burn_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace marquill_host;

// Options for burning into `output` with the video fixed to in.mkv. An empty `encoder` stands for
// a user who gave no encoder options, which makes BurnArguments choose a default by the container.
BurnOptions Options(std::string output, std::vector<std::string> encoder = {})
{
    BurnOptions options;
    options.video = "in.mkv";
    options.output = std::move(output);
    options.encoder = std::move(encoder);
    return options;
}

// The words of `arguments` from `from` up to, not including, `to`.
std::vector<std::string> Between(const std::vector<std::string>& arguments, const std::string& from,
                                 const std::string& to)
{
    // The end is searched from `begin` onward, so an earlier `to` is not taken. Where `from` is
    // absent the result is empty, and where `to` is absent it runs to the last word, so either way
    // the comparison with the expected words fails.
    const auto begin = std::find(arguments.begin(), arguments.end(), from);
    const auto end = std::find(begin, arguments.end(), to);
    return {begin, end};
}

TEST(BurnArguments, ChainsAnOverlayForEachBandAtItsPlace)
{
    // A band is its list file, then its left and top place in the video: 40 and 600 become
    // overlay=40:600.
    const OverlayBand bottom{"/t/bottom.ffconcat", 40, 600};
    const OverlayBand top{"/t/top.ffconcat", 100, 0};
    const OverlayBand side{"/t/side.ffconcat", 0, 300};
    // Input 0 is the video, so the first band is input 1, and each link lays its band over the
    // result of the link before it. Links are joined by the labels b1, b2 and so on, but the last
    // is named "titled", which is the label mapped to the output. Without bands a null filter
    // still provides it. eof_action=pass lets the video run on once a band's list has ended.
    const struct {
        std::vector<OverlayBand> bands;
        const char* graph;
    } cases[] = {
        {{}, "[0:v]null[titled]"},
        {{bottom}, "[0:v][1:v]overlay=40:600:eof_action=pass[titled]"},
        {{bottom, top},
         "[0:v][1:v]overlay=40:600:eof_action=pass[b1];"
         "[b1][2:v]overlay=100:0:eof_action=pass[titled]"},
        {{bottom, top, side},
         "[0:v][1:v]overlay=40:600:eof_action=pass[b1];"
         "[b1][2:v]overlay=100:0:eof_action=pass[b2];"
         "[b2][3:v]overlay=0:300:eof_action=pass[titled]"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.graph);
        EXPECT_EQ(FilterGraph(test.bands), test.graph);
        const std::vector<std::string> arguments = BurnArguments(Options("out.mkv"), test.bands);
        // The inputs in the order the graph numbers them: the video, then each band's list.
        std::vector<std::string> inputs;
        // Stops one word early because the word after each -i is read as its value.
        for (size_t i = 0; i + 1 < arguments.size(); ++i) {
            if (arguments[i] == "-i")
                inputs.push_back(arguments[i + 1]);
        }
        // The video gets the file: prefix while the lists go in as their plain paths. A changed
        // order would lay a band at another band's place, as the graph refers to inputs by number.
        std::vector<std::string> expected = {"file:in.mkv"};
        for (const OverlayBand& band : test.bands)
            expected.push_back(band.list);
        EXPECT_EQ(inputs, expected);
        EXPECT_EQ(Between(arguments, "-filter_complex_threads", "-map"),
                  (std::vector<std::string>{"-filter_complex_threads", "1", "-filter_complex",
                                            test.graph}));
    }
}

TEST(BurnArguments, KeepsTheOtherStreamsAsTheContainerTakesThem)
{
    const OverlayBand band{"/t/titles.ffconcat", 0, 0};
    // The question mark makes a mapping optional, so a video without sound or subtitles does not
    // stop ffmpeg. Matroska also keeps attachments, such as fonts. MP4 and WebM take subtitles
    // only in their own text formats, hence mov_text and webvtt instead of a copy. The extension
    // is matched whatever its case.
    const struct {
        const char* output;
        std::vector<std::string> streams; // from the first -map to the encoding
    } cases[] = {
        {"out.mkv",
         {"-map", "[titled]", "-map", "0:a?", "-map", "0:s?", "-c:a", "copy", "-c:s", "copy",
          "-map", "0:t?", "-c:t", "copy"}},
        {"OUT.MP4",
         {"-map", "[titled]", "-map", "0:a?", "-map", "0:s?", "-c:a", "copy", "-c:s", "mov_text"}},
        {"out.webm",
         {"-map", "[titled]", "-map", "0:a?", "-map", "0:s?", "-c:a", "copy", "-c:s", "webvtt"}},
        {"out.ts",
         {"-map", "[titled]", "-map", "0:a?", "-map", "0:s?", "-c:a", "copy", "-c:s", "copy"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.output);
        const std::vector<std::string> arguments = BurnArguments(Options(test.output), {band});
        // No encoder options are passed here, so the default starts with -c:v and marks the end of
        // the stream words.
        EXPECT_EQ(Between(arguments, "-map", "-c:v"), test.streams);
    }
}

TEST(BurnArguments, PassesTheEncoderOptionsOnOrChoosesADefault)
{
    const OverlayBand band{"/t/titles.ffconcat", 0, 0};
    // Options from the user replace the default as a whole, nothing is mixed in. For VP9 a bitrate
    // of 0 goes with -crf to select constant quality. The file: prefix keeps an output such as
    // -x:y.mkv from being read as an option or as a protocol before the colon.
    const struct {
        BurnOptions options;
        std::vector<std::string> tail; // after the other streams
    } cases[] = {
        {Options("out.mp4"), {"-c:v", "libx264", "-crf", "18", "file:out.mp4"}},
        {Options("a.WebM"), {"-c:v", "libvpx-vp9", "-crf", "30", "-b:v", "0", "file:a.WebM"}},
        {Options("-x:y.mkv", {"-c:v", "ffv1", "-an"}), {"-c:v", "ffv1", "-an", "file:-x:y.mkv"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.options.output);
        const std::vector<std::string> arguments = BurnArguments(test.options, {band});
        // Needed before stepping back from the end by the length of the tail, which must not pass
        // the beginning.
        ASSERT_GE(arguments.size(), test.tail.size());
        EXPECT_EQ(std::vector<std::string>(arguments.end() - static_cast<long>(test.tail.size()),
                                           arguments.end()),
                  test.tail);
    }
    BurnOptions quiet = Options("out.mkv");
    quiet.quiet = true;
    quiet.overwrite = true;
    const std::vector<std::string> quietly = BurnArguments(quiet, {band});
    // The first eleven words reach as far as the video's input. Without `quiet` the three words
    // for the log level and statistics are absent, and -n stands in place of -y, so the plain
    // command needs only eight.
    const std::vector<std::string> start(quietly.begin(), quietly.begin() + 11);
    EXPECT_EQ(start, (std::vector<std::string>{"ffmpeg", "-nostdin", "-hide_banner", "-loglevel",
                                               "error", "-nostats", "-y", "-thread_queue_size",
                                               "1024", "-i", "file:in.mkv"}));
    const std::vector<std::string> plain = BurnArguments(Options("out.mkv"), {band});
    EXPECT_EQ(std::vector<std::string>(plain.begin(), plain.begin() + 8),
              (std::vector<std::string>{"ffmpeg", "-nostdin", "-hide_banner", "-n",
                                        "-thread_queue_size", "1024", "-i", "file:in.mkv"}));
}

} // namespace

// --like: the size, rate and duration ffprobe reports for a video.

#include "commands/video_probe.h"

#include <gtest/gtest.h>

namespace {

using namespace marquill_host;

TEST(ReadProbeOutput, TakesTheVideosSizeRateAndDuration)
{
    const VideoFacts facts = ReadProbeOutput(
        "width=1920\nheight=1080\nr_frame_rate=30000/1001\navg_frame_rate=30000/1001\n"
        "duration=60.000000\n");
    EXPECT_EQ(facts.width, 1920u);
    EXPECT_EQ(facts.height, 1080u);
    // The rate is compared as an exact fraction, so 30000/1001 must not be rounded to a decimal
    // such as 29.97.
    EXPECT_EQ(facts.rate, FrameRate(30000, 1001));
    // ffprobe gives seconds and the field holds milliseconds: 60.000000 becomes 60000.
    EXPECT_EQ(facts.durationMilliseconds, 60000u);

    // A rate ffprobe cannot tell (0/0) falls back on the average; a duration it lacks stays.
    const VideoFacts sparse =
        ReadProbeOutput("width=640\r\nheight=360\r\nr_frame_rate=0/0\r\navg_frame_rate=25/1\r\n"
                        "duration=N/A\r\n");
    // These lines end in \r\n, so the carriage return must not spoil the values read.
    EXPECT_EQ(sparse.rate, FrameRate(25, 1));
    EXPECT_FALSE(sparse.durationMilliseconds);
    // A width of 0 counts as no width at all, even beside a usable height.
    EXPECT_FALSE(ReadProbeOutput("width=0\nheight=360\n").width);
    EXPECT_FALSE(ReadProbeOutput("").width);
}

TEST(MediaUrlOf, HandsEveryPathToTheToolsAsAFile)
{
    // Without the prefix, ffmpeg's tools would take a leading dash for an option and the text
    // before a colon, as in a:b.mkv, for a protocol.
    const struct {
        const char* path;
        const char* url;
    } cases[] = {
        {"-i", "file:-i"},
        {"-like.mkv", "file:-like.mkv"},
        {"/videos/-x.mp4", "file:/videos/-x.mp4"},
        {"http://host/x.mp4", "file:http://host/x.mp4"},
        {"a:b.mkv", "file:a:b.mkv"},
        {"plain.mkv", "file:plain.mkv"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.path);
        EXPECT_EQ(MediaUrlOf(test.path), test.url);
    }
}

} // namespace

// Frame timing of a stream: how many frames a duration holds and when each is shown.

#include "output/frame_timing.h"

#include <gtest/gtest.h>

namespace {

using namespace marquill_host;

TEST(StreamFrameCount, CountsTheFramesThatStartBeforeTheEnd)
{
    const struct {
        uint32_t duration, fps;
        uint64_t frames;
    } cases[] = {
        {1000, 10, 10},     {1001, 10, 11},
        {999, 10, 10},      {1, 25, 1},
        {40, 25, 1},        {41, 25, 2},
        {1000, 1, 1},       {1, 1, 1},
        {1000, 1000, 1000}, {UINT32_MAX, 1000, uint64_t{UINT32_MAX}},
        {3000, 30, 90},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.duration << " ms at " << test.fps);
        const uint64_t frames = StreamFrameCount(test.duration, test.fps);
        EXPECT_EQ(frames, test.frames);
        // The oracle: the last frame starts before the end, the next one would not.
        EXPECT_LT(StreamFrameTime(frames - 1, test.fps), test.duration);
        EXPECT_GE(StreamFrameTime(frames, test.fps), test.duration);
    }
}

TEST(StreamFrameTime, RoundsDownToWholeMilliseconds)
{
    const struct {
        uint64_t index;
        uint32_t fps;
        uint64_t time;
    } cases[] = {
        {0, 25, 0},   {1, 25, 40},
        {1, 30, 33},  {2, 30, 66},
        {3, 30, 100}, {29, 30, 966},
        {1, 1000, 1}, {uint64_t{UINT32_MAX}, 1, uint64_t{UINT32_MAX} * 1000},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << "frame " << test.index << " at " << test.fps);
        EXPECT_EQ(StreamFrameTime(test.index, test.fps), test.time);
    }
}

TEST(FrameRate, NtscFrameTimesOverAnHourAreExactToTheFrame)
{
    // 30000/1001: frame n is shown at n * 1001 / 30000 s. Walking the hour frame by frame with
    // the time kept exactly (in 1/30000 s), every millisecond's first frame is the frame the
    // stream gives, and the hour holds 107,893 frames (107,892 at a rate of 29.97 flat: a
    // frame lost every hour).
    const FrameRate ntsc(30000, 1001);
    EXPECT_EQ(StreamFrameCount(3600000, ntsc), 107893u);
    EXPECT_EQ(StreamFrameCount(3600000, FrameRate(2997, 100)), 107892u);
    uint64_t frame = 0;
    for (uint64_t millisecond = 0; millisecond <= 3600000; ++millisecond) {
        // The first frame whose exact time, frame * 1001 / 30000 s, is at or after it.
        while (frame * 1001 * 1000 < millisecond * 30000)
            ++frame;
        ASSERT_EQ(FirstFrameAtOrAfter(millisecond, ntsc), frame) << millisecond << " ms";
    }
    for (uint64_t n = 0; n < 107893; n += 997) {
        SCOPED_TRACE(n);
        EXPECT_EQ(StreamFrameTime(n, ntsc), n * 1001 / 30);
    }
}

} // namespace

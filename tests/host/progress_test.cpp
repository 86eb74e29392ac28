// The progress line of a stream: frames written, of how many, the rate and the time left.

#include "commands/progress.h"

#include <gtest/gtest.h>

namespace {

using namespace marquill_host;

TEST(FormatProgress, SaysFramesRateAndTimeLeft)
{
    // 50 frames in 2 s are 25 fps, and the 200 still to write take 200 / 25 = 8 s. Hours appear
    // once they are needed: 90000 s is 25:00:00. With no time passed there is no rate to divide
    // by, so both show as "--". A total of 0 counts as 100 %.
    const struct {
        uint64_t written, total;
        double seconds;
        const char* expected;
    } cases[] = {
        {0, 250, 0.0, "frame 0 of 250 (0 %), -- fps, -- left"},
        {10, 250, 0.0, "frame 10 of 250 (4 %), -- fps, -- left"},
        {50, 250, 2.0, "frame 50 of 250 (20 %), 25.0 fps, 0:08 left"},
        {250, 250, 4.0, "frame 250 of 250 (100 %), 62.5 fps, 0:00 left"},
        {1, 90001, 1.0, "frame 1 of 90001 (0 %), 1.0 fps, 25:00:00 left"},
        {100, 7300, 1.0, "frame 100 of 7300 (1 %), 100.0 fps, 1:12 left"},
        {0, 0, 0.0, "frame 0 of 0 (100 %), -- fps, -- left"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.expected);
        EXPECT_EQ(FormatProgress(test.written, test.total, test.seconds), test.expected);
    }
}

} // namespace

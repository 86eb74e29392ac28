// ffmpeg's concat list of title strips: an entry per stretch of time, blank stretches merged,
// stretches of no time left out, times in seconds to the millisecond.

#include "output/strip_list.h"

#include <gtest/gtest.h>

namespace {

using namespace marquill_host;

TEST(StripList, WritesEachStretchWithItsPictureAndDuration)
{
    StripList list("unused");
    list.Add("", 500);
    list.Add(StripList::PictureName(1), 1234);
    list.Add("", 0);
    list.Add(StripList::PictureName(2), 0);
    list.Add("", 400);
    list.Add("", 100);
    list.Add(StripList::PictureName(2), 3600000);
    EXPECT_EQ(list.Text(), "ffconcat version 1.0\n"
                           "file 'blank.png'\noption framerate 1000\nduration 0.500\n"
                           "file '000001.png'\noption framerate 1000\nduration 1.234\n"
                           "file 'blank.png'\noption framerate 1000\nduration 0.500\n"
                           "file '000002.png'\noption framerate 1000\nduration 3600.000\n");
    EXPECT_EQ(StripList::PictureName(1234567), "1234567.png");
}

} // namespace

// ffmpeg's concat lists of title strips: an entry per stretch of time, stretches of one file
// merged, stretches of no time left out, times in seconds to the millisecond, a comment that
// says where the band goes; list times a quarter of a frame before the frame a change lands on; and
// the files of an earlier run removed, those of others kept.

#include "output/strip_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "base/errors.h"

namespace {

using namespace marquill_host;
namespace fs = std::filesystem;

TEST(StripList, WritesEachStretchWithItsPictureAndDuration)
{
    StripList list("unused", 0, {1920, 1080, 300, 886, 1320, 194});
    list.Add("", 500);
    list.Add(StripList::PictureName(1), 1234);
    list.Add("", 0);
    list.Add(StripList::PictureName(2), 0);
    list.Add("", 400);
    list.Add("", 100);
    list.Add(StripList::PictureName(2), 3600000);
    list.Add(StripList::PictureName(2), 1);
    EXPECT_EQ(list.Text(), "ffconcat version 1.0\n"
                           "# marquill-host strips: frame 1920x1080, at 300,886, 1320x194\n"
                           "file 'blank.png'\noption framerate 1000\nduration 0.500\n"
                           "file '000001.png'\noption framerate 1000\nduration 1.234\n"
                           "file 'blank.png'\noption framerate 1000\nduration 0.500\n"
                           "file '000002.png'\noption framerate 1000\nduration 3600.001\n");
    EXPECT_EQ(StripList::PictureName(1234567), "1234567.png");
}

TEST(StripList, NamesEachBandsListAndBlankStrip)
{
    const struct {
        size_t band;
        const char* list;
        const char* blank;
    } cases[] = {{0, "titles.ffconcat", "blank.png"},
                 {1, "titles-2.ffconcat", "blank-2.png"},
                 {3, "titles-4.ffconcat", "blank-4.png"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.band);
        EXPECT_EQ(StripListNameOf(test.band), test.list);
        EXPECT_EQ(BlankNameOf(test.band), test.blank);
        const StripList list("folder", test.band, {64, 64, 0, 0, 2, 2});
        EXPECT_EQ(list.Path(), std::string("folder/") + test.list);
        EXPECT_EQ(list.BlankPath(), std::string("folder/") + test.blank);
        StripList blankOnly("folder", test.band, {64, 64, 0, 0, 2, 2});
        blankOnly.Add("", 40);
        EXPECT_NE(blankOnly.Text().find(std::string("file '") + test.blank + "'"),
                  std::string::npos);
    }
}

// Frame n's time in thousandths of a millisecond, rounded down: n * 10^6 * den / num.
uint64_t FrameMicroseconds(uint64_t frame, FrameRate rate)
{
    return frame * 1000000 * rate.denominator / rate.numerator;
}

TEST(StripListTime, LiesJustBeforeTheFrameAChangeLandsOn)
{
    EXPECT_EQ(StripListTime(1234, std::nullopt), 1234u) << "no rate: the cue's own time";
    // Rates up to 120 frames a second: a quarter of a frame is then more than the millisecond
    // and a half that rounding the list's times and the frames' takes off it.
    const FrameRate rates[] = {{24000, 1001}, {25, 1},       {30000, 1001},
                               {50, 1},       {60000, 1001}, {120, 1}};
    for (const FrameRate rate : rates) {
        SCOPED_TRACE(testing::Message() << rate.numerator << "/" << rate.denominator);
        // Every millisecond of the first minute and of a stretch four hours in.
        for (const uint64_t from : {uint64_t{0}, uint64_t{4 * 3600 * 1000}}) {
            for (uint64_t milliseconds = from; milliseconds < from + 60000; ++milliseconds) {
                const uint64_t time = StripListTime(milliseconds, rate);
                // The frame the stream shows the change on: the first whose time is at or
                // after the change, found by walking the frames.
                uint64_t frame = milliseconds * rate.numerator / (1000 * rate.denominator);
                while (FrameMicroseconds(frame, rate) < milliseconds * 1000)
                    ++frame;
                while (frame > 0 && FrameMicroseconds(frame - 1, rate) >= milliseconds * 1000)
                    --frame;
                if (frame == 0) {
                    ASSERT_EQ(time, 0u);
                    continue;
                }
                // A frame time rounded to the millisecond either way still falls on the right
                // side of the change: the frame at or after it is not before the list time,
                // the one before it is before.
                const uint64_t at = FrameMicroseconds(frame, rate);
                const uint64_t before = FrameMicroseconds(frame - 1, rate);
                ASSERT_LE(time * 1000, at - at % 1000) << milliseconds;
                ASSERT_GT(time * 1000, before - before % 1000 + 1000) << milliseconds;
                // Rounded to the nearest frame, as a player in the video's time base of one
                // frame does, it is that frame.
                ASSERT_LT(2 * (at - time * 1000), at - before) << milliseconds;
            }
        }
    }
}

class OldStrips : public testing::Test {
protected:
    void SetUp() override
    {
        folder_ = fs::temp_directory_path() /
                  ("strip-list-" + std::to_string(::getpid()) + "-" +
                   testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::set<std::string> Names() const
    {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.insert(entry.path().filename().string());
        return names;
    }

    fs::path folder_;
};

TEST_F(OldStrips, GoAndEveryOtherFileStays)
{
    const char* ours[] = {"000001.png",      "1234567.png",       "blank.png",    "blank-2.png",
                          "titles.ffconcat", "titles-3.ffconcat", "titles.filter"};
    const char* others[] = {
        "00001.png",           "photo.png",  "blank-x.png",        "titles-.ffconcat",
        "titles.ffconcat.bak", "000001.jpg", "titles-2a.ffconcat", "notes.txt"};
    for (const char* name : ours)
        std::ofstream(folder_ / name) << "old";
    for (const char* name : others)
        std::ofstream(folder_ / name) << "theirs";
    RemoveOldStrips(folder_.string());
    EXPECT_EQ(Names(), std::set<std::string>(std::begin(others), std::end(others)));
}

TEST_F(OldStrips, AFolderThatCannotBeReadIsAnError)
{
    EXPECT_THROW(RemoveOldStrips((folder_ / "missing").string()), HostError);
}

} // namespace

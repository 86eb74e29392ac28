// The pictures of the cues on screen: each drawn once and kept until let go, the trimmed block of
// a region cue drawn again only for another number of lines left out, and a cue the module
// refuses reported each time it is asked for and given as null.

#include "titles/cue_pictures.h"

#include "operation_error.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace marquill_host;

// Cues whose "markup" says whether the module draws them ("ok") or refuses them ("refused").
CueStore CuesOf(const std::vector<std::string>& markups)
{
    std::vector<TitleCue> cues;
    for (size_t i = 0; i < markups.size(); ++i)
        cues.push_back({0, 1000, {}, markups[i], i + 1, {}, false});
    return CueStore(cues);
}

class CuePicturesTest : public testing::Test {
protected:
    // Draws a block as wide as the cue's line number and as high as the lines it leaves out.
    CuePictures::Drawer Drawer()
    {
        return [this](const TitleCue& cue) {
            ++draws[{cue.line, cue.firstLine}];
            if (cue.markup == "refused")
                throw marquill_host_side::OperationError("drawing the cue", "refused");
            CueBlock block;
            block.width = static_cast<uint32_t>(cue.line);
            block.height = static_cast<uint32_t>(cue.firstLine);
            return block;
        };
    }

    CuePictures::Reporter Reporter()
    {
        return [this](size_t cue, const std::string& why) { reports.emplace_back(cue, why); };
    }

    std::map<std::pair<size_t, size_t>, int> draws; // by the cue's line and lines left out
    std::vector<std::pair<size_t, std::string>> reports;
};

TEST_F(CuePicturesTest, DrawsACueOnceUntilItIsLetGo)
{
    const CueStore cues = CuesOf({"ok", "ok"});
    CuePictures pictures(cues, Drawer(), Reporter());
    const CueBlock* first = pictures.Whole(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 2u);
    EXPECT_EQ(pictures.Whole(1), first);
    EXPECT_EQ((draws[{2, 0}]), 1);
    pictures.Forget(1);
    ASSERT_NE(pictures.Whole(1), nullptr);
    EXPECT_EQ((draws[{2, 0}]), 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CuePicturesTest, ReportsARefusedCueEachTimeAndGivesNull)
{
    const CueStore cues = CuesOf({"ok", "refused"});
    CuePictures pictures(cues, Drawer(), Reporter());
    EXPECT_EQ(pictures.Whole(1), nullptr);
    EXPECT_EQ(pictures.Trimmed(1, 1), nullptr);
    EXPECT_NE(pictures.Whole(0), nullptr);
    const std::vector<std::pair<size_t, std::string>> expected = {{1, "drawing the cue: refused"},
                                                                  {1, "drawing the cue: refused"}};
    EXPECT_EQ(reports, expected);
}

TEST_F(CuePicturesTest, DrawsATrimmedBlockAgainOnlyForAnotherNumberOfLines)
{
    const CueStore cues = CuesOf({"ok"});
    CuePictures pictures(cues, Drawer(), Reporter());
    const CueBlock* one = pictures.Trimmed(0, 1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->height, 1u);
    EXPECT_EQ(pictures.Trimmed(0, 1), one);
    const CueBlock* two = pictures.Trimmed(0, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->height, 2u);
    EXPECT_EQ((draws[{1, 1}]), 1);
    EXPECT_EQ((draws[{1, 2}]), 1);
    // The whole block is kept apart from the trimmed one.
    const CueBlock* whole = pictures.Whole(0);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->height, 0u);
    EXPECT_EQ(pictures.Trimmed(0, 2), two);
}

TEST_F(CuePicturesTest, KeepsOnlyTheCuesOnFrameAndTheTrimmedBlocksShown)
{
    const CueStore cues = CuesOf({"ok", "ok", "ok"});
    CuePictures pictures(cues, Drawer(), Reporter());
    for (size_t cue = 0; cue < 3; ++cue) {
        ASSERT_NE(pictures.Whole(cue), nullptr);
        ASSERT_NE(pictures.Trimmed(cue, 1), nullptr);
    }
    const CueBlock* shownTrimmed = pictures.Trimmed(1, 1);
    pictures.KeepOnly({0, 1}, {shownTrimmed, pictures.Whole(0)});
    draws.clear();
    pictures.Whole(0);
    pictures.Whole(1);
    pictures.Trimmed(1, 1);
    EXPECT_TRUE(draws.empty()) << "a kept block was drawn again";
    pictures.Trimmed(0, 1); // on frame, but its trimmed block was not shown
    pictures.Whole(2);      // off the frame
    pictures.Trimmed(2, 1);
    const std::map<std::pair<size_t, size_t>, int> redrawn = {
        {{1, 1}, 1}, {{3, 0}, 1}, {{3, 1}, 1}};
    EXPECT_EQ(draws, redrawn);
}

} // namespace

// The screen of one moment: blocks stacked by their place, the later cue above at the bottom, and
// only the blocks that reach into the frame drawn and kept, so that many overlapping cues cost
// the frame's memory, not the file's; a cue that cannot be drawn is reported and left out.

#include "titles/title_screen.h"

#include "operation_error.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace marquill_host;

// Cues whose one "markup" is the height of their block; a block is 40 px wide, opaque white.
std::vector<TitleCue> CuesOfHeights(const std::vector<uint32_t>& heights)
{
    std::vector<TitleCue> cues;
    for (size_t i = 0; i < heights.size(); ++i)
        cues.push_back({0, 1000, {}, std::to_string(heights[i]), i + 1, {}, false});
    return cues;
}

struct FakeDrawer {
    std::map<size_t, int> draws; // by the cue's line

    TitleScreen::Drawer Drawer()
    {
        return [this](const TitleCue& cue) {
            ++draws[cue.line];
            const uint32_t height = static_cast<uint32_t>(std::stoul(cue.markup));
            if (height == 0)
                throw marquill_host_side::OperationError("drawing the cue", "refused");
            CueBlock block;
            block.image = Image(40, height);
            block.image.Fill(0, 0, 40, height, Colour{255, 255, 255, 255});
            block.width = block.boxWidth = 40;
            block.height = block.boxHeight = height;
            return block;
        };
    }
};

std::vector<size_t> All(size_t count)
{
    std::vector<size_t> all;
    for (size_t i = 0; i < count; ++i)
        all.push_back(i);
    return all;
}

TEST(TitleScreen, StacksLaterCuesAboveAndCoversTheirArea)
{
    const std::vector<TitleCue> cues = CuesOfHeights({20, 30});
    FakeDrawer drawer;
    TitleScreen screen(cues, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
                       [](size_t, const std::string&) { ADD_FAILURE(); });
    screen.Update(All(2), {});
    // The first block's bottom on the margin, the second on top of it; both centred.
    const ScreenArea& area = screen.area();
    EXPECT_EQ(area.left, 80);
    EXPECT_EQ(area.right, 120);
    EXPECT_EQ(area.top, 100 - 5 - 20 - 30);
    EXPECT_EQ(area.bottom, 95);
    const Image picture = screen.Compose();
    ASSERT_EQ(picture.height(), 50u);
    EXPECT_EQ(picture.Alpha(0, 0), 255);
    screen.Update({}, {0, 1});
    EXPECT_TRUE(screen.area().empty());
    EXPECT_TRUE(screen.Compose().empty());
}

TEST(TitleScreen, DrawsOnlyTheCuesThatReachIntoTheFrame)
{
    // 10,000 cues on screen at once, each 30 px high, on a frame of 100 rows: four reach into
    // it (the fourth passes its top).
    const std::vector<TitleCue> cues = CuesOfHeights(std::vector<uint32_t>(10000, 30));
    FakeDrawer drawer;
    TitleScreen screen(cues, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
                       [](size_t, const std::string&) { ADD_FAILURE(); });
    screen.Update(All(cues.size()), {});
    EXPECT_EQ(drawer.draws.size(), 4u);
    EXPECT_EQ(screen.area().top, 0);
    // When the lowest cue goes, the next ones move down and one more is drawn; those drawn
    // before are not drawn again.
    screen.Update({}, {0});
    EXPECT_EQ(drawer.draws.size(), 5u);
    for (const auto& [line, count] : drawer.draws)
        EXPECT_EQ(count, 1) << "cue on line " << line;
}

TEST(TitleScreen, ReportsACueThatCannotBeDrawnAndShowsTheOthers)
{
    const std::vector<TitleCue> cues = CuesOfHeights({20, 0, 30});
    FakeDrawer drawer;
    std::vector<std::string> reports;
    TitleScreen screen(cues, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
                       [&](size_t cue, const std::string& why) {
                           reports.push_back(std::to_string(cue) + ": " + why);
                       });
    screen.Update(All(3), {});
    EXPECT_EQ(reports, (std::vector<std::string>{"1: drawing the cue: refused"}));
    EXPECT_EQ(screen.area().top, 100 - 5 - 20 - 30);
    // Left out for good: not drawn again when the screen changes.
    screen.Update({}, {0});
    EXPECT_EQ(drawer.draws[2], 1);
    EXPECT_EQ(reports.size(), 1u);
}

} // namespace

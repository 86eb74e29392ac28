// The screen of one moment: blocks stacked by their place, the later cue above at the bottom, and
// only the blocks that reach into the frame drawn and kept, so that many overlapping cues cost
// the frame's memory, not the file's; a cue that cannot be drawn is reported and left out.

#include "titles/title_screen.h"

#include "operation_error.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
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
    const CueStore store(cues);
    TitleScreen screen(store, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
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
    const CueStore store(cues);
    TitleScreen screen(store, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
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

TEST(TitleScreen, DrawsOnlyTheCuesOfARegionThatReachIntoTheFrame)
{
    // 10,000 cues of 30 rows in a region of a million lines whose bottom is the frame's: four
    // reach into its 100 rows, and one more is drawn to find that it does not.
    std::vector<TitleCue> cues = CuesOfHeights(std::vector<uint32_t>(10000, 30));
    for (TitleCue& cue : cues) {
        cue.placement.region = 0;
        cue.placement.regionLines = 1'000'000;
    }
    FakeDrawer drawer;
    const CueStore store(cues);
    TitleScreen screen(store, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
                       [](size_t, const std::string&) { ADD_FAILURE(); });
    screen.Update(All(cues.size()), {});
    EXPECT_EQ(drawer.draws.size(), 5u);
    EXPECT_EQ(screen.area().top, 0);
    EXPECT_EQ(screen.area().bottom, 100);
}

TEST(TitleScreen, ReportsACueThatCannotBeDrawnAndShowsTheOthers)
{
    const std::vector<TitleCue> cues = CuesOfHeights({20, 0, 30});
    FakeDrawer drawer;
    std::vector<std::string> reports;
    const CueStore store(cues);
    TitleScreen screen(store, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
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

// Blocks as the module's lines make them: `lines` lines 20 rows apart, each picture 16 rows
// taller than its line; `width` columns of text.
struct LinedCue {
    uint32_t lines;
    uint32_t width;
    CuePlacement placement;
};

TitleScreen::Drawer LinedDrawer()
{
    return [](const TitleCue& cue) {
        const size_t written = std::stoul(cue.markup);
        const auto lines = static_cast<uint32_t>(written - std::min(cue.firstLine, written - 1));
        const uint32_t width = static_cast<uint32_t>(std::stoul(cue.markup.substr(2)));
        CueBlock block;
        for (uint32_t line = 0; line < lines; ++line)
            block.lineTops.push_back(line * 20);
        block.width = block.boxWidth = width;
        block.height = block.boxHeight = lines * 20 + 16;
        block.lineHeight = 20;
        block.lineRows = lines * 20;
        block.image = Image(block.width, block.height);
        return block;
    };
}

// Where a 200 x 200 frame with margins of 10 lays `lined`, all shown at once, in file order: the
// corner of each cue's block, or none for one not drawn.
std::vector<std::optional<Origin>> CornersOf(const std::vector<LinedCue>& lined)
{
    std::vector<TitleCue> cues;
    for (size_t i = 0; i < lined.size(); ++i) {
        const LinedCue& cue = lined[i];
        cues.push_back({0,
                        1000,
                        {},
                        std::to_string(cue.lines) + ":" + std::to_string(cue.width),
                        i + 1,
                        cue.placement,
                        true});
    }
    const CueStore store(cues);
    TitleScreen screen(store, FrameLayout{200, 200, 10, 10}, LinedDrawer(),
                       [](size_t, const std::string&) { ADD_FAILURE(); });
    screen.Update(All(cues.size()), {});
    std::vector<std::optional<Origin>> corners;
    for (size_t i = 0; i < cues.size(); ++i)
        corners.push_back(screen.CornerOf(i));
    return corners;
}

CuePlacement AtLine(int64_t line)
{
    CuePlacement placement;
    placement.lineNumber = line;
    return placement;
}

CuePlacement AtPercent(double height)
{
    CuePlacement placement;
    placement.height = height;
    return placement;
}

TEST(TitleScreen, MovesEachCueOutOfTheWayOfTheCuesPlacedBeforeIt)
{
    // A frame of 200 x 200 with margins of 10: the title area is rows 10 ... 190. A one-line
    // block is 36 rows high, 20 of them its line.
    const CuePlacement bottom;
    const CuePlacement top(Align::kStart);
    const struct {
        const char* name;
        std::vector<LinedCue> cues; // in file order
        std::vector<Origin> corners;
    } cases[] = {
        {"two bottom cues: the later above",
         {{1, 40, bottom}, {1, 40, bottom}},
         {{80, 154}, {80, 118}}},
        {"three bottom cues",
         {{1, 40, bottom}, {2, 40, bottom}, {1, 40, bottom}},
         {{80, 154}, {80, 98}, {80, 62}}},
        {"line:0 and a cue at the bottom: neither in the other's way",
         {{1, 40, AtLine(0)}, {1, 40, bottom}},
         {{80, 10}, {80, 154}}},
        {"a cue at the bottom, then one at line -1: moved up a line",
         {{1, 40, bottom}, {1, 40, AtLine(-1)}},
         {{80, 154}, {80, 134}}},
        {"two cues at line 2: the later moved down a line",
         {{1, 40, AtLine(2)}, {1, 40, AtLine(2)}},
         {{80, 50}, {80, 70}}},
        {"two cues at line -1 of two lines each",
         {{2, 40, AtLine(-1)}, {2, 40, AtLine(-1)}},
         {{80, 134}, {80, 94}}},
        {"a top stack, then line:0: moved down below it",
         {{1, 40, top}, {1, 40, AtLine(0)}},
         {{80, 10}, {80, 30}}},
        {"line:0 with room below: moved down as far as it must, from the top",
         {{7, 40, AtLine(0)}, {1, 40, AtLine(0)}},
         {{80, 10}, {80, 150}}},
        // Below the 8 lines (rows 10 ... 170) its line would fit, but not its picture's 16 rows
        // under it, which would pass the bottom margin and the frame's edge (rows 170 ... 206):
        // no place either way, so it stays where it was asked for.
        {"line:0 with no room below for its picture: where it was asked for",
         {{8, 40, AtLine(0)}, {1, 40, AtLine(0)}},
         {{80, 10}, {80, 10}}},
        {"no room either way: where it was asked for",
         {{9, 40, AtLine(0)}, {1, 40, AtLine(-1)}},
         {{80, 10}, {80, 154}}},
        {"a cue alone at 100 %: brought up inside the frame", {{1, 40, AtPercent(1)}}, {{80, 164}}},
        {"two cues at 50 %, not snapping to lines: the nearest free place, the higher",
         {{1, 40, AtPercent(0.5)}, {1, 40, AtPercent(0.5)}},
         {{80, 100}, {80, 80}}},
        {"at 50 % beside a wide cue: moved up clear of it",
         {{1, 180, AtPercent(0.5)}, {1, 40, AtPercent(0.5)}},
         {{10, 100}, {80, 80}}},
        {"SubRip bottom left and bottom centre, too wide to share a row: the later moved up",
         {{1, 150, CuePlacement(Align::kEnd, Align::kStart)}, {1, 100, bottom}},
         {{10, 154}, {50, 134}}},
        {"bottom left and bottom right, narrow: side by side",
         {{1, 40, CuePlacement(Align::kEnd, Align::kStart)},
          {1, 40, CuePlacement(Align::kEnd, Align::kEnd)}},
         {{10, 154}, {150, 154}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<std::optional<Origin>> corners = CornersOf(test.cues);
        for (size_t i = 0; i < corners.size(); ++i) {
            SCOPED_TRACE("cue " + std::to_string(i));
            EXPECT_EQ(corners[i], std::optional<Origin>(test.corners[i]));
        }
    }
}

TEST(TitleScreen, PlacesCuesAtAnyLineNumberInsideTheFrame)
{
    // The title area is rows 10 ... 190: a one-line block (36 rows) ends above its bottom from
    // line 0 to line 7 (row 150), and from the bottom line -8 starts at row 14. Two cues at the
    // same line past either end: the first on the last line that fits, the second a line
    // nearer the middle.
    const struct {
        int64_t line;
        std::vector<Origin> corners;
    } cases[] = {
        {1'000'000'000, {{80, 150}, {80, 130}}},
        {int64_t{1} << 32, {{80, 150}, {80, 130}}},
        {9'007'199'254'740'993, {{80, 150}, {80, 130}}},
        {INT64_MAX, {{80, 150}, {80, 130}}},
        {-1'000'000'000'000'000'000, {{80, 14}, {80, 34}}},
        {INT64_MIN, {{80, 14}, {80, 34}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        const std::vector<std::optional<Origin>> corners =
            CornersOf({{1, 40, AtLine(test.line)}, {1, 40, AtLine(test.line)}});
        for (size_t i = 0; i < corners.size(); ++i) {
            SCOPED_TRACE("cue " + std::to_string(i));
            EXPECT_EQ(corners[i], std::optional<Origin>(test.corners[i]));
        }
    }
    // Both ends at once: each on its own last line.
    EXPECT_EQ(CornersOf({{1, 40, AtLine(INT64_MAX)}, {1, 40, AtLine(INT64_MIN)}}),
              (std::vector<std::optional<Origin>>{Origin{80, 150}, Origin{80, 14}}));
}

TEST(TitleScreen, StacksTheCuesOfARegionFromItsBottomAndPushesTheOldestOutOfItsTop)
{
    // A region of 3 lines, half the frame wide, its bottom left corner at 10 %, 90 %: columns
    // 20 ... 120, rows 104 ... 180: three lines of 20 (rows 104 ... 164) and the 16 rows a
    // picture holds below its last line, so that the newest cue's picture ends on the region's
    // bottom edge.
    CuePlacement region;
    region.region = 0;
    region.roomLeft = 0.1;
    region.roomWidth = 0.5;
    region.regionLines = 3;
    region.regionTop = 0.9;
    region.regionAnchor = 1;
    const CuePlacement bottom;
    const struct {
        const char* name;
        std::vector<LinedCue> cues; // in file order
        std::vector<std::optional<Origin>> corners;
    } cases[] = {
        {"one cue: at the region's bottom", {{1, 40, region}}, {Origin{50, 144}}},
        {"the newest lowest",
         {{1, 40, region}, {2, 40, region}},
         {Origin{50, 104}, Origin{50, 124}}},
        {"the oldest pushed out whole",
         {{1, 40, region}, {1, 40, region}, {2, 40, region}},
         {std::nullopt, Origin{50, 104}, Origin{50, 124}}},
        // Drawn again without its first line: a block of one line ending where the next starts.
        {"the oldest's first line pushed out: its last line shown",
         {{2, 40, region}, {2, 40, region}},
         {Origin{50, 104}, Origin{50, 124}}},
        {"a cue outside the region moved out of its way",
         {{1, 40, region}, {1, 180, bottom}},
         {Origin{50, 144}, Origin{10, 74}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const std::vector<std::optional<Origin>> corners = CornersOf(test.cues);
        for (size_t i = 0; i < corners.size(); ++i) {
            SCOPED_TRACE("cue " + std::to_string(i));
            EXPECT_EQ(corners[i], test.corners[i]);
        }
    }
}

TEST(TitleScreen, PutsABlockAtAPointOfItsOwnByItsAlignmentsPointAndKeepsItThere)
{
    // Blocks 40 px wide and 20 high on a 200 x 100 frame with a margin of 5; the point is at
    // (100, 50) of the frame.
    const struct {
        const char* name;
        Align vertical;
        Align horizontal;
        ScreenArea area;
    } cases[] = {
        {"top left", Align::kStart, Align::kStart, {100, 50, 140, 70}},
        {"centre", Align::kCenter, Align::kCenter, {80, 40, 120, 60}},
        {"bottom right", Align::kEnd, Align::kEnd, {60, 30, 100, 50}},
        {"bottom centre", Align::kEnd, Align::kCenter, {80, 30, 120, 50}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<TitleCue> cues = CuesOfHeights({20, 20});
        cues[1].placement = CuePlacement(test.vertical, test.horizontal);
        cues[1].placement.anchorX = 0.5;
        cues[1].placement.anchorY = 0.5;
        // The first cue sits where the second would be moved from if it avoided others.
        cues[0].placement = cues[1].placement;
        FakeDrawer drawer;
        const CueStore store(cues);
        TitleScreen screen(store, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
                           [](size_t, const std::string&) { ADD_FAILURE(); });
        screen.Update({1}, {});
        EXPECT_EQ(screen.area(), test.area);
        screen.Update({0}, {});
        EXPECT_EQ(screen.area(), test.area);
        const std::optional<Origin> corner = screen.CornerOf(1);
        ASSERT_TRUE(corner);
        EXPECT_EQ(*corner, (Origin{test.area.left, test.area.top}));
    }
}

TEST(TitleScreen, KeepsACuesOwnMarginFromTheEdge)
{
    const struct {
        Align vertical;
        double margin;
        int64_t top;
    } cases[] = {
        {Align::kEnd, 0.25, 100 - 25 - 20},
        {Align::kStart, 0.25, 25},
        {Align::kEnd, 0, 80},
        {Align::kStart, 2, 100}, // no more than the frame's height
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.margin);
        std::vector<TitleCue> cues = CuesOfHeights({20});
        cues[0].placement = CuePlacement(test.vertical, Align::kCenter);
        cues[0].placement.margin = test.margin;
        FakeDrawer drawer;
        const CueStore store(cues);
        TitleScreen screen(store, FrameLayout{200, 100, 10, 5}, drawer.Drawer(),
                           [](size_t, const std::string&) { ADD_FAILURE(); });
        screen.Update({0}, {});
        const std::optional<Origin> corner = screen.CornerOf(0);
        ASSERT_TRUE(corner);
        EXPECT_EQ(corner->top, test.top);
    }
}

} // namespace

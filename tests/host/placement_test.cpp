// Placement of a moment's line pictures: centred on their text, stacked, at the bottom, top or
// centre of the canvas; a line number clamped into the title area, and the moves that keep cues
// apart counted out without walking every step.

#include "titles/placement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace marquill_host {
// GoogleTest finds this through the namespace of its argument, so it must stand beside Origin and
// not in the unnamed namespace below. Without it a failed comparison would not show the corners as
// readable numbers.
void PrintTo(const Origin& origin, std::ostream* out)
{
    *out << "(" << origin.left << ", " << origin.top << ")";
}
} // namespace marquill_host

namespace {

using namespace marquill_host;

TEST(DefaultMargin, IsFivePercentOfTheHeightRounded)
{
    // Halves round up: 5 % of 30 is 1.5 and gives 2, of 10 is 0.5 and gives 1, while 9 gives 0.45
    // and so no margin.
    const struct {
        uint32_t height, margin;
    } cases[] = {{1080, 54}, {720, 36}, {100, 5}, {10, 1}, {9, 0}, {1, 0}, {30, 2}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.height);
        EXPECT_EQ(DefaultMargin(test.height), test.margin);
    }
}

// A size of a block's box: its text's width and its lines' height.
struct BoxSize {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The corners of blocks of `sizes` (the earliest cue first) stacked at one place.
std::vector<Origin> Place(const FrameLayout& frame, CuePlacement place,
                          const std::vector<BoxSize>& sizes)
{
    std::vector<uint32_t> heights;
    for (const BoxSize& size : sizes)
        heights.push_back(size.height);
    // The tops are worked out together, because a block's top depends on the heights of those
    // stacked before it. The left edge depends on the block's own width alone. tops[i] belongs to
    // sizes[i].
    const std::vector<int64_t> tops = StackTops(frame, place.vertical, heights);
    std::vector<Origin> corners;
    for (size_t i = 0; i < sizes.size(); ++i)
        corners.push_back({BlockLeft(frame, place.horizontal, sizes[i].width), tops[i]});
    return corners;
}

TEST(Placement, CentresEachBlockOnItsTextAndStacksLaterCuesAwayFromTheEdge)
{
    // CuePlacement takes the vertical alignment first, then the horizontal one.
    constexpr CuePlacement kBottom{Align::kEnd, Align::kCenter};
    constexpr CuePlacement kTop{Align::kStart, Align::kCenter};
    constexpr CuePlacement kMiddle{Align::kCenter, Align::kCenter};
    // Stacked at the bottom, the earliest block has its top at 180 - 9 - 42 = 129 and the next at
    // 129 - 40 = 89. In the centre the stack of 82 starts at (180 - 82) / 2 = 49 with the later
    // block, and the earlier one follows at 49 + 40 = 89. At the right the left edge is 320 - 16 -
    // 100 = 204. Corners may be negative: a block of 200 on a frame of 100 starts at (100 - 200) /
    // 2 = -50.
    const struct {
        const char* name;
        uint32_t width, height, side, margin;
        CuePlacement place;
        std::vector<BoxSize> sizes; // the earliest cue first
        std::vector<Origin> expected;
    } cases[] = {
        // Text of 100 px on 320 px: (320 - 100) / 2 = 110.
        {"one block at the bottom", 320, 180, 16, 9, kBottom, {{100, 40}}, {{110, 131}}},
        {"a later block goes above at the bottom",
         320,
         180,
         16,
         9,
         kBottom,
         {{200, 42}, {100, 40}},
         {{60, 129}, {110, 89}}},
        {"a later block goes below at the top",
         320,
         180,
         16,
         9,
         kTop,
         {{100, 40}, {200, 42}},
         {{110, 9}, {60, 49}}},
        {"the centre ignores the margin, the later block above",
         320,
         180,
         16,
         50,
         kMiddle,
         {{200, 42}, {100, 40}},
         {{60, 89}, {110, 49}}},
        {"margin 0", 320, 180, 16, 0, kBottom, {{100, 40}}, {{110, 140}}},
        {"odd room rounds down", 321, 181, 16, 0, kMiddle, {{101, 40}}, {{110, 70}}},
        {"wider than the frame hangs over both sides",
         100,
         50,
         5,
         0,
         kBottom,
         {{200, 40}},
         {{-50, 10}}},
        {"taller than the frame starts above it", 100, 20, 5, 2, kBottom, {{20, 40}}, {{40, -22}}},
        {"a block without text", 100, 50, 5, 0, kTop, {{0, 16}}, {{50, 0}}},
        {"nothing to place", 100, 50, 5, 5, kBottom, {}, {}},
        {"left keeps the side margin",
         320,
         180,
         16,
         9,
         {Align::kEnd, Align::kStart},
         {{100, 40}},
         {{16, 131}}},
        {"right keeps the side margin",
         320,
         180,
         16,
         9,
         {Align::kStart, Align::kEnd},
         {{100, 40}},
         {{204, 9}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // `side` is the margin at the left and right; `margin` is the one at the top and bottom.
        const FrameLayout frame{test.width, test.height, test.side, test.margin};
        EXPECT_EQ(Place(frame, test.place, test.sizes), test.expected);
    }
}

TEST(PlacedTop, ClampsAnyLineNumberIntoTheTitleArea)
{
    // 200 rows with margins of 10: a block of 36 rows, lines of 20, ends above row 190 from
    // line 0 to line 7 (rows 150 ... 186); from the bottom, line -8 starts at row 14.
    const FrameLayout frame{200, 200, 10, 10};
    const struct {
        int64_t line;
        uint32_t height, lineHeight;
        int64_t top;
    } cases[] = {
        {0, 36, 20, 10},
        {7, 36, 20, 150},
        {8, 36, 20, 150},
        {1'000'000'000, 36, 20, 150},
        {int64_t{1} << 32, 36, 20, 150},
        {9'007'199'254'740'993, 36, 20, 150},
        {INT64_MAX, 36, 20, 150},
        {-1, 36, 20, 154},
        {-8, 36, 20, 14},
        {-9, 36, 20, 14},
        {-1'000'000'000'000'000'000, 36, 20, 14},
        {INT64_MIN, 36, 20, 14},
        // Taller than the room: at the top margin, or at line -1 on the bottom one.
        {5, 200, 20, 10},
        {INT64_MIN, 200, 20, -10},
        // A block without a line height has only its first line.
        {INT64_MAX, 36, 0, 10},
        {INT64_MIN, 36, 0, 154},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.line);
        CuePlacement placement;
        placement.lineNumber = test.line;
        EXPECT_EQ(PlacedTop(frame, placement, test.height, test.lineHeight), test.top);
    }
}

// SnapOffset as the rules write it: a step at a time, each place looked at.
int64_t SnapOneStepAtATime(const MovedBoxes& moved, int64_t step, const ScreenArea& area,
                           const std::vector<ScreenArea>& taken)
{
    const auto inside = [&](const ScreenArea& box) {
        return box.left >= area.left && box.top >= area.top && box.right <= area.right &&
               box.bottom <= area.bottom;
    };
    const auto outside = [&](const ScreenArea& box) {
        const int64_t width =
            std::max<int64_t>(0, std::min(box.right, area.right) - std::max(box.left, area.left));
        const int64_t height =
            std::max<int64_t>(0, std::min(box.bottom, area.bottom) - std::max(box.top, area.top));
        return (box.right - box.left) * (box.bottom - box.top) - width * height;
    };
    const bool fits = moved.reach.bottom - moved.reach.top <= area.bottom - area.top;
    int64_t offset = 0;
    int64_t best = 0;
    int64_t bestOutside = INT64_MAX;
    bool switched = false;
    for (;;) {
        bool clear = true;
        for (const ScreenArea& box : moved.boxes) {
            for (const ScreenArea& other : taken)
                clear = clear && !box.Moved(0, offset).Overlaps(other);
        }
        const ScreenArea reach = moved.reach.Moved(0, offset);
        if (clear && (!fits || inside(reach)))
            return offset;
        if (outside(reach) < bestOutside) {
            best = offset;
            bestOutside = outside(reach);
        }
        offset += step;
        const ScreenArea lead = moved.boxes.front().Moved(0, offset);
        if ((step < 0 && lead.top < area.top) || (step > 0 && lead.bottom > area.bottom)) {
            if (switched)
                return best;
            switched = true;
            offset = 0;
            step = -step;
        }
    }
}

TEST(SnapOffset, AgreesWithMovingAStepAtATime)
{
    // Blocks of one to three boxes (a stack), each box's picture reaching a few rows below it,
    // among up to eight taken boxes, anywhere on and around a title area of rows 10 ... 190.
    std::mt19937 random(20270103);
    const auto number = [&](int64_t low, int64_t high) {
        return std::uniform_int_distribution<int64_t>(low, high)(random);
    };
    const ScreenArea area{0, 10, 200, 190};
    for (int round = 0; round < 20000; ++round) {
        MovedBoxes moved;
        int64_t top = number(-80, 260);
        const int64_t left = number(-20, 180);
        const int64_t blocks = number(1, 3);
        for (int64_t i = 0; i < blocks; ++i) {
            const int64_t rows = number(1, 60);
            const ScreenArea box{left + number(-10, 10), top, left + number(11, 60), top + rows};
            moved.boxes.push_back(box);
            moved.reach =
                moved.reach.United({box.left, box.top, box.right, box.bottom + number(0, 16)});
            top += rows;
        }
        std::vector<ScreenArea> taken;
        for (int64_t i = number(0, 8); i > 0; --i) {
            const int64_t takenTop = number(-20, 200);
            const int64_t takenLeft = number(-20, 200);
            taken.push_back(
                {takenLeft, takenTop, takenLeft + number(1, 120), takenTop + number(1, 60)});
        }
        const int64_t step = number(-30, 30);
        SCOPED_TRACE("round " + std::to_string(round) + ", step " + std::to_string(step));
        ASSERT_EQ(SnapOffset(moved, step, area, taken),
                  step == 0 ? 0 : SnapOneStepAtATime(moved, step, area, taken));
    }
}

TEST(SnapOffset, BringsABlockFromAnyDistanceInsideInOneLook)
{
    // A line of 20 rows whose picture reaches 16 rows below it, far below a title area of rows
    // 10 ... 190 whose lowest line is taken: it comes up to the line above that one, at rows
    // 134 ... 154 (its picture to 170), on its own grid of steps.
    const ScreenArea area{0, 10, 200, 190};
    const std::vector<ScreenArea> taken{{0, 154, 200, 174}};
    const struct {
        int64_t top;
        int64_t step;
    } cases[] = {{154 + 20 * int64_t{1'000'000'000'000}, 20},
                 {154 + 20 * int64_t{1'000'000'000'000}, -20},
                 {154 + 20 * (int64_t{1} << 50), 20}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.top);
        const MovedBoxes moved{{{80, test.top, 120, test.top + 20}},
                               {80, test.top, 120, test.top + 36}};
        EXPECT_EQ(test.top + SnapOffset(moved, test.step, area, taken), 134);
    }
}

TEST(NearestFreeOffset, BringsABlockInsideTheFrameEvenWithoutAFreePlace)
{
    const ScreenArea frame{0, 0, 200, 100};
    const MovedBoxes below{{{80, 110, 120, 130}}, {80, 110, 120, 146}};
    const struct {
        const char* name;
        std::vector<ScreenArea> taken;
        Origin move;
    } cases[] = {
        {"free: to the nearest place inside", {{0, 0, 10, 10}}, {0, -46}},
        {"the bottom taken: its boxes above it", {{0, 60, 200, 100}}, {0, -70}},
        // Nothing free: at least not cut, over what is taken.
        {"all taken: inside the frame", {{0, 0, 200, 100}}, {0, -46}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(NearestFreeOffset(below, frame, test.taken), test.move);
    }
}

} // namespace

// Placement of a moment's line pictures: centred on their text, stacked, at the bottom, top or
// centre of the canvas.

#include "titles/placement.h"

#include <gtest/gtest.h>

#include <ostream>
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

} // namespace

// Placement of a moment's line pictures: centred on their text, stacked, at the bottom, top or
// centre of the canvas.

#include "titles/placement.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace marquill_host {
void PrintTo(const Origin& origin, std::ostream* out)
{
    *out << "(" << origin.left << ", " << origin.top << ")";
}
} // namespace marquill_host

namespace {

using namespace marquill_host;

TEST(DefaultMargin, IsFivePercentOfTheHeightRounded)
{
    const struct {
        uint32_t height, margin;
    } cases[] = {{1080, 54}, {720, 36}, {100, 5}, {10, 1}, {9, 0}, {1, 0}, {30, 2}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.height);
        EXPECT_EQ(DefaultMargin(test.height), test.margin);
    }
}

TEST(PlaceLines, CentresEachPictureOnItsTextAndStacksTheLines)
{
    const struct {
        const char* name;
        uint32_t width, height;
        std::vector<PictureSize> pictures;
        Position position;
        uint32_t margin;
        std::vector<Origin> expected;
    } cases[] = {
        // Text of 100 px in a 116-px picture on 320 px: (320 - 100) / 2 = 110.
        {"one line at the bottom", 320, 180, {{116, 40}}, Position::kBottom, 9, {{110, 131}}},
        {"two lines from the bottom up", 320, 180, {{116, 40}, {216, 42}}, Position::kBottom, 9,
         {{110, 89}, {60, 129}}},
        {"top", 320, 180, {{116, 40}, {216, 42}}, Position::kTop, 9, {{110, 9}, {60, 49}}},
        {"center ignores the margin", 320, 180, {{116, 40}, {216, 42}}, Position::kCenter, 50,
         {{110, 49}, {60, 89}}},
        {"margin 0", 320, 180, {{116, 40}}, Position::kBottom, 0, {{110, 140}}},
        {"odd room rounds down", 321, 181, {{117, 40}}, Position::kCenter, 0, {{110, 70}}},
        {"wider than the canvas hangs over both sides", 100, 50, {{216, 40}}, Position::kBottom, 0,
         {{-50, 10}}},
        {"taller than the canvas starts above it", 100, 20, {{36, 40}}, Position::kBottom, 2,
         {{40, -22}}},
        {"a picture no wider than the margin", 100, 50, {{16, 16}}, Position::kTop, 0, {{50, 0}}},
        {"nothing to place", 100, 50, {}, Position::kBottom, 5, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(PlaceLines(test.width, test.height, test.pictures, test.position, test.margin),
                  test.expected);
    }
}

} // namespace

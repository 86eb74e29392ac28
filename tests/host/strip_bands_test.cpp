// The bands that carry the title strips: titles of one stretch of rows in one band, bands apart
// where two overlays cost less than one over the rows between, at most four, each on even
// samples, and one band alone at the bottom centre where that costs little.

#include "output/strip_bands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using namespace marquill_host;

// Every band is even and inside the frame, no two share a row, they go down the frame, there
// are at most kMostStripBands, and each title lies whole in one.
void ExpectHoldsEveryTitle(const std::vector<ScreenArea>& bands,
                           const std::vector<ScreenArea>& titles, uint32_t width, uint32_t height)
{
    ASSERT_FALSE(bands.empty());
    EXPECT_LE(bands.size(), kMostStripBands);
    for (size_t i = 0; i < bands.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "band " << i);
        const ScreenArea& band = bands[i];
        EXPECT_FALSE(band.empty());
        EXPECT_EQ(band.left % 2, 0);
        EXPECT_EQ(band.top % 2, 0);
        EXPECT_TRUE(band.right % 2 == 0 || band.right == width);
        EXPECT_TRUE(band.bottom % 2 == 0 || band.bottom == height);
        EXPECT_GE(band.left, 0);
        EXPECT_GE(band.top, 0);
        EXPECT_LE(band.right, int64_t{width});
        EXPECT_LE(band.bottom, int64_t{height});
        if (i > 0) {
            EXPECT_LE(bands[i - 1].bottom, band.top);
        }
    }
    for (const ScreenArea& title : titles) {
        int holding = 0;
        for (const ScreenArea& band : bands)
            holding += band.left <= title.left && band.top <= title.top &&
                       title.right <= band.right && title.bottom <= band.bottom;
        EXPECT_EQ(holding, 1) << title.left << "," << title.top << " " << title.right << ","
                              << title.bottom;
    }
}

TEST(PlanStripBands, PutsTitlesInFewCheapBands)
{
    const struct {
        const char* what;
        std::vector<ScreenArea> titles;
        std::vector<ScreenArea> bands;
    } cases[] = {
        {"no titles: the blank band of the last two rows", {}, {{0, 1078, 1920, 1080}}},
        {"bottom titles: one strip at the bottom centre, down to the edge",
         {{400, 900, 1500, 960}, {301, 887, 1619, 1026}},
         {{300, 886, 1620, 1080}}},
        {"a title at the top and one at the bottom: two bands, each its own size",
         {{301, 887, 1619, 1026}, {611, 53, 1309, 121}},
         {{610, 52, 1310, 122}, {300, 886, 1620, 1026}}},
        {"rows that two titles share: one band",
         {{100, 100, 400, 200}, {1000, 150, 1200, 260}, {500, 900, 700, 1000}},
         {{100, 100, 1200, 260}, {500, 900, 700, 1000}}},
        {"a gap of a few rows: one overlay is cheaper than two",
         {{100, 100, 1100, 200}, {100, 204, 1100, 300}, {500, 900, 700, 1000}},
         {{100, 100, 1100, 300}, {500, 900, 700, 1000}}},
        {"a top title alone: not made the frame's height",
         {{611, 53, 1309, 121}},
         {{610, 52, 1310, 122}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        const std::vector<ScreenArea> bands = PlanStripBands(test.titles, 1920, 1080);
        EXPECT_EQ(bands, test.bands);
        ExpectHoldsEveryTitle(bands, test.titles, 1920, 1080);
    }
}

TEST(PlanStripBands, JoinsTheClosestUntilAtMostFourAreLeft)
{
    // Seven titles far apart down a frame of odd size, one reaching past its right edge: the
    // bands are joined where the rows between them are fewest.
    const uint32_t width = 1281, height = 2001;
    std::vector<ScreenArea> titles;
    const int64_t tops[] = {3, 301, 360, 899, 1301, 1360, 1950};
    for (const int64_t top : tops)
        titles.push_back({101, top, 1281, top + 51});
    const std::vector<ScreenArea> bands = PlanStripBands(titles, width, height);
    ExpectHoldsEveryTitle(bands, titles, width, height);
    ASSERT_EQ(bands.size(), kMostStripBands);
    // The titles 8 rows apart share a band as the cost rule has it, then the bands closest
    // to each other are joined; those with the widest gaps stay apart.
    EXPECT_EQ(bands[0].top, 2);
    EXPECT_EQ(bands[0].bottom, 412);
    EXPECT_EQ(bands[1].top, 898);
    EXPECT_EQ(bands[1].bottom, 950);
    EXPECT_EQ(bands[2].top, 1300);
    EXPECT_EQ(bands[2].bottom, 1412);
    EXPECT_EQ(bands[3].bottom, int64_t{height}) << "cut at the frame's odd edge";
    EXPECT_EQ(bands[3].right, int64_t{width});
}

TEST(AtBottomCentre, KnowsTheStripThatThePlainRecipeLays)
{
    EXPECT_TRUE(AtBottomCentre({300, 886, 1620, 1080}, 1920, 1080));
    EXPECT_FALSE(AtBottomCentre({300, 886, 1620, 1026}, 1920, 1080));
    EXPECT_FALSE(AtBottomCentre({302, 886, 1620, 1080}, 1920, 1080));
}

} // namespace

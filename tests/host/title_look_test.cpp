// The look built from the module's picture: an outline grown from the text's coverage, a shadow
// and a box beneath it, colours as the command line writes them, and the defaults.

#include "titles/title_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace marquill_host;

Image Square(uint32_t side, uint32_t left, uint32_t top, uint32_t size, Colour colour)
{
    Image image(side, side);
    // Right and bottom are exclusive, so a size of 1 at (5, 5) covers that one pixel.
    image.Fill(left, top, left + size, top + size, colour);
    return image;
}

// The bytes come in memory order, blue, green, red, alpha, so opaque red reads as {0, 0, 255,
// 255}.
std::vector<int> PixelOf(const Image& image, uint32_t x, uint32_t y)
{
    const uint8_t* p = image.Row(y) + size_t{x} * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The obvious oracle of a whole-radius outline: the largest coverage within the disc.
uint8_t DiscMaxAt(const Image& shape, int x, int y, int radius)
{
    uint8_t best = 0;
    // The half pixel rounds the disc out: at radius 2 the limit is 6.25, so offset (2, 1) with 5
    // is inside and (2, 2) with 8 is not.
    const double reach = radius + 0.5;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const int sx = x + dx, sy = y + dy;
            // The coordinates are signed so that neighbours left of or above the picture turn
            // negative and are skipped; those beyond any edge count as no coverage.
            if (dx * dx + dy * dy > reach * reach || sx < 0 || sy < 0 || sx >= int(shape.width()) ||
                sy >= int(shape.height()))
                continue;
            best = std::max(best, shape.Alpha(uint32_t(sx), uint32_t(sy)));
        }
    }
    return best;
}

TEST(Dilated, GrowsCoverageByARoundDiscLikeTheObviousSearch)
{
    // An antialiased shape: coverage that varies from pixel to pixel, near every edge.
    Image shape(23, 17);
    for (uint32_t y = 0; y < shape.height(); ++y) {
        for (uint32_t x = 0; x < shape.width(); ++x) {
            // 91 is a multiple of 7, so x alone decides which columns get coverage. Values then
            // change down a column, 91 at (7, 1) and 17 at (7, 3), so a search that takes the
            // wrong neighbour shows.
            const uint8_t coverage =
                static_cast<uint8_t>((x * 37 + y * 91) % 7 == 0 ? (x * y * 13) % 256 : 0);
            shape.Fill(x, y, x + 1, y + 1, Colour{255, 255, 255, coverage});
        }
    }
    // With radius 8 on 17 rows, nearly every disc is cut by an edge.
    for (const int radius : {1, 2, 3, 5, 8}) {
        SCOPED_TRACE(radius);
        const Image grown = Dilated(shape, radius);
        ASSERT_EQ(grown.width(), shape.width());
        for (uint32_t y = 0; y < shape.height(); ++y) {
            for (uint32_t x = 0; x < shape.width(); ++x)
                ASSERT_EQ(grown.Alpha(x, y), DiscMaxAt(shape, int(x), int(y), radius))
                    << x << "," << y;
        }
    }
}

TEST(Dilated, GrowsAPointIntoADiscAndBlendsAFractionalRadius)
{
    const Image point = Square(11, 5, 5, 1, Colour{255, 255, 255, 255});
    const Image two = Dilated(point, 2.0);
    size_t covered = 0;
    for (uint32_t y = 0; y < 11; ++y) {
        for (uint32_t x = 0; x < 11; ++x)
            covered += two.Alpha(x, y) == 255;
    }
    EXPECT_EQ(covered, 21u); // the offsets with dx^2 + dy^2 <= 2.5^2
    EXPECT_EQ(two.Alpha(7, 6), 255);
    EXPECT_EQ(two.Alpha(7, 7), 0);
    // Half way to the disc of radius 3: its outer ring at half coverage.
    const Image twoAndHalf = Dilated(point, 2.5);
    EXPECT_EQ(twoAndHalf.Alpha(5, 5), 255);
    // Offset (2, 2) lies outside the disc of radius 2 but inside that of 3, as 8 is below 12.25,
    // so it gets half of 255, rounded up to 128. Offset (4, 0) with 16 lies outside both.
    EXPECT_EQ(twoAndHalf.Alpha(7, 7), 128);
    EXPECT_EQ(twoAndHalf.Alpha(8, 5), 128);
    EXPECT_EQ(twoAndHalf.Alpha(9, 5), 0);
    // A radius of zero leaves the neighbours of the point uncovered.
    EXPECT_EQ(Dilated(point, 0.0).Alpha(6, 5), 0);
}

TEST(Dressed, LaysTheBoxShadowAndOutlineBeneathTheText)
{
    TitleLook look;
    look.outline = 1;
    look.outlineColour = {0, 255, 0, 255}; // green
    look.shadowX = 3;
    look.shadowY = 3;
    look.shadowColour = {0, 0, 255, 255}; // blue
    look.box = Colour{255, 255, 0, 255};  // yellow
    look.boxPadding = 2;
    // A red square of 2 x 2 at (4, 4) in a 10 x 10 picture, in a line box of (3, 3) to (7, 7).
    const Image text = Square(10, 4, 4, 2, Colour{255, 0, 0, 255});
    const uint32_t bleed = LookBleed(look);
    EXPECT_EQ(bleed, 5u); // the outline's 1 + 1 and the shadow's 3
    // The bleed is added on every side: 10 + 5 + 5 makes the 20 columns checked below.
    const Image dressed = Dressed(text, {{3, 3, 7, 7}}, look, bleed);
    ASSERT_EQ(dressed.width(), 20u);
    // Takes coordinates of the text picture before it was widened, shifting them by the bleed of
    // 5.
    const auto at = [&](int x, int y) {
        return PixelOf(dressed, uint32_t(x + 5), uint32_t(y + 5));
    };
    EXPECT_EQ(at(4, 4), (std::vector<int>{0, 0, 255, 255})) << "the text on top";
    EXPECT_EQ(at(3, 4), (std::vector<int>{0, 255, 0, 255})) << "the outline around it";
    // The text's pixel (4, 4) moved by (3, 3). Row 7 is already below the line box, so no yellow
    // lies here.
    EXPECT_EQ(at(7, 7), (std::vector<int>{255, 0, 0, 255})) << "the shadow, 3 right and down";
    // The padding widens the box sideways only: columns 3 to 6 become 1 to 8, while the rows stay
    // 3 to 6. Hence (0, 3) and (4, 7) are clear.
    EXPECT_EQ(at(1, 3), (std::vector<int>{0, 255, 255, 255})) << "the box, 2 beyond the line";
    EXPECT_EQ(at(0, 3), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(4, 7), (std::vector<int>{0, 0, 0, 0})) << "below the line box";
}

TEST(ReadColour, ReadsTheFormsTheCommandLineTakes)
{
    // Eight digits put alpha first, so 80 gives an alpha of 128. Three digits are each doubled,
    // F80 becoming FF8800, which makes green 136. Five digits, an unknown name and an empty text
    // give no colour.
    const struct {
        const char* text;
        std::optional<Colour> colour;
    } cases[] = {
        {"#FF8000", Colour{255, 128, 0, 255}},
        {"ff8000", Colour{255, 128, 0, 255}},
        {"#80FF8000", Colour{255, 128, 0, 128}},
        {"#F80", Colour{255, 136, 0, 255}},
        {"Navy", Colour{0, 0, 128, 255}},
        {"#12345", std::nullopt},
        {"reddish", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.text);
        EXPECT_EQ(ReadColour(test.text), test.colour);
    }
}

TEST(LookFor, FollowsTheFrameHeightAndTakesWhatTheCommandLineSets)
{
    const TitleLook fullHd = LookFor(1080, {});
    EXPECT_DOUBLE_EQ(fullHd.outline, 3.75);
    EXPECT_EQ(fullHd.outlineColour, (Colour{0, 0, 0, 255}));
    EXPECT_EQ(fullHd.shadowX, 0);
    EXPECT_FALSE(fullHd.box);
    // The default outline grows in proportion to the frame height: twice the rows, twice the
    // width.
    EXPECT_DOUBLE_EQ(LookFor(2160, {}).outline, 7.5);
    LookOptions options;
    // A zero is a setting of its own and must not fall back to the default outline, which is above
    // zero.
    options.outline = 0;
    options.shadow = 2;
    options.box = Colour{0, 0, 0, 128};
    const TitleLook set = LookFor(720, options);
    EXPECT_EQ(set.outline, 0);
    // The single shadow option sets the offset both to the right and down.
    EXPECT_EQ(set.shadowX, 2);
    EXPECT_EQ(set.shadowY, 2);
    EXPECT_EQ(set.box, (Colour{0, 0, 0, 128}));
    // No option here sets the padding.
    EXPECT_EQ(set.boxPadding, 7u);
}

} // namespace

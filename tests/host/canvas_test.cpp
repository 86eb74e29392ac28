// The stream canvas: premultiplied pictures become straight alpha where they are drawn, what
// lies outside is cut off, and clearing leaves a transparent canvas.

#include "base/image.h"
#include "ink_box.h"
#include "titles/canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

using namespace marquill_host;

TEST(Unpremultiply, RestoresStraightColourRoundedAndCapped)
{
    // The colour is c x 255 / a, rounded to the nearest: 1 under alpha 2 is 127.5, which gives
    // 128. A colour above its alpha, such as 200 under 100, is capped at 255, and alpha 0 gives 0
    // instead of a division by zero.
    const struct {
        uint8_t c, a, expected;
    } cases[] = {
        {0, 0, 0},   {200, 0, 0}, {255, 255, 255}, {128, 128, 255}, {64, 128, 128},
        {1, 2, 128}, {1, 3, 85},  {100, 255, 100}, {0, 77, 0},      {200, 100, 255},
    };
    for (const auto& test : cases) {
        // Converted to int because a uint8_t would be printed as a character.
        SCOPED_TRACE(testing::Message() << int{test.c} << " / " << int{test.a});
        EXPECT_EQ(Unpremultiply(test.c, test.a), test.expected);
    }
    // The oracle: every colour that premultiplying can give comes back within rounding.
    for (unsigned a = 1; a < 256; ++a) {
        for (unsigned straight = 0; straight < 256; ++straight) {
            // Premultiplies with rounding, then allows half a step of what the alpha can still
            // tell apart, plus 1. At alpha 1 the stored colour is 0 or 1 and comes back as 0 or
            // 255, so straight 128 is off by 127 with 128 allowed; at alpha 255 the allowance is
            // just 1.
            const auto c = static_cast<uint8_t>((straight * a + 127) / 255);
            const int back = Unpremultiply(c, static_cast<uint8_t>(a));
            ASSERT_LE(std::abs(back - static_cast<int>(straight)),
                      static_cast<int>(255 / a / 2 + 1))
                << "straight " << straight << " alpha " << a;
        }
    }
}

// A premultiplied picture of one colour.
struct Solid {
    uint32_t width, height;
    std::vector<uint8_t> pixels;
    // `value` is stored as it is for blue, green and red, so it has to be already premultiplied,
    // that is no greater than `alpha`.
    Solid(uint32_t w, uint32_t h, uint8_t value, uint8_t alpha) : width(w), height(h)
    {
        for (uint32_t i = 0; i < w * h; ++i)
            pixels.insert(pixels.end(), {value, value, value, alpha});
    }
    // Points into `pixels`, so the view is valid only as long as the Solid lives. Rows follow each
    // other without padding, four bytes to a pixel.
    FrameView View() const { return {pixels.data(), width, height, width * 4}; }
};

// The rectangle of non-transparent pixels, inclusive, and their count.
using Box = marquill_test::InkBox;

Box InkBox(const Canvas& canvas)
{
    const auto bytes = canvas.bytes();
    // The callback gives the address of a pixel's first byte; the row is widened to size_t before
    // it is multiplied.
    return marquill_test::InkBoxOf(canvas.width(), canvas.height(), [&](uint32_t x, uint32_t y) {
        return &bytes[(size_t{y} * canvas.width() + x) * 4];
    });
}

TEST(Canvas, DrawsStraightAlphaAndCutsOffWhatFallsOutside)
{
    // The picture is 4 x 3 and the canvas 10 x 10. Drawn at -2, -1 it keeps its last two columns
    // and last two rows, 4 pixels from 0, 0 to 1, 1. At column 10 it starts just past the last
    // column, 9, so nothing is drawn.
    const struct {
        const char* name;
        Origin origin;
        size_t count;
        uint32_t left, top, right, bottom;
    } cases[] = {
        {"inside", {2, 3}, 12, 2, 3, 5, 5},
        {"over the left and top edges", {-2, -1}, 4, 0, 0, 1, 1},
        {"over the right and bottom edges", {8, 8}, 4, 8, 8, 9, 9},
        {"wholly outside", {10, 0}, 0, 0, 0, 0, 0},
        {"far outside", {-1000000, 5}, 0, 0, 0, 0, 0},
    };
    const Solid picture(4, 3, 64, 128);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Canvas canvas(10, 10);
        canvas.Draw(picture.View(), test.origin);
        const Box box = InkBox(canvas);
        ASSERT_EQ(box.count, test.count);
        // With nothing drawn there are no edges to compare and no first pixel to look at.
        if (box.count == 0)
            continue;
        EXPECT_EQ(box.left, test.left);
        EXPECT_EQ(box.top, test.top);
        EXPECT_EQ(box.right, test.right);
        EXPECT_EQ(box.bottom, test.bottom);
        const uint8_t* pixel = &canvas.bytes()[(size_t{box.top} * 10 + box.left) * 4];
        EXPECT_EQ(pixel[0], 128); // 64 under alpha 128 is straight 128
        EXPECT_EQ(pixel[3], 128);
    }
}

TEST(Canvas, ClearRemovesEveryPictureDrawnSinceTheLastClear)
{
    Canvas canvas(20, 20);
    const Solid picture(3, 3, 255, 255);
    canvas.Draw(picture.View(), {0, 0});
    canvas.Draw(picture.View(), {15, 16});
    // Two pictures of 3 x 3 that do not overlap give 9 + 9 pixels. They lie in opposite corners,
    // so a clear that covered only the latest one would leave ink behind.
    EXPECT_EQ(InkBox(canvas).count, 18u);
    canvas.Clear();
    EXPECT_EQ(InkBox(canvas).count, 0u);
    canvas.Draw(picture.View(), {8, 8});
    canvas.Clear();
    // A second clear with nothing drawn in between must do no harm. After it every byte is
    // checked, so colour left under an alpha of 0 would show as well.
    canvas.Clear();
    EXPECT_TRUE(std::all_of(canvas.bytes().begin(), canvas.bytes().end(),
                            [](uint8_t byte) { return byte == 0; }));
}

TEST(CompositeOver, LaysPremultipliedColourOverWhatIsBelowAndCutsAtTheEdges)
{
    Image base(4, 1);
    base.Fill(0, 0, 4, 1, Colour{0, 0, 255, 255}); // opaque blue
    Image top(3, 1);
    top.Fill(0, 0, 1, 1, Colour{255, 0, 0, 255}); // opaque red
    top.Fill(1, 0, 2, 1, Colour{255, 0, 0, 128}); // half red
    // The third pixel stays transparent; the top hangs over the base's right edge by one.
    CompositeOver(base, top, 2, 0);
    // Bytes are in the order blue, green, red, alpha, so opaque blue reads 255, 0, 0, 255. The top
    // is laid from x = 2: pixels 0 and 1 stay as they were, and 2 is covered by opaque red.
    const auto pixel = [&](uint32_t x) {
        const uint8_t* p = base.Row(0) + x * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(1), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(pixel(2), (std::vector<int>{0, 0, 255, 255}));
    // Half red over blue: red 128 premultiplied, blue kept at 255 x (1 - 128/255).
    EXPECT_EQ(pixel(3), (std::vector<int>{127, 0, 128, 255}));
    Image far(2, 2);
    CompositeOver(far, top, -10, 5);
    EXPECT_TRUE(
        std::all_of(far.bytes().begin(), far.bytes().end(), [](uint8_t b) { return b == 0; }));
}

TEST(Tinted, ColoursAShapeByItsCoverage)
{
    Image shape(2, 1);
    shape.Fill(0, 0, 1, 1, Colour{255, 255, 255, 255});
    shape.Fill(1, 0, 2, 1, Colour{255, 255, 255, 51});
    // The shape gives only coverage, and the result is premultiplied: full coverage gives the
    // tint's alpha, 128, and coverage 51 gives 51 x 128 / 255 = 25.6, rounded to 26. Red is 255 in
    // the tint, so its byte equals the alpha in both pixels.
    const Image tinted = Tinted(shape, Colour{255, 0, 0, 128});
    const uint8_t* row = tinted.Row(0);
    EXPECT_EQ(std::vector<int>(row, row + 8), (std::vector<int>{0, 0, 128, 128, 0, 0, 26, 26}));
}

} // namespace

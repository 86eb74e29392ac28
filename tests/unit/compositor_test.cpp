// The compositor against slow obvious oracles written from pixman's 8-bit formulas, on tables of
// placements that clip on every side and on random images of a fixed seed, with widths that
// are not multiples of the vector width and rows with slack after them (which must stay as
// they were).

#include "compositor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace TavrinBased;

namespace {

// ---- The oracles: one channel at a time, as pixman's macros read.

uint32_t OracleMul(uint32_t a, uint32_t b)
{
    // Adding 0x80 and folding the high byte back in gives a * b / 255 rounded to nearest without a
    // division. For 255 and 128, t is 32640 + 128 = 32768, then (128 + 32768) >> 8 is 128, so
    // multiplying by 255 returns the other factor unchanged. Both arguments must be bytes.
    const uint32_t t = a * b + 0x80;
    return ((t >> 8) + t) >> 8;
}

uint32_t Channel(uint32_t pixel, int c)
{
    // Channel 0 is the lowest byte and channel 3 the highest, which holds alpha. The shift works
    // on the word's value, so the answer doesn't depend on the machine's byte order.
    return (pixel >> (8 * c)) & 0xFF;
}

// Scales all four channels by m, alpha included, so a premultiplied pixel stays premultiplied: a
// colour channel no larger than alpha is still no larger after the same rounding.
uint32_t OracleIn(uint32_t pixel, uint32_t m)
{
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c)
        result |= OracleMul(Channel(pixel, c), m) << (8 * c);
    return result;
}

uint32_t OracleOver(uint32_t source, uint32_t destination)
{
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c) {
        // What the destination keeps is weighed by the source's own alpha, read after any coverage
        // has been applied to it. The clamp on the sum matters only when a source channel exceeds
        // its alpha; otherwise the two terms are at most alpha and 255 - alpha.
        const uint32_t sum =
            Channel(source, c) + OracleMul(Channel(destination, c), 255 - Channel(source, 3));
        result |= std::min<uint32_t>(sum, 255) << (8 * c);
    }
    return result;
}

// The rule that colour channels stay at or below alpha. It is what lets OracleOver add a source
// channel without multiplying it by alpha first.
bool Premultiplied(uint32_t pixel)
{
    return Channel(pixel, 0) <= Channel(pixel, 3) && Channel(pixel, 1) <= Channel(pixel, 3) &&
           Channel(pixel, 2) <= Channel(pixel, 3);
}

// ---- Images with slack after each row; the slack holds a value no operation writes.

constexpr uint8_t kSlackByte = 0xA5;
// The low byte 0xEF is above the alpha byte 0xDE, so this word isn't premultiplied and can't be
// mistaken for a pixel of FillPicture. For the same reason a test that checks every word for being
// premultiplied has to use images with no slack.
constexpr uint32_t kSlackWord = 0xDEADBEEF;

// One byte per pixel, for masks and glyph coverage. The views it hands out point into its own
// vector, so they hold only while the object lives and its data isn't resized.
struct Bytes {
    int width = 0;
    int height = 0;
    int stride = 0;
    std::vector<uint8_t> data;

    Bytes(int w, int h, int slack) : width(w), height(h), stride(w + slack)
    {
        // At least one byte is allocated even when the image has no rows, so data() still points
        // at an element. All of it starts as slack; the visible part is whatever a test writes
        // afterwards.
        data.assign(static_cast<size_t>(std::max(stride * h, 1)), kSlackByte);
    }
    // There is no range check: an x from width to stride - 1 reads or writes the slack of that
    // row, and anything beyond lands in another row.
    uint8_t& At(int x, int y) { return data[static_cast<size_t>(y * stride + x)]; }
    MaskView Mask() { return {data.data(), width, height, stride}; }
    CoverageView Coverage() const { return {data.data(), width, height, stride}; }
};

// One 32-bit pixel per element, with the same layout as Bytes. Copying a Words copies the pixels
// and the slack, which is how tests get an expected picture and a target that start out equal.
struct Words {
    int width = 0;
    int height = 0;
    int stride = 0; // in words
    std::vector<uint32_t> data;

    Words(int w, int h, int slack) : width(w), height(h), stride(w + slack)
    {
        data.assign(static_cast<size_t>(std::max(stride * h, 1)), kSlackWord);
    }
    uint32_t& At(int x, int y) { return data[static_cast<size_t>(y * stride + x)]; }
    uint32_t At(int x, int y) const { return data[static_cast<size_t>(y * stride + x)]; }
    // The views count their stride in bytes while the member counts words, hence the factor 4. A
    // 41-wide picture with 3 words of slack has a stride of 44 words, or 176 bytes.
    ptrdiff_t ByteStride() const { return ptrdiff_t{stride} * 4; }
    TargetView Target() { return {data.data(), width, height, ByteStride()}; }
    ColourView Colour() const { return {data.data(), width, height, ByteStride()}; }
};

// "" when `got` and `expected` hold the same values, else where they first differ and how
// many differ; a whole picture printed by EXPECT_EQ says nothing.
template <typename Image>
std::string Differences(const Image& got, const Image& expected)
{
    // The loop runs over the whole vector, slack included, so a write past the end of a row is
    // reported like a wrong pixel. Both images must have the same size and stride, as got is
    // indexed by the length of expected.
    size_t count = 0;
    std::string first;
    for (size_t i = 0; i < expected.data.size(); ++i) {
        if (got.data[i] == expected.data[i])
            continue;
        // Only the first difference is formatted; later ones are just counted. A reported x at or
        // beyond the image's width means that the slack was overwritten.
        if (count++ == 0) {
            char text[96];
            std::snprintf(text, sizeof text, "at (%zu, %zu): 0x%X, not 0x%X",
                          i % size_t(expected.stride), i / size_t(expected.stride),
                          unsigned(got.data[i]), unsigned(expected.data[i]));
            first = text;
        }
    }
    return count == 0 ? "" : first + " (" + std::to_string(count) + " values differ)";
}

// A fixed-seed source of bytes; mt19937's output is the same everywhere (its distributions
// are not, so none is used).
class Random {
public:
    // Gives 0 to n - 1, so n must not be 0. The remainder favours small results very slightly,
    // which doesn't matter for test pictures.
    uint32_t Below(uint32_t n) { return static_cast<uint32_t>(engine_() % n); }
    uint8_t Byte() { return static_cast<uint8_t>(engine_()); }
    // A premultiplied pixel: every channel at most the alpha.
    uint32_t PremultipliedPixel()
    {
        // Alpha is drawn first because it bounds the other three draws. Alpha 0 leaves Below(1),
        // which is 0, so a transparent pixel comes out as the word 0.
        const uint32_t alpha = Byte();
        return alpha << 24 | Below(alpha + 1) << 16 | Below(alpha + 1) << 8 | Below(alpha + 1);
    }

private:
    // The seed sits in the member initialiser, so each Random starts the same sequence again. A
    // test that makes its own gets the same images whichever tests ran before it.
    std::mt19937 engine_{20240611};
};

// Coverage as glyphs leave it: long runs of 0 and of 255 with a few values between.
void FillLikeGlyphs(Bytes& image, Random& random)
{
    for (int y = 0; y < image.height; ++y) {
        int x = 0;
        while (x < image.width) {
            const uint32_t kind = random.Below(3);
            // Kinds 0 and 1 are runs of 1 to 40 equal bytes, long enough to fill whole vector
            // steps; kind 2 is 1 to 3 random bytes, which puts mixed values between them.
            const int run =
                static_cast<int>(kind == 2 ? 1 + random.Below(3) : 1 + random.Below(40));
            // The second condition cuts a run at the end of the row, so the slack keeps its marker
            // and the next row starts with a run of its own.
            for (int i = 0; i < run && x < image.width; ++i, ++x)
                image.At(x, y) = kind == 0 ? 0 : kind == 1 ? 255 : random.Byte();
        }
    }
}

// A premultiplied picture with clear regions, opaque regions and everything between.
void FillPicture(Words& image, Random& random)
{
    for (int y = 0; y < image.height; ++y) {
        int x = 0;
        while (x < image.width) {
            const uint32_t kind = random.Below(3);
            const int run = static_cast<int>(1 + random.Below(24));
            for (int i = 0; i < run && x < image.width; ++i, ++x) {
                // The pixel is drawn even when a clear run throws it away. Raising the alpha of an
                // opaque run to 255 keeps the pixel premultiplied, since its colours were at most
                // the smaller alpha.
                const uint32_t pixel = random.PremultipliedPixel();
                image.At(x, y) = kind == 0 ? 0 : kind == 1 ? (pixel | 0xFF000000u) : pixel;
            }
        }
    }
}

// Placements of an image against a picture: inside, across each edge and corner, wholly off
// each side, and at the ends of int's range.
struct Placement {
    // Label for SCOPED_TRACE. The scaling tests reuse this struct for a bitmap's origin, where x
    // is the left edge and y the height of the top edge above the baseline.
    const char* what;
    int x;
    int y;
};

std::vector<Placement> PlacementsAround(int width, int height)
{
    // The fixed offsets are chosen against kImageSizes: -200 is further than the largest image, 70
    // x 40, reaches. At INT_MAX - 3 the far edge of an image more than 3 wide doesn't fit in an
    // int, so clipping that adds position and width in int would overflow.
    return {
        {"inside", 3, 2},
        {"at the origin", 0, 0},
        {"across the left edge", -7, 3},
        {"across the right edge", width - 5, 1},
        {"across the top edge", 2, -4},
        {"across the bottom edge", 1, height - 3},
        {"across the top-left corner", -6, -5},
        {"across the bottom-right corner", width - 4, height - 2},
        {"wholly left", -200, 0},
        {"wholly right", width, 0},
        {"wholly above", 0, -200},
        {"wholly below", 0, height},
        {"at the low end of int", INT_MIN, INT_MIN},
        {"at the high end of int", INT_MAX - 3, INT_MAX - 3},
    };
}

std::string Describe(const char* what, int x, int y)
{
    return std::string(what) + " at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

// The sizes of the images laid on a picture: empty ones, one pixel, exactly sixteen wide, one
// short of a multiple of sixteen (where a vector step would pass the row's end by one), other
// widths, and larger than the picture.
struct Size {
    int width;
    int height;
};
// Width 31 leaves a tail of 15 after one step of sixteen, and 70 x 40 is larger than the 37 x 23
// and 41 x 27 pictures it is laid on, so it can stick out on opposite sides at once.
const Size kImageSizes[] = {{0, 9}, {9, 0}, {1, 1}, {16, 3}, {31, 6}, {19, 13}, {35, 7}, {70, 40}};

} // namespace

TEST(AddCoverage, SaturatesAndClipsAsTheOracleDoes)
{
    Random random;
    for (const Size size : kImageSizes) {
        Bytes glyph(size.width, size.height, 5);
        FillLikeGlyphs(glyph, random);
        for (const Placement& place : PlacementsAround(37, 23)) {
            SCOPED_TRACE(Describe(place.what, place.x, place.y) + ", glyph " +
                         std::to_string(size.width) + " x " + std::to_string(size.height));
            // The mask is filled anew for each placement, so coverage is added onto existing
            // values and not onto zeros, and saturation gets exercised. Its 4 bytes of slack are
            // part of the comparison.
            Bytes mask(37, 23, 4);
            FillLikeGlyphs(mask, random);
            Bytes expected = mask;
            for (int y = 0; y < mask.height; ++y)
                for (int x = 0; x < mask.width; ++x) {
                    // The subtraction is done in 64 bits because 0 - INT_MIN is 2147483648, one
                    // more than an int holds. The casts back to int below come after the range
                    // check, when the values are known to be small.
                    const int64_t gx = int64_t{x} - place.x;
                    const int64_t gy = int64_t{y} - place.y;
                    if (gx >= 0 && gx < glyph.width && gy >= 0 && gy < glyph.height)
                        expected.At(x, y) = static_cast<uint8_t>(
                            std::min(255, expected.At(x, y) + glyph.At(int(gx), int(gy))));
                }
            // The oracle was applied to a copy taken beforehand, so the mask is still the
            // untouched input here. The glyph's pixel (0, 0) lands on (place.x, place.y).
            AddCoverage(mask.Mask(), glyph.Coverage(), place.x, place.y);
            EXPECT_EQ(Differences(mask, expected), "");
        }
    }
}

TEST(PremultipliedSolid, RoundsAsCairoHandsAColourToPixman)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        double red, green, blue, alpha;
        // The expected pixel as alpha, red, green, blue from the high byte down, with the colours
        // already multiplied by alpha.
        uint32_t word;
    } cases[] = {
        {"opaque white", 1, 1, 1, 1, 0xFFFFFFFF},
        {"opaque black", 0, 0, 0, 1, 0xFF000000},
        {"clear", 0, 0, 0, 0, 0},
        {"white at alpha 0", 1, 1, 1, 0, 0},
        {"half green: 32768 in 16 bits", 1, 0.5, 0, 1, 0xFFFF8000},
        {"white at half alpha", 1, 1, 1, 0.5, 0x80808080},
        // #FFD23C at 0xCC: 0.8 x 65535 + 0.5 = 52428.5, and 210 / 255 x 0.8 x 65535 = 43176.
        {"#CCFFD23C", 1, 210.0 / 255, 60.0 / 255, 204.0 / 255, 0xCCCCA830},
        // 0.998 x 65535 + 0.5 = 65403.4, whose top byte is 255; 0.998 x 255 rounds to 254.
        {"alpha 0.998 takes the top byte of 16 bits", 0, 0, 0, 0.998, 0xFF000000},
        {"channels beyond 0..1 are clamped", 2, -1, 0.5, 1.5, 0xFFFF0080},
        {"NaN is 0", nan, 1, 1, 1, 0xFF00FFFF},
        {"NaN alpha is clear", 1, 1, 1, nan, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared exactly, since one step of rounding is what is being tested. Half green is 0.5
        // x 65535 + 0.5 = 32768, or 0x8000, whose top byte is 0x80; truncating 0.5 x 255 would
        // give 0x7F.
        EXPECT_EQ(PremultipliedSolid(c.red, c.green, c.blue, c.alpha), c.word);
    }
}

TEST(CompositeSolidOverMask, RoundsEveryProductAsPixman)
{
    // One row per coverage m, one column per destination value d; the colour's channels run
    // through every value as its alpha does, so every product MUL(c, m) and MUL(d, 255 - a) of
    // bytes appears. The destination's red channel is 255 at every alpha, which also makes the
    // sums saturate.
    Bytes mask(256, 256, 0);
    // Neither image has slack, so row m and column d map straight to the coverage and the
    // destination value, and one call per colour tests 65536 pairs.
    Words start(256, 256, 0);
    for (int m = 0; m < 256; ++m)
        for (int d = 0; d < 256; ++d) {
            mask.At(d, m) = static_cast<uint8_t>(m);
            // Column 0 is a fully clear pixel. The others have d as alpha and blue and d / 2 as
            // green, so for d = 100 the word is 0x64FF3264.
            start.At(d, m) =
                d == 0 ? 0 : uint32_t(d) << 24 | 0xFF0000u | uint32_t(d / 2) << 8 | uint32_t(d);
        }
    for (uint32_t alpha = 0; alpha < 256; ++alpha) {
        // Dividing by 3 and 2 keeps the colours at or below alpha, so each solid is premultiplied
        // while its channels differ from one another. Alpha 200 gives red 66, green 100 and blue
        // 200.
        const uint32_t solid = alpha << 24 | (alpha / 3) << 16 | (alpha / 2) << 8 | alpha;
        Words target = start;
        CompositeSolidOverMask(target.Target(), mask.Mask(), 0, 0, solid, {0, 0, 256, 256});
        int wrong = 0;
        // Both loops stop once five pixels are wrong. A systematic error would otherwise print up
        // to 65536 failures for each of the 256 colours; the count starts again with the next
        // colour.
        for (int m = 0; m < 256 && wrong < 5; ++m)
            for (int d = 0; d < 256 && wrong < 5; ++d) {
                const uint32_t expected = OracleOver(OracleIn(solid, uint32_t(m)), start.At(d, m));
                if (target.At(d, m) != expected) {
                    ++wrong;
                    ADD_FAILURE() << std::hex << "solid " << solid << " m " << m << " over "
                                  << start.At(d, m) << ": " << target.At(d, m) << ", not "
                                  << expected;
                }
            }
    }
}

// A glyph tinted once and copied onto clear pixels is what laying its coverage over them
// draws, for every coverage byte and colour, and the copy keeps to the target.
TEST(SolidThroughCoverage, CopiedOntoClearPixelsIsTheMaskLaidOverThem)
{
    // A single row in which the byte at x is x, so one call covers all 256 coverage values.
    Bytes coverage(256, 1, 0);
    for (int m = 0; m < 256; ++m)
        coverage.At(m, 0) = static_cast<uint8_t>(m);
    for (uint32_t solid : {0xFFFFFFFFu, 0xFFD23C80u, 0x80402010u, 0x01010100u, 0u}) {
        SCOPED_TRACE(solid);
        std::vector<uint32_t> tinted(256);
        SolidThroughCoverage(coverage.data.data(), 256, solid, tinted.data());
        // Two columns wider and two rows taller than the tinted row, which leaves a border of one
        // clear pixel on each side. A copy that starts early or runs long shows up in the border
        // or in the two slack words.
        Words laid(258, 3, 2);
        Words copied(258, 3, 2);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 258; ++x)
                laid.At(x, y) = copied.At(x, y) = 0;
        // The area's right and bottom are exclusive: columns 1 to 256 and row 1, exactly where the
        // mask and the copied row lie. Whole vectors are compared afterwards, so border and slack
        // must agree too.
        CompositeSolidOverMask(laid.Target(), coverage.Mask(), 1, 1, solid, {1, 1, 257, 2});
        CopyOnto(copied.Target(), ColourView{tinted.data(), 256, 1, 256 * 4}, 1, 1);
        EXPECT_EQ(copied.data, laid.data);
    }
    // Clipped at every edge, as the other operations are.
    Words small(4, 2, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            small.At(x, y) = 0;
    // Six wide at x = -1, the image spans columns -1 to 4 of a target that is 4 wide, so it passes
    // the left edge by one and the right edge by one. Its first row falls above the target.
    const std::vector<uint32_t> image(6 * 3, 0x11223344);
    CopyOnto(small.Target(), ColourView{image.data(), 6, 3, 6 * 4}, -1, -1);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(small.At(x, y), 0x11223344u);
        // Index 4 of each row is its only slack word, exactly where the image's last column would
        // land if it weren't clipped.
        EXPECT_EQ(small.data[static_cast<size_t>(y * small.stride + 4)], kSlackWord);
    }
}

TEST(CompositeSolidOverMask, MatchesTheOracleWhereverMaskAndAreaLie)
{
    // Opaque white, an opaque colour, a half-transparent one, the faintest one and a fully clear
    // one. All are premultiplied, and the last must leave the target as it was.
    const uint32_t solids[] = {0xFFFFFFFF, 0xFFD23C80, 0x80402010, 0x01010100, 0};
    const struct {
        const char* what;
        // Left, top, right and bottom in target coordinates, with right and bottom exclusive. The
        // area limits the drawing independently of where the mask is placed.
        PixelBounds area;
    } areas[] = {
        {"the whole target", {0, 0, 53, 29}},
        {"part of it", {7, 3, 40, 20}},
        {"more than the target", {-10, -10, 100, 100}},
        {"an empty area", {5, 5, 5, 10}},
        {"an inverted area", {10, 10, 5, 5}},
        {"the ends of int", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    };
    Random random;
    Bytes mask(45, 21, 2);
    FillLikeGlyphs(mask, random);
    Words start(53, 29, 3);
    FillPicture(start, random);
    for (const Placement& place : PlacementsAround(53, 29))
        for (const auto& area : areas)
            for (const uint32_t solid : solids) {
                SCOPED_TRACE(Describe(place.what, place.x, place.y) + ", " + area.what +
                             ", solid " + std::to_string(solid));
                Words expected = start;
                const PixelBounds a = area.area;
                // Intersecting the area with the 53 x 29 target is enough for the odd cases:
                // INT_MIN becomes 0, INT_MAX becomes the size, and an empty or inverted area gives
                // a loop that doesn't run.
                for (int y = std::max(a.top, 0); y < std::min(a.bottom, 29); ++y)
                    for (int x = std::max(a.left, 0); x < std::min(a.right, 53); ++x) {
                        const int64_t mx = int64_t{x} - place.x;
                        const int64_t my = int64_t{y} - place.y;
                        // Outside the mask the coverage is 0. The source then becomes 0 and
                        // OracleOver multiplies the destination by 255, which returns it
                        // unchanged, so no separate branch is needed.
                        const uint32_t m = mx >= 0 && mx < mask.width && my >= 0 && my < mask.height
                                               ? mask.At(int(mx), int(my))
                                               : 0;
                        expected.At(x, y) = OracleOver(OracleIn(solid, m), expected.At(x, y));
                    }
                // Each combination starts from the same picture. Drawing on top of the previous
                // result would let one wrong pixel fail all later combinations.
                Words target = start;
                CompositeSolidOverMask(target.Target(), mask.Mask(), place.x, place.y, solid, a);
                EXPECT_EQ(Differences(target, expected), "");
            }
}

TEST(CompositeSolidOverMask, KeepsAPremultipliedPicturePremultiplied)
{
    Random random;
    Bytes mask(61, 17, 0);
    FillLikeGlyphs(mask, random);
    for (int round = 0; round < 50; ++round) {
        // The slack must be 0 here because the check below walks the entire vector, and the slack
        // marker isn't premultiplied.
        Words target(61, 17, 0);
        FillPicture(target, random);
        const uint32_t solid = random.PremultipliedPixel();
        CompositeSolidOverMask(target.Target(), mask.Mask(), 0, 0, solid, {0, 0, 61, 17});
        // A premultiplied source over a premultiplied picture must stay so, or later blends could
        // push a channel beyond 255. ASSERT ends the test at the first bad pixel.
        for (const uint32_t pixel : target.data)
            ASSERT_TRUE(Premultiplied(pixel)) << std::hex << pixel << " from solid " << solid;
    }
}

TEST(CompositeColourOver, MatchesTheOracleWhereverTheImageLies)
{
    // 255 leaves the image as it is and 0 must leave the target as it is; these are the values a
    // shortcut would handle apart. 254 and 1 sit right beside them, where a shortcut taken too
    // widely would show.
    const uint8_t alphas[] = {255, 254, 128, 1, 0};
    Random random;
    Words start(41, 27, 3);
    FillPicture(start, random);
    for (const Size size : kImageSizes) {
        Words image(size.width, size.height, 1);
        FillPicture(image, random);
        for (const Placement& place : PlacementsAround(41, 27))
            for (const uint8_t alpha : alphas) {
                SCOPED_TRACE(Describe(place.what, place.x, place.y) + ", image " +
                             std::to_string(size.width) + " x " + std::to_string(size.height) +
                             ", alpha " + std::to_string(alpha));
                Words expected = start;
                for (int y = 0; y < expected.height; ++y)
                    for (int x = 0; x < expected.width; ++x) {
                        // Target coordinates are turned into image coordinates in 64 bits, for the
                        // placements at the ends of int. Pixels outside the image are skipped, so
                        // expected keeps the start picture there.
                        const int64_t ix = int64_t{x} - place.x;
                        const int64_t iy = int64_t{y} - place.y;
                        if (ix >= 0 && ix < image.width && iy >= 0 && iy < image.height)
                            expected.At(x, y) = OracleOver(
                                OracleIn(image.At(int(ix), int(iy)), alpha), expected.At(x, y));
                    }
                Words target = start;
                CompositeColourOver(target.Target(), image.Colour(), place.x, place.y, alpha);
                EXPECT_EQ(Differences(target, expected), "");
            }
    }
}

namespace {

// The fraction of pixel (x, y) inside [x0, x1) x [y0, y1), written out as the area of the
// intersection of two boxes.
double OracleCoverage(int x, int y, double x0, double y0, double x1, double y1)
{
    // Without this check a NaN edge would be ignored: std::min(x + 1.0, NaN) returns its first
    // argument because the comparison is false, and the rectangle would run on to the right
    // without end.
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1))
        return 0;
    // For the rectangle from (2.25, 3.5) to (40.75, 5.0), pixel (2, 3) gets width 3 - 2.25 = 0.75
    // and height 4 - 3.5 = 0.5, so 0.375 of it is covered. Infinite edges need no special case, as
    // min and max then pick the pixel's own edge.
    const double width = std::min(x + 1.0, x1) - std::max(double(x), x0);
    const double height = std::min(y + 1.0, y1) - std::max(double(y), y0);
    // Both sides must be positive, not just their product. For the inverted rectangle from 10 to
    // 5, pixel (7, 7) has width -5 and height -5, which multiply to a false 25.
    return width > 0 && height > 0 ? width * height : 0;
}

// Edges in target pixels, where pixel (x, y) fills the square from (x, y) to (x + 1, y + 1). They
// may lie in any order and need not be finite.
struct Rectangle {
    const char* what;
    double x0, y0, x1, y1;
};

const double kInfinity = std::numeric_limits<double>::infinity();

const Rectangle kRectangles[] = {
    {"on whole pixels", 0, 0, 10, 10},
    {"fractional on every side", 2.25, 3.5, 40.75, 5.0},
    {"a line thinner than a row", 1.3, 7.2, 30.6, 7.5},
    {"within one pixel", 3.2, 4.1, 3.7, 4.9},
    {"wider than a buffer piece", 0.5, 1.75, 299.25, 3.25},
    {"beyond every edge", -5.5, -2.25, 400.5, 100.75},
    {"infinite across", -kInfinity, 2, kInfinity, 3.5},
    {"wholly right of the target", 300.5, 0, 310, 5},
    {"wholly above the target", 0, -5, 10, -0.5},
    {"inverted", 10, 10, 5, 5},
    {"of no width", 4, 1, 4, 8},
    {"with a NaN edge", 1, 1, std::numeric_limits<double>::quiet_NaN(), 5},
};

} // namespace

TEST(CompositeSolidOverRect, MatchesTheOracleOfAreaCoverage)
{
    const uint32_t solids[] = {0xFFFFFFFF, 0xFF2080C0, 0x7F3F1F0F};
    Random random;
    Words start(300, 12, 2);
    FillPicture(start, random);
    for (const Rectangle& r : kRectangles)
        for (const uint32_t solid : solids) {
            SCOPED_TRACE(std::string(r.what) + ", solid " + std::to_string(solid));
            Words expected = start;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x) {
                    // The coverage becomes a byte by rounding to nearest: 0.375 x 255 + 0.5 =
                    // 96.125 gives 96. Full coverage gives 255.5, which the clamp brings down to
                    // 255.
                    const double coverage = OracleCoverage(x, y, r.x0, r.y0, r.x1, r.y1);
                    const auto m =
                        static_cast<uint32_t>(std::clamp(coverage * 255 + 0.5, 0.0, 255.0));
                    expected.At(x, y) = OracleOver(OracleIn(solid, m), expected.At(x, y));
                }
            Words target = start;
            CompositeSolidOverRect(target.Target(), r.x0, r.y0, r.x1, r.y1, solid);
            EXPECT_EQ(Differences(target, expected), "");
        }
}

TEST(CompositeSolidOverRect, CoverageAddsUpToTheAreaOnTheTarget)
{
    const Rectangle rectangles[] = {
        {"fractional", 2.25, 3.5, 40.75, 5.0},
        {"thin", 1.3, 7.2, 30.6, 7.5},
        {"one pixel's part", 3.2, 4.1, 3.7, 4.9},
        {"cut by the edges", -3.5, 9.25, 50.5, 20},
    };
    for (const Rectangle& r : rectangles) {
        SCOPED_TRACE(r.what);
        // No slack, because the loop below sums the whole vector and slack words would count as
        // covered pixels.
        Words target(48, 12, 0);
        std::fill(target.data.begin(), target.data.end(), 0u);
        CompositeSolidOverRect(target.Target(), r.x0, r.y0, r.x1, r.y1, 0xFFFFFFFF);
        double covered = 0;
        int touched = 0;
        for (const uint32_t pixel : target.data) {
            // White laid on clear pixels leaves the coverage byte itself as alpha, so alpha / 255
            // is the covered fraction of the pixel and the sum is the covered area.
            covered += Channel(pixel, 3) / 255.0;
            // Counts the pixels that were drawn on. Each may be off by half a 255th, so the
            // tolerance grows with this count.
            touched += pixel != 0;
            EXPECT_TRUE(pixel == 0 || (Channel(pixel, 0) == Channel(pixel, 3) &&
                                       Channel(pixel, 2) == Channel(pixel, 3)));
        }
        // The rectangle is cut to the 48 x 12 target before its area is taken. The one from (-3.5,
        // 9.25) to (50.5, 20) leaves 48 x 2.75 = 132. This holds only for rectangles that overlap
        // the target.
        const double area = (std::min(r.x1, 48.0) - std::max(r.x0, 0.0)) *
                            (std::min(r.y1, 12.0) - std::max(r.y0, 0.0));
        // Each pixel's coverage is rounded to the nearest 255th.
        EXPECT_NEAR(covered, area, touched * 0.5 / 255 + 1e-9);
    }
}

namespace {

// The scaled box rounded outward as the compositor rounds it: a product within 1e-6 of a
// whole number is that number.
double OracleFloor(double v)
{
    // A left edge computed as 0.9999999999999999 has to start at pixel 1; a plain floor would add
    // an almost empty column at 0.
    return std::abs(v - std::round(v)) < 1e-6 ? std::round(v) : std::floor(v);
}

double OracleCeil(double v)
{
    // The matching case at the far edge: 7.000000000000001 is 7, where a plain ceil would give 8
    // and widen the image by one column.
    return std::abs(v - std::round(v)) < 1e-6 ? std::round(v) : std::ceil(v);
}

// A source pixel, transparent outside the image.
uint32_t SourceAt(const Words& source, int u, int v)
{
    // Reading 0 outside makes bilinear samples near the border fade towards transparent instead of
    // repeating the edge pixel.
    return u >= 0 && u < source.width && v >= 0 && v < source.height ? source.At(u, v) : 0;
}

uint32_t RoundedPremultiplied(const double value[4])
{
    uint32_t b[4];
    for (int c = 0; c < 4; ++c)
        b[c] = static_cast<uint32_t>(std::clamp(std::floor(value[c] + 0.5), 0.0, 255.0));
    // Channels are rounded one by one, then the colours are held to the rounded alpha. A colour of
    // 100.6 beside an alpha of 100.4 rounds to 101 and 100, so the colour is lowered to 100.
    return std::min(b[0], b[3]) | std::min(b[1], b[3]) << 8 | std::min(b[2], b[3]) << 16 |
           b[3] << 24;
}

// Output pixel (i, j) of the source scaled as ScaleColourImage promises, the output's top-left
// pixel at (left, -top) from the origin: for a scale below 1 the area of each source pixel
// inside the output pixel weighs its value; else the source is sampled bilinearly at the
// output pixel's centre.
uint32_t OracleScaled(const Words& source, int sourceLeft, int sourceTop, double scale, int left,
                      int top, int i, int j)
{
    double value[4] = {0, 0, 0, 0};
    // The output pixel's left and upper edges relative to the origin. Tops are measured upwards
    // from the baseline while rows run downwards, hence the minus on top.
    const double px = left + i;
    const double py = -top + j;
    if (scale < 1) {
        for (int v = 0; v < source.height; ++v)
            for (int u = 0; u < source.width; ++u) {
                // Source column u covers (sourceLeft + u) * scale to (sourceLeft + u + 1) * scale
                // in the output, and w is how much of that lies within this pixel. The weights
                // aren't divided by their sum: a pixel only partly over the source stays partly
                // transparent. At scale 0.5 a source pixel wholly inside weighs 0.25.
                const double w = std::min(px + 1, (sourceLeft + u + 1) * scale) -
                                 std::max(px, (sourceLeft + u) * scale);
                const double h = std::min(py + 1, (-sourceTop + v + 1) * scale) -
                                 std::max(py, (-sourceTop + v) * scale);
                if (w > 0 && h > 0)
                    for (int c = 0; c < 4; ++c)
                        value[c] += w * h * Channel(source.At(u, v), c);
            }
    } else {
        // Maps the output pixel's centre back into source indices, where a whole number is a
        // source pixel's centre. At scale 2 with sourceLeft 0, output column 0 gives 0.5 / 2 - 0.5
        // = -0.25.
        const double sx = (px + 0.5) / scale - sourceLeft - 0.5;
        const double sy = (py + 0.5) / scale + sourceTop - 0.5;
        // Floor and not a plain cast, which would turn -0.25 into 0. With floor, u is -1 and fx is
        // 0.75, so a quarter comes from the transparent outside and three quarters from column 0.
        const int u = static_cast<int>(std::floor(sx));
        const int v = static_cast<int>(std::floor(sy));
        const double fx = sx - u;
        const double fy = sy - v;
        // The four weights add up to 1. When the centre falls on a source pixel, fx and fy are 0
        // and the other three corners contribute nothing.
        const struct {
            int du, dv;
            double weight;
        } corners[] = {{0, 0, (1 - fx) * (1 - fy)},
                       {1, 0, fx * (1 - fy)},
                       {0, 1, (1 - fx) * fy},
                       {1, 1, fx * fy}};
        for (const auto& corner : corners)
            for (int c = 0; c < 4; ++c)
                value[c] +=
                    corner.weight * Channel(SourceAt(source, u + corner.du, v + corner.dv), c);
    }
    return RoundedPremultiplied(value);
}

// Whether `value` is a multiple of 1/64.
bool Dyadic(double value)
{
    // Multiplying by 64 only changes a double's exponent, so the test itself adds no rounding
    // error. 0.75 gives 48 and passes; 0.9 gives about 57.6 and doesn't.
    const double times = value * 64;
    return times == std::floor(times);
}

// Whether the coordinates the filter of `scale` works on are exact in binary, so that the
// oracle's sums and the compositor's meet on the same doubles: the box filter multiplies by
// the scale, the bilinear one divides by it.
bool ExactCoordinates(double scale)
{
    // Of the scales tested below, 0.5, 0.25, 0.75, 1 and 2 count as exact. 1.5 does not, although
    // it is exact itself, because its inverse is two thirds.
    return scale < 1 ? Dyadic(scale) : Dyadic(1 / scale);
}

} // namespace

TEST(ScaleColourImage, AveragesAreasBelowOneAndInterpolatesFromOne)
{
    // Scales on both sides of 1, since the filter changes there, with 1.0 itself on the bilinear
    // side. Exact and inexact ones are mixed, and the comparison is strict for the exact ones.
    const double scales[] = {0.5, 0.25, 0.75, 0.37, 48.0 / 109, 0.9, 1.0, 1.5, 2.0, 3.3};
    const Placement origins[] = {{"above the baseline", 0, 17},
                                 {"left of the origin", -3, 20},
                                 {"below the baseline", 2, -4},
                                 {"odd offsets", 5, 3}};
    Random random;
    Words source(23, 17, 2);
    FillPicture(source, random);
    for (const double scale : scales)
        for (const Placement& origin : origins) {
            SCOPED_TRACE(std::string(origin.what) + ", scale " + std::to_string(scale));
            const ColourImage image = ScaleColourImage(source.Colour(), origin.x, origin.y, scale);
            const int left = int(OracleFloor(origin.x * scale));
            const int right = int(OracleCeil((origin.x + source.width) * scale));
            // The top is a height above the baseline, so rounding it outward means rounding
            // upwards: 17 at scale 0.5 gives -floor(-8.5) = 9. The bottom is measured downwards,
            // so the height is the sum of the two.
            const int top = -int(OracleFloor(-origin.y * scale));
            const int bottom = int(OracleCeil((source.height - origin.y) * scale));
            // ASSERT is used for the box because the loops below index pixels by it and feed left
            // and top to the oracle; with a wrong box the pixel comparison would mean nothing.
            ASSERT_EQ(image.left, left);
            ASSERT_EQ(image.width, right - left);
            ASSERT_EQ(image.top, top);
            ASSERT_EQ(image.height, bottom + top);
            ASSERT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height));
            // Sums of inexact products may round a channel that lies within a hair of a half
            // either way; with exact products they meet exactly.
            const uint32_t slack = ExactCoordinates(scale) ? 0 : 1;
            int wrong = 0;
            for (int j = 0; j < image.height && wrong < 5; ++j)
                for (int i = 0; i < image.width && wrong < 5; ++i) {
                    const uint32_t expected =
                        OracleScaled(source, origin.x, origin.y, scale, left, top, i, j);
                    // The result is packed without slack, so a row starts at j * width, unlike the
                    // source, which has two spare words after each row.
                    const uint32_t got = image.pixels[size_t(j * image.width + i)];
                    // The channels are unsigned, so the smaller is taken from the larger;
                    // subtracting in a fixed order could wrap round to a huge difference.
                    for (int c = 0; c < 4; ++c)
                        if (std::max(Channel(got, c), Channel(expected, c)) -
                                std::min(Channel(got, c), Channel(expected, c)) >
                            slack) {
                            ++wrong;
                            ADD_FAILURE() << "pixel (" << i << ", " << j << "): " << std::hex << got
                                          << ", not " << expected;
                            // Leaves the channel loop only, so a pixel with several wrong channels
                            // is reported and counted once.
                            break;
                        }
                }
        }
}

TEST(ScaleColourImage, CoversTheScaledBoxRoundedOutward)
{
    const struct {
        const char* what;
        int width, height, left, top;
        double scale;
        // Worked by hand for the 7 x 5 bitmap at (1, 4) and scale 0.3: columns 0.3 to 2.4 round
        // outward to 0 and 3, the top 1.2 to 2 and the bottom 0.3 to 1, giving 3 x 3.
        int outWidth, outHeight, outLeft, outTop;
    } cases[] = {
        {"halved", 10, 10, 0, 10, 0.5, 5, 5, 0, 5},
        {"halved, left of the origin and across the baseline", 10, 10, -3, 2, 0.5, 6, 5, -2, 1},
        {"doubled", 3, 3, 1, 1, 2.0, 6, 6, 2, 2},
        {"partial pixels on every side", 7, 5, 1, 4, 0.3, 3, 3, 0, 2},
        {"an emoji bitmap at 48 px", 109, 109, 0, 94, 48.0 / 109, 48, 49, 0, 42},
        // 25 x (7 / 25) is 7.000000000000001 and 49 x (1 / 49) is 0.9999999999999999.
        {"a right edge a rounding error past a whole pixel", 25, 25, 0, 25, 7.0 / 25, 7, 7, 0, 7},
        {"a left edge a rounding error short of a whole pixel", 49, 49, 49, 49, 1.0 / 49, 1, 1, 1,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Words source(c.width, c.height, 0);
        // The colour plays no part here; only the box of the result is checked.
        std::fill(source.data.begin(), source.data.end(), 0xFF808080u);
        const ColourImage image = ScaleColourImage(source.Colour(), c.left, c.top, c.scale);
        EXPECT_EQ(image.width, c.outWidth);
        EXPECT_EQ(image.height, c.outHeight);
        EXPECT_EQ(image.left, c.outLeft);
        EXPECT_EQ(image.top, c.outTop);
    }
}

TEST(ScaleColourImage, KeepsAUniformImageUniformInside)
{
    const uint32_t colour = 0xC0604020;
    Words source(40, 30, 0);
    std::fill(source.data.begin(), source.data.end(), colour);
    for (const double scale : {0.3, 0.5, 0.77, 48.0 / 109, 1.0, 1.7, 2.5}) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        // The source spans columns -2 to 38 and rows -25 to 5 about the origin, so the result
        // straddles the origin in both directions.
        const int sourceLeft = -2;
        const int sourceTop = 25;
        const ColourImage image = ScaleColourImage(source.Colour(), sourceLeft, sourceTop, scale);
        int inside = 0;
        for (int j = 0; j < image.height; ++j)
            for (int i = 0; i < image.width; ++i) {
                const uint32_t pixel = image.pixels[size_t(j * image.width + i)];
                // Pixels at the rim may lose alpha, being partly outside the source, but none may
                // gain any.
                EXPECT_LE(Channel(pixel, 3), Channel(colour, 3));
                // A pixel one source pixel or more inside the scaled box sees only the colour.
                const double x = image.left + i;
                const double y = -image.top + j;
                // The box shrunk by one source pixel on each side: 39 is the width 40 less 1, and
                // 29 the height 30 less 1. Closer to the rim a bilinear sample may mix in
                // transparent pixels.
                if (x >= (sourceLeft + 1) * scale && x + 1 <= (sourceLeft + 39) * scale &&
                    y >= (-sourceTop + 1) * scale && y + 1 <= (-sourceTop + 29) * scale) {
                    ++inside;
                    EXPECT_EQ(pixel, colour) << "pixel (" << i << ", " << j << ")";
                }
            }
        // Guards the check above: had the condition matched no pixel, the exact comparison would
        // have been skipped without notice.
        EXPECT_GT(inside, 0);
    }
}

TEST(ScaleColourImage, NeverPutsAChannelAboveAlpha)
{
    Random random;
    Words source(31, 29, 1);
    // Channels at their alpha, where rounding would first push one past it.
    for (uint32_t& pixel : source.data) {
        const uint32_t alpha = random.Byte();
        // Red equals alpha about half the time, and green does in every pixel. Equal values must
        // round alike, so a filter that rounds colour and alpha differently is caught here.
        const uint32_t red = random.Below(2) != 0 ? alpha : random.Below(alpha + 1);
        pixel = alpha << 24 | red << 16 | alpha << 8 | random.Below(alpha + 1);
    }
    // And a source that breaks the rule itself: its colour channels above its alpha.
    Words broken(7, 5, 0);
    // Full colour at a random alpha, so limiting each channel to 255 isn't enough; the result has
    // to be held to its alpha.
    for (uint32_t& pixel : broken.data)
        pixel = uint32_t{random.Byte()} << 24 | 0xFFFFFF;
    for (const Words* image : {&source, &broken})
        for (const double scale : {0.13, 0.31, 0.5, 0.66, 0.97, 1.0, 1.01, 1.9, 4.7}) {
            SCOPED_TRACE("scale " + std::to_string(scale) +
                         (image == &broken ? ", not premultiplied" : ""));
            const ColourImage scaled = ScaleColourImage(image->Colour(), 3, 20, scale);
            // An empty result would pass the loop below without checking anything. Even the 7-wide
            // image at 0.13 covers columns 0.39 to 1.3, which is two pixels.
            ASSERT_GT(scaled.width, 0);
            for (const uint32_t pixel : scaled.pixels)
                ASSERT_TRUE(Premultiplied(pixel)) << std::hex << pixel;
        }
}

TEST(ScaleColourImage, GivesTheSourceBackAtScaleOne)
{
    Random random;
    Words source(19, 13, 3);
    FillPicture(source, random);
    // At scale 1 each output centre falls exactly on a source centre, so the bilinear weights are
    // 1, 0, 0 and 0 and the pixels must match without tolerance. The three slack words per row
    // must not appear in the packed result.
    const ColourImage image = ScaleColourImage(source.Colour(), -2, 11, 1.0);
    ASSERT_EQ(image.width, 19);
    ASSERT_EQ(image.height, 13);
    EXPECT_EQ(image.left, -2);
    EXPECT_EQ(image.top, 11);
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 19; ++x)
            EXPECT_EQ(image.pixels[size_t(y * 19 + x)], source.At(x, y)) << x << ", " << y;
}

TEST(ScaleColourImage, IsEmptyWithoutASourceOrAScale)
{
    Words source(8, 8, 0);
    std::fill(source.data.begin(), source.data.end(), 0xFFFFFFFFu);
    const struct {
        const char* what;
        // The stride 32 is 8 pixels of 4 bytes. Each of the first three views spoils one field and
        // leaves the others valid, so each condition is tested alone.
        ColourView view;
        double scale;
    } cases[] = {
        {"no columns", {source.data.data(), 0, 8, 32}, 0.5},
        {"no rows", {source.data.data(), 8, 0, 32}, 0.5},
        {"no pixels", {nullptr, 8, 8, 32}, 0.5},
        {"scale 0", source.Colour(), 0},
        {"a negative scale", source.Colour(), -1},
        {"a NaN scale", source.Colour(), std::numeric_limits<double>::quiet_NaN()},
        {"an infinite scale", source.Colour(), kInfinity},
        {"a scale past the bitmap limits", source.Colour(), 1e5},
        {"a scale too small to touch a pixel", source.Colour(), 1e-9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // At scale 1e-9 the far edge is 8e-9, within the rounding tolerance of 0, so the box has
        // no columns; a plain ceil would have made it one pixel wide.
        const ColourImage image = ScaleColourImage(c.view, 0, 8, c.scale);
        EXPECT_EQ(image.width, 0);
        EXPECT_EQ(image.height, 0);
        EXPECT_TRUE(image.pixels.empty());
    }
}

namespace {

// ---- The scaler as it was first written, kept as the oracle of the one in the library: every
// source row resampled across into a buffer the height of the source, then each output row
// made of those rows, all in doubles added up in the order of the taps.

struct OracleTap {
    int source;
    double weight;
};

// The taps of each output pixel of one axis, as the scaler's header describes them.
std::vector<std::vector<OracleTap>> OracleTapsOfAxis(int origin, int length, double scale,
                                                     int start, int count)
{
    std::vector<std::vector<OracleTap>> axis(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double low = double(start) + k;
        std::vector<OracleTap>& taps = axis[static_cast<size_t>(k)];
        if (scale < 1) {
            const int first = static_cast<int>(
                std::clamp(std::floor(low / scale - origin) - 1, 0.0, double(length)));
            const int last = static_cast<int>(
                std::clamp(std::ceil((low + 1) / scale - origin) + 1, 0.0, double(length)));
            for (int u = first; u < last; ++u) {
                const double weight = std::min((origin + u + 1.0) * scale, low + 1) -
                                      std::max((origin + u) * scale, low);
                if (weight > 0)
                    taps.push_back({u, weight});
            }
        } else {
            const double position = (low + 0.5) / scale - origin - 0.5;
            const double below = std::floor(position);
            const double fraction = position - below;
            const int u0 = static_cast<int>(below);
            if (u0 >= 0 && u0 < length && fraction < 1)
                taps.push_back({u0, 1 - fraction});
            if (u0 + 1 >= 0 && u0 + 1 < length && fraction > 0)
                taps.push_back({u0 + 1, fraction});
        }
    }
    return axis;
}

// `source` scaled as the first scaler did it, onto the box the library's result reports (which
// the tests above check on their own).
std::vector<uint32_t> FirstScaler(const Words& source, int sourceLeft, int sourceTop, double scale,
                                  const ColourImage& box)
{
    const auto across = OracleTapsOfAxis(sourceLeft, source.width, scale, box.left, box.width);
    const auto down = OracleTapsOfAxis(-sourceTop, source.height, scale, -box.top, box.height);
    const size_t width = static_cast<size_t>(box.width);
    std::vector<double> rows(static_cast<size_t>(source.height) * width * 4, 0.0);
    for (int v = 0; v < source.height; ++v)
        for (size_t k = 0; k < width; ++k)
            for (const OracleTap& tap : across[k])
                for (int c = 0; c < 4; ++c)
                    rows[(size_t(v) * width + k) * 4 + size_t(c)] +=
                        tap.weight * double(Channel(source.At(tap.source, v), c));
    std::vector<uint32_t> pixels;
    for (size_t j = 0; j < static_cast<size_t>(box.height); ++j)
        for (size_t k = 0; k < width; ++k) {
            double value[4] = {0, 0, 0, 0};
            for (const OracleTap& tap : down[j])
                for (int c = 0; c < 4; ++c)
                    value[c] += tap.weight * rows[(size_t(tap.source) * width + k) * 4 + size_t(c)];
            pixels.push_back(RoundedPremultiplied(value));
        }
    return pixels;
}

// A source whose ink lies inside a clear margin, with a clear row across its middle, as a
// colour glyph's bitmap is: rows and columns that resample to nothing sit beside inked ones.
void FillGlyphLike(Words& image, Random& random)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool margin = x < image.width / 5 || x >= image.width - image.width / 4 ||
                                y < image.height / 6 || y == image.height / 2;
            image.At(x, y) = margin ? 0 : random.PremultipliedPixel();
        }
}

} // namespace

TEST(ScaleColourImage, GivesTheFirstScalersPixelsByteForByte)
{
    const double scales[] = {0.1, 0.5, 0.99, 1, 1.01, 2, 7.3, 30, 60, 6500.0 / 109};
    const struct {
        const char* what;
        int width, height, slack, left, top;
        bool glyphLike;
    } sources[] = {
        {"one pixel", 1, 1, 0, 0, 1, false},
        {"a thin column below the baseline", 1, 9, 2, 3, -2, false},
        {"odd sizes above the baseline", 23, 17, 3, 0, 17, false},
        {"odd sizes left of the origin", 13, 7, 0, -5, 4, false},
        {"odd offsets", 37, 11, 1, 5, 3, false},
        {"a glyph's margins and a clear row", 29, 26, 2, 2, 23, true},
    };
    Random random;
    for (const auto& s : sources) {
        Words source(s.width, s.height, s.slack);
        if (s.glyphLike)
            FillGlyphLike(source, random);
        else
            FillPicture(source, random);
        for (const double scale : scales) {
            SCOPED_TRACE(std::string(s.what) + ", scale " + std::to_string(scale));
            const ColourImage image = ScaleColourImage(source.Colour(), s.left, s.top, scale);
            ASSERT_GT(image.width, 0);
            const std::vector<uint32_t> expected = FirstScaler(source, s.left, s.top, scale, image);
            ASSERT_EQ(image.pixels.size(), expected.size());
            int wrong = 0;
            for (size_t i = 0; i < expected.size() && wrong < 5; ++i)
                if (image.pixels[i] != expected[i]) {
                    ++wrong;
                    ADD_FAILURE() << "pixel (" << i % size_t(image.width) << ", "
                                  << i / size_t(image.width) << "): " << std::hex << image.pixels[i]
                                  << ", not " << expected[i];
                }
        }
    }
}

// The single-line rasteriser, checked by properties of its pictures: the size rule, the bitmap
// format, transparency outside the text, premultiplied colour, the baseline, the underline and
// the strike line, real styled faces, font resolution, fallback text, ink that is never cut,
// limits and threads. Fonts: DejaVu Sans by name, through the test fonts.conf.

#include "bitmap_context.h"
#include "bitmap_picture.h"
#include "pango_reference.h"
#include "render_limits.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace TavrinBased;
using namespace marquill_test;

namespace {

constexpr unsigned kBaseline = 10;

Picture Render(unsigned flags, unsigned size, const std::string& text,
               const std::string& face = kFace, color_t colour = kBlack)
{
    unsigned width = 0;
    unsigned height = 0;
    const OwnedBitmapContext context(
        CreateBitmapContextAndDrawText2(flags, size, text, face, colour, width, height));
    return PictureOf(context, width, height);
}

// The ink's extent: columns and rows (counted from the bottom) of the pixels with alpha.
struct Ink {
    bool any = false;
    unsigned left = 0, right = 0, bottom = 0, top = 0;
    uint64_t total = 0; // the sum of the alpha bytes
};

Ink InkOf(const Picture& picture)
{
    const InkBox box = InkBoxOf(picture);
    if (!box.any)
        return Ink{false, picture.width, 0, picture.height, 0, 0};
    return Ink{true,
               box.left,
               box.right,
               picture.RowFromBottom(box.bottom),
               picture.RowFromBottom(box.top),
               box.total};
}

// The rows (from the bottom) and columns where two pictures of the same size differ.
Ink DifferenceOf(const Picture& a, const Picture& b)
{
    Picture difference = a;
    for (size_t i = 0; i < a.bytes.size(); i += 4) {
        const bool same = std::equal(&a.bytes[i], &a.bytes[i] + 4, &b.bytes[i]);
        difference.bytes[i + 3] = same ? 0 : 1;
    }
    return InkOf(difference);
}

// Where the baseline lies: 10 pixels above the bottom edge, or the descent rounded up.
unsigned BaselineOf(unsigned size)
{
    return std::max(kBaseline, static_cast<unsigned>(std::ceil(size * kDejaVuDescent)));
}

unsigned DejaVuHeight(unsigned size)
{
    return static_cast<unsigned>(static_cast<float>(size * (kDejaVuAscent + kDejaVuDescent)) +
                                 static_cast<float>(kMargin));
}

bool AllTransparent(const Picture& picture)
{
    return std::all_of(picture.bytes.begin(), picture.bytes.end(),
                       [](uint8_t byte) { return byte == 0; });
}

} // namespace

// ---- The bitmap.

TEST(CreateARGBBitmapContext, MakesAZeroFilledBitmapOfTheGivenSize)
{
    const OwnedBitmapContext context(CreateARGBBitmapContext(7, 3));
    ASSERT_NE(context, nullptr);
    const auto* data = static_cast<const uint8_t*>(BitmapContextGetData(context.get()));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(std::all_of(data, data + 7 * 4 * 3, [](uint8_t byte) { return byte == 0; }));
}

TEST(CreateARGBBitmapContext, RefusesZeroAndOversizedBitmaps)
{
    const struct {
        unsigned width, height;
    } kCases[] = {
        {0, 10},
        {10, 0},
        {unsigned{kMaxBitmapWidth} + 1, 1},
        {1, unsigned{kMaxBitmapHeight} + 1},
        {16000, 16000}, // within each side's limit, beyond the byte budget
        {0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(CreateARGBBitmapContext(c.width, c.height), nullptr);
    }
}

TEST(BitmapContextRelease, IgnoresNull)
{
    BitmapContextRelease(nullptr);
    FreeBitmapContext(nullptr);
    EXPECT_EQ(BitmapContextGetData(nullptr), nullptr);
}

// ---- The size rule.

TEST(CreateBitmapContextAndDrawText2, EmptyTextIsSixteenBySixteenAndTransparent)
{
    for (unsigned flags : {0u, 2u, 4u, 15u}) {
        SCOPED_TRACE(flags);
        const Picture picture = Render(flags, 48, "");
        ASSERT_TRUE(picture.made);
        EXPECT_EQ(picture.width, 16u);
        EXPECT_EQ(picture.height, 16u);
        EXPECT_TRUE(AllTransparent(picture));
    }
}

TEST(CreateBitmapContextAndDrawText2, HeightIsTheFontsVerticalAdvancePlusSixteen)
{
    for (unsigned size : {1u, 12u, 13u, 48u, 144u}) {
        SCOPED_TRACE(size);
        // The vertical advance is the font's, whatever the glyphs' ink.
        for (const char* text : {"x", "gjpqy", "Hello World"}) {
            SCOPED_TRACE(text);
            EXPECT_EQ(Render(0, size, text).height, DejaVuHeight(size));
        }
    }
    EXPECT_EQ(DejaVuHeight(13), 31u); // 13 px: a 15-pixel vertical advance
}

TEST(CreateBitmapContextAndDrawText2, WidthIsTheSumOfTheAdvancesPlusSixteen)
{
    const Picture one = Render(0, 48, "l");
    const Picture ten = Render(0, 48, std::string(10, 'l'));
    ASSERT_TRUE(one.made && ten.made);
    // width = trunc(advance + 16): ten advances lie within ten times one's truncation step.
    const unsigned step = one.width - kMargin;
    EXPECT_GE(ten.width - kMargin, 10 * step);
    EXPECT_LT(ten.width - kMargin, 10 * (step + 1));
    EXPECT_GT(Render(0, 48, "Hello World").width, Render(0, 48, "Hello").width);
    EXPECT_GT(Render(0, 96, "Hello").width, Render(0, 48, "Hello").width);
}

TEST(CreateBitmapContextAndDrawText2, FontSizeZeroDrawsAtTwelve)
{
    EXPECT_EQ(Render(0, 0, "Hello"), Render(0, 12, "Hello"));
}

// ---- The pixels.

TEST(CreateBitmapContextAndDrawText2, LeavesEverythingOutsideTheTextTransparent)
{
    const color_t kColours[] = {kBlack, {255, 255, 255, 255}, {255, 0, 0, 128}};
    for (unsigned size : {12u, 48u, 144u}) {
        for (const color_t& colour : kColours) {
            SCOPED_TRACE(std::to_string(size) + " px, alpha " + std::to_string(colour.alpha));
            const Picture picture = Render(0, size, "Hello gjpqy", kFace, colour);
            ASSERT_TRUE(picture.made);
            // The text's box: from the left edge to the advance, and from the descent below
            // the baseline to the ascent above it.
            const unsigned advance = picture.width - kMargin;
            const double baseline = BaselineOf(size);
            const double boxBottom = baseline - size * kDejaVuDescent;
            const double boxTop = baseline + size * kDejaVuAscent;
            for (unsigned row = 0; row < picture.height; ++row) {
                const unsigned k = picture.height - 1 - row;
                const bool rowInBox = k + 1 > boxBottom && k < boxTop;
                for (unsigned x = 0; x < picture.width; ++x) {
                    if (rowInBox && x <= advance)
                        continue;
                    const uint8_t* pixel = picture.Pixel(x, row);
                    ASSERT_TRUE(pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0 && pixel[3] == 0)
                        << "ink at x " << x << ", row " << k << " from the bottom";
                }
            }
        }
    }
}

TEST(CreateBitmapContextAndDrawText2, KeepsColourPremultiplied)
{
    const color_t kColours[] = {
        {255, 255, 255, 255}, {255, 255, 255, 1}, {255, 128, 0, 200}, {10, 200, 30, 77}};
    for (const color_t& colour : kColours) {
        SCOPED_TRACE(std::to_string(colour.alpha));
        const Picture picture = Render(15, 48, "Hello gjpqy", kFace, colour);
        ASSERT_TRUE(picture.made);
        for (size_t i = 0; i < picture.bytes.size(); i += 4) {
            const uint8_t alpha = picture.bytes[i + 3];
            ASSERT_LE(picture.bytes[i], alpha);
            ASSERT_LE(picture.bytes[i + 1], alpha);
            ASSERT_LE(picture.bytes[i + 2], alpha);
        }
    }
}

TEST(CreateBitmapContextAndDrawText2, FullyCoveredPixelsHoldThePremultipliedColour)
{
    const struct {
        color_t colour;
        uint8_t blue, green, red, alpha; // bytes in memory
    } kCases[] = {
        {{255, 0, 0, 128}, 0, 0, 128, 128},
        {{10, 200, 30, 255}, 30, 200, 10, 255},
        {{255, 255, 255, 255}, 255, 255, 255, 255},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::to_string(c.red) + " " + std::to_string(c.alpha));
        const Picture picture = Render(0, 96, "HIH", kFace, c.colour);
        unsigned covered = 0;
        for (size_t i = 0; i < picture.bytes.size(); i += 4) {
            if (std::abs(picture.bytes[i + 3] - c.alpha) > 1)
                continue;
            ++covered;
            EXPECT_NEAR(picture.bytes[i], c.blue, 1);
            EXPECT_NEAR(picture.bytes[i + 1], c.green, 1);
            EXPECT_NEAR(picture.bytes[i + 2], c.red, 1);
        }
        // The stems of "HIH" at 96 px are many pixels wide and tall.
        EXPECT_GT(covered, 500u);
    }
}

TEST(CreateBitmapContextAndDrawText2, TransparentColourDrawsNothing)
{
    EXPECT_TRUE(AllTransparent(Render(15, 48, "Hello", kFace, {255, 255, 255, 0})));
}

// ---- Position: the baseline, descenders, nothing clipped.

TEST(CreateBitmapContextAndDrawText2, PutsTheBaselineTenPixelsAboveTheBottom)
{
    // "x" sits on the baseline: at sizes whose descent is within 10 pixels its ink starts at
    // row 10 from the bottom.
    for (unsigned size : {12u, 24u, 40u}) {
        SCOPED_TRACE(size);
        const Ink ink = InkOf(Render(0, size, "x"));
        ASSERT_TRUE(ink.any);
        EXPECT_EQ(ink.bottom, kBaseline);
    }
}

TEST(CreateBitmapContextAndDrawText2, RaisesTheBaselineForDeepDescents)
{
    for (unsigned size : {48u, 144u, 400u}) {
        SCOPED_TRACE(size);
        const Ink x = InkOf(Render(0, size, "x"));
        ASSERT_TRUE(x.any);
        EXPECT_NEAR(x.bottom, BaselineOf(size), 1);
    }
}

TEST(CreateBitmapContextAndDrawText2, ClipsNoDescendersOrAscenders)
{
    for (unsigned size : {12u, 48u, 144u}) {
        SCOPED_TRACE(size);
        const Picture picture = Render(0, size, "gjpqy");
        const Ink ink = InkOf(picture);
        ASSERT_TRUE(ink.any);
        // No ink on the bottom row, the top row or the right margin...
        EXPECT_GT(ink.bottom, 0u);
        EXPECT_LT(ink.top, picture.height - 1);
        EXPECT_LT(ink.right, picture.width - 1);
        // ...and the descenders reach their depth below the baseline (about 0.2 em).
        const unsigned x = InkOf(Render(0, size, "x")).bottom;
        EXPECT_GE(x - ink.bottom + 1, static_cast<unsigned>(0.18 * size));
    }
}

// ---- Underline and strike line.

TEST(CreateBitmapContextAndDrawText2, UnderlinesBelowTheBaselineOnlyWhenAsked)
{
    for (unsigned size : {12u, 48u, 144u}) {
        SCOPED_TRACE(size);
        const Picture plain = Render(0, size, "Hello");
        const Picture underlined = Render(2, size, "Hello");
        ASSERT_EQ(plain.width, underlined.width);
        ASSERT_EQ(plain.height, underlined.height);
        const Ink line = DifferenceOf(plain, underlined);
        ASSERT_TRUE(line.any);
        EXPECT_LT(line.top, BaselineOf(size));
        EXPECT_GT(line.bottom, 0u);
        EXPECT_LE(line.right, plain.width - kMargin);
        EXPECT_GE(line.right + 2, plain.width - kMargin);
        EXPECT_LE(line.left, 1u);
    }
}

TEST(CreateBitmapContextAndDrawText2, StrikesAtHalfTheHeightAcrossTheAdvance)
{
    for (unsigned size : {12u, 13u, 48u, 144u}) {
        SCOPED_TRACE(size);
        // A blank has no ink: what is drawn is the strike line alone.
        const Picture picture = Render(4, size, " ");
        ASSERT_TRUE(picture.made);
        const unsigned y = picture.height / 2;
        const unsigned end = picture.width - kMargin;
        ASSERT_GT(end, 0u);
        // The line of width 1 centred on y = height / 2 covers half of row y - 1 and half of
        // row y (rows counted from the bottom) from x = 0 to x = width - 16.
        for (unsigned row = 0; row < picture.height; ++row) {
            const unsigned k = picture.RowFromBottom(row);
            for (unsigned x = 0; x < picture.width; ++x) {
                const bool onLine = (k == y - 1 || k == y) && x < end;
                if (onLine)
                    ASSERT_NEAR(picture.Alpha(x, row), 128, 1) << x << ", " << k;
                else
                    ASSERT_EQ(picture.Alpha(x, row), 0) << x << ", " << k;
            }
        }
    }
}

TEST(CreateBitmapContextAndDrawText2, StrikeLineSitsAtFifteenForHeightThirtyOne)
{
    const Picture plain = Render(0, 13, "Hello");
    const Picture struck = Render(4, 13, "Hello");
    ASSERT_EQ(struck.height, 31u);
    const Ink line = DifferenceOf(plain, struck);
    EXPECT_EQ(line.bottom, 14u);
    EXPECT_EQ(line.top, 15u);
    EXPECT_EQ(line.left, 0u);
    EXPECT_EQ(line.right, struck.width - kMargin - 1);
}

// ---- Flags and faces.

TEST(CreateBitmapContextAndDrawText2, ReadsOnlyTheFourStyleBits)
{
    const struct {
        unsigned flags, same;
    } kCases[] = {{0x100 + 8, 8}, {0xF0, 0}, {0xFFFFFF00u, 0}, {0x10F, 15}, {0x80000002u, 2}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(Render(c.flags, 24, "Hello gjpqy"), Render(c.same, 24, "Hello gjpqy"));
    }
}

TEST(CreateBitmapContextAndDrawText2, BoldDrawsMoreInkThanPlain)
{
    const Picture plain = Render(0, 48, "Hello");
    const Picture bold = Render(8, 48, "Hello");
    EXPECT_GT(InkOf(bold).total, InkOf(plain).total * 5 / 4);
    EXPECT_GT(bold.width, plain.width);
}

TEST(CreateBitmapContextAndDrawText2, ItalicSlantsTheSameAdvances)
{
    const Picture plain = Render(0, 48, "Hello");
    const Picture italic = Render(1, 48, "Hello");
    EXPECT_NE(plain, italic);
    EXPECT_EQ(plain.height, italic.height);
    // DejaVu Sans Oblique keeps the upright advances; its ink leans right.
    EXPECT_NEAR(italic.width, plain.width, 1);
    EXPECT_NEAR(static_cast<double>(InkOf(italic).total), static_cast<double>(InkOf(plain).total),
                0.1 * static_cast<double>(InkOf(plain).total));
}

// Pairs that must draw the same picture: face names resolved by PostScript, full and family
// name, and the traits that a style copy sets and clears.
TEST(CreateBitmapContextAndDrawText2, ResolvesFacesAndStylesLikeThePlatform)
{
    const struct {
        const char* face;
        unsigned flags;
        const char* sameFace;
        unsigned sameFlags;
    } kCases[] = {
        {"DejaVuSans-Bold", 0, "DejaVu Sans", 8},          // PostScript name
        {"DejaVu Sans Bold Oblique", 0, "DejaVu Sans", 9}, // full name
        {"DejaVuSans-BoldOblique", 8, "DejaVu Sans", 8},   // bold alone clears italic
        {"DejaVuSans-BoldOblique", 1, "DejaVu Sans", 1},   // italic alone clears bold
        {"DejaVu Sans Bold", 9, "DejaVu Sans", 9},
        {"DejaVu Serif", 9, "DejaVuSerif-BoldItalic", 0},
        {"", 0, "DejaVu Sans", 0},                        // the default family
        {"No Such Font Anywhere", 8, "DejaVu Sans", 8},   // the configured substitute
        {"DejaVu Sans Light", 8, "DejaVu Sans Light", 0}, // no bold face: plain
        {"DejaVu Sans Light", 1, "DejaVu Sans Light", 0}, // no oblique face: plain
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.face) + " / " + std::to_string(c.flags));
        const Picture picture = Render(c.flags, 24, "Hello gjpqy", c.face);
        ASSERT_TRUE(picture.made);
        EXPECT_TRUE(InkOf(picture).any);
        EXPECT_EQ(picture, Render(c.sameFlags, 24, "Hello gjpqy", c.sameFace));
    }
    EXPECT_NE(Render(0, 24, "Hello", "DejaVu Sans Light"), Render(0, 24, "Hello"));
    EXPECT_NE(Render(0, 24, "Hello", "DejaVu Serif"), Render(0, 24, "Hello"));
}

namespace {

// Fontconfig rules that make up bold and oblique for faces that lack them, as Debian's
// 90-synthetic.conf does, added to the test configuration `testConfig`.
std::string SynthesisingConfig(const char* testConfig)
{
    return std::string("<?xml version=\"1.0\"?>"
                       "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">"
                       "<fontconfig><include>") +
           testConfig +
           "</include>"
           "<match target=\"font\"><test name=\"slant\"><const>roman</const></test>"
           "<test target=\"pattern\" name=\"slant\" compare=\"not_eq\"><const>roman</const>"
           "</test><edit name=\"matrix\" mode=\"assign\"><times><name>matrix</name>"
           "<matrix><double>1</double><double>0.2</double><double>0</double><double>1</double>"
           "</matrix></times></edit>"
           "<edit name=\"slant\" mode=\"assign\"><const>oblique</const></edit></match>"
           "<match target=\"font\"><test name=\"weight\" compare=\"less_eq\">"
           "<const>medium</const></test><test target=\"pattern\" name=\"weight\" "
           "compare=\"more\"><const>medium</const></test>"
           "<edit name=\"embolden\" mode=\"assign\"><bool>true</bool></edit>"
           "<edit name=\"weight\" mode=\"assign\"><const>bold</const></edit></match>"
           "</fontconfig>";
}

// Run in a fresh process: loads the synthesising configuration, then exits with 0 when bold,
// italic and both draw exactly the plain picture for a family with none of those faces.
[[noreturn]] void ExitWhetherStylesDrawPlainUnderSynthesis(const char* testConfig)
{
    const std::string config =
        ::testing::TempDir() + "marquill-synthetic-fonts-" + std::to_string(getpid()) + ".conf";
    FILE* file = std::fopen(config.c_str(), "w");
    if (file == nullptr)
        std::exit(2);
    std::fputs(SynthesisingConfig(testConfig).c_str(), file);
    std::fclose(file);
    setenv("FONTCONFIG_FILE", config.c_str(), 1);
    const std::string face = "DejaVu Sans Light";
    const Picture plain = Render(0, 24, "Hello", face); // fontconfig reads its files here
    std::remove(config.c_str());
    const bool same = plain.made && InkOf(plain).any && Render(8, 24, "Hello", face) == plain &&
                      Render(1, 24, "Hello", face) == plain &&
                      Render(9, 24, "Hello", face) == plain;
    std::exit(same ? 0 : 1);
}

} // namespace

// A family without bold or oblique faces draws plain even where the configuration would make
// the styles up. Fontconfig reads its configuration once per process, so the check runs in a
// fresh one (the thread-safe death-test style starts the test program anew).
TEST(CreateBitmapContextAndDrawText2DeathTest, SynthesisesNoStyleThatNoFaceHas)
{
    const char* testConfig = std::getenv("FONTCONFIG_FILE");
    if (testConfig == nullptr)
        GTEST_SKIP() << "FONTCONFIG_FILE names no test configuration";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExitWhetherStylesDrawPlainUnderSynthesis(testConfig), ::testing::ExitedWithCode(0),
                "");
}

// ---- Text.

TEST(CreateBitmapContextAndDrawText2, DrawsLineBreaksAsBlanksOnOneLine)
{
    const Picture blank = Render(2, 24, "one two");
    ASSERT_TRUE(blank.made);
    for (const char* text : {"one\ntwo", "one\rtwo", "one\r\ntwo", "one\vtwo", "one\ftwo",
                             "one\u0085two", "one\u2028two", "one\u2029two"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        EXPECT_EQ(Render(2, 24, text), blank);
    }
    EXPECT_EQ(Render(0, 24, "\n").width, Render(0, 24, " ").width);
}

TEST(CreateBitmapContextAndDrawText2, WidensForTextTheFaceLacks)
{
    // DejaVu Sans has no CJK glyphs: the text draws through the fallback (or, with no font
    // that has them, boxes holding their codes), and the width covers what is drawn.
    for (unsigned size : {24u, 48u}) {
        SCOPED_TRACE(size);
        const Picture picture = Render(0, size, "\u4e2d\u6587");
        ASSERT_TRUE(picture.made);
        EXPECT_GE(picture.width, kMargin + size);
        const Ink ink = InkOf(picture);
        ASSERT_TRUE(ink.any);
        EXPECT_LT(ink.right, picture.width - kMargin + 1);
        EXPECT_GT(ink.bottom, 0u);
        EXPECT_LT(ink.top, picture.height - 1);
    }
}

// A character no installed font has (a private-use code point) draws as a box holding its code:
// ink inside the advance, the advance counted in the width, and another code another box.
TEST(CreateBitmapContextAndDrawText2, DrawsCharactersNoFontHasAsBoxesOfTheirCode)
{
    const Picture e000 = Render(0, 48, "\ue000");
    const Picture e001 = Render(0, 48, "\ue001");
    const Picture plane15 = Render(0, 48, "\U000F0000");
    for (const Picture* picture : {&e000, &e001, &plane15}) {
        ASSERT_TRUE(picture->made);
        const Ink ink = InkOf(*picture);
        ASSERT_TRUE(ink.any);
        EXPECT_GE(ink.bottom, kBaseline); // standing on the baseline
        EXPECT_LT(ink.right, picture->width - kMargin);
    }
    EXPECT_EQ(e000.width, e001.width);
    EXPECT_NE(e000.bytes, e001.bytes);
    EXPECT_GT(plane15.width, e000.width); // six digits where four do
}

// Under a line drawn from several fonts (Latin, CJK, Devanagari, a colour emoji) the underline
// is one bar: the same rows from its left end to its right end.
TEST(CreateBitmapContextAndDrawText2, UnderlinesFallbackTextWithOneBar)
{
    const std::string text = "Ab \u4e2d\u6587 \u0928\u092e \U0001F3AC";
    const Picture plain = Render(0, 48, text);
    const Picture underlined = Render(StyleUnderline, 48, text);
    ASSERT_EQ(plain.width, underlined.width);
    ASSERT_EQ(plain.height, underlined.height);
    // The rows where the bar lies, column by column, where no glyph is.
    std::vector<std::vector<unsigned>> rowsOfColumn;
    for (unsigned x = 0; x < plain.width; ++x) {
        std::vector<unsigned> rows;
        bool glyph = false;
        for (unsigned row = 0; row < plain.height; ++row) {
            glyph = glyph || plain.Alpha(x, row) != 0;
            if (underlined.Alpha(x, row) != 0)
                rows.push_back(row);
        }
        if (!glyph && !rows.empty())
            rowsOfColumn.push_back(rows);
    }
    ASSERT_GT(rowsOfColumn.size(), 20u);
    for (const std::vector<unsigned>& rows : rowsOfColumn)
        EXPECT_EQ(rows, rowsOfColumn[rowsOfColumn.size() / 2]);
}

TEST(CreateBitmapContextAndDrawText2, MeasuresEveryFontTheLineIsDrawnWith)
{
    // U+210A and U+2900 are not in DejaVu Sans; other DejaVu faces of the test fonts have
    // them, so those runs draw in fallback fonts whose advances and vertical advances count.
    for (const char* other : {"\u210a", "\u2900\u2900"}) {
        SCOPED_TRACE(other);
        const Picture alone = Render(0, 48, other);
        const Picture a = Render(0, 48, "a");
        ASSERT_TRUE(InkOf(alone).any);
        // The heights by the size rule, before any growth for ink below the bottom edge.
        const auto ruleHeight = [](const std::string& text) {
            const TextRaster raster = RasteriseTextLine(0, 48, text, kFace, kBlack);
            return raster.height - raster.grown.top - raster.grown.bottom;
        };
        for (const std::string& text : {"a" + std::string(other), std::string(other) + "a"}) {
            const Picture mixed = Render(0, 48, text);
            // Each width is trunc(advance + 16): the sum may lose one pixel to truncation.
            EXPECT_NEAR(mixed.width, alone.width + a.width - kMargin, 1);
            EXPECT_EQ(ruleHeight(text), std::max(ruleHeight(other), ruleHeight("a")));
            EXPECT_LT(InkOf(mixed).right, mixed.width - kMargin + 1);
        }
    }
}

TEST(CreateBitmapContextAndDrawText2, DrawsBytesThatAreNotUtf8AsReplacementCharacters)
{
    const Picture replaced = Render(0, 24, "a\ufffd\ufffd z\ufffdb");
    ASSERT_TRUE(InkOf(replaced).any);
    EXPECT_EQ(Render(0, 24, std::string("a\xff\xfe z\0b", 7)), replaced);
}

// ---- Ink that is never cut.

namespace {

struct InkCase {
    unsigned flags, size;
    std::string text, face;
};

std::string Describe(const InkCase& c)
{
    return c.face + " " + std::to_string(c.size) + " px, flags " + std::to_string(c.flags) + ": " +
           c.text;
}

// The line of `c` drawn by the differential tests' reference (bare Pango + cairo, each glyph
// shown alone), into a picture with room to spare on every side: all of its ink.
Picture DrawWithRoom(const InkCase& c)
{
    return DrawReference(c.text, ReferenceStyle{c.face, c.size, c.flags},
                         ReferenceDrawing::GlyphByGlyph, 2 * c.size + 32);
}

// The ink of `drawn` has the box of `reference`'s, within two pixels each way: where an
// underline reaches past the advance (an italic's overhang) its ends follow the glyphs' outline
// extents, which the reference takes from its drawing library a pixel or two apart at large
// sizes. Ink cut by the picture's edge would leave the box short by the part cut.
void ExpectSameInk(const Picture& drawn, const Picture& reference)
{
    const Ink a = InkOf(drawn);
    const Ink b = InkOf(reference);
    ASSERT_EQ(a.any, b.any);
    if (!a.any)
        return;
    EXPECT_NEAR(static_cast<int>(a.right - a.left), static_cast<int>(b.right - b.left), 2)
        << "ink was cut";
    EXPECT_NEAR(static_cast<int>(a.top - a.bottom), static_cast<int>(b.top - b.bottom), 2)
        << "ink was cut";
}

// Whether column `x` (or row `k` from the bottom) of the picture holds any ink.
bool ColumnHasInk(const Picture& picture, unsigned x)
{
    for (unsigned row = 0; row < picture.height; ++row) {
        if (picture.Alpha(x, row) != 0)
            return true;
    }
    return false;
}

bool RowHasInk(const Picture& picture, unsigned k)
{
    for (unsigned x = 0; x < picture.width; ++x) {
        if (picture.Alpha(x, picture.RowFromBottom(k)) != 0)
            return true;
    }
    return false;
}

} // namespace

// Every text x size x face x style: the picture holds all of the ink the layout draws, pixel
// for pixel; a side grows only where ink would be cut, and then by no more than the ink needs
// and one clear pixel (its outermost row or column is clear, the next one has ink).
TEST(RasteriseTextLine, KeepsAllTheInkAndGrowsOnlyWhereItWouldBeCut)
{
    const char* kTexts[] = {
        "Hello",
        "gjpqy",
        "ÅÉÎ",          // capitals with marks above
        "g̰̤",            // marks below a descender
        "ǟ́",            // marks stacked above
        "fj_",          // glyphs that reach past their advance
        "🎬👍🏽", // colour emoji, one with a skin tone
        "ℊ⤀",           // fallback fonts
    };
    const unsigned kSizes[] = {12, 24, 48, 100, 200, 500};
    const char* kFaces[] = {"DejaVu Sans", "DejaVu Serif", "Liberation Serif"};
    const unsigned kFlags[] = {0, StyleItalic, StyleBold | StyleItalic | StyleUnderline};
    unsigned cases = 0;
    unsigned grown = 0;
    for (const char* text : kTexts) {
        for (unsigned size : kSizes) {
            for (const char* face : kFaces) {
                for (unsigned flags : kFlags) {
                    const InkCase c{flags, size, text, face};
                    SCOPED_TRACE(Describe(c));
                    const TextRaster raster = RasteriseTextLine(flags, size, text, face, kBlack);
                    const Picture picture = PictureOf(raster);
                    ASSERT_TRUE(picture.made);
                    ++cases;
                    // The reference draws emoji from the face's own monochrome glyphs where the
                    // rasteriser takes a colour font; for the rest, the ink is the reference's.
                    if (std::string(text).find("\U0001F3AC") == std::string::npos)
                        ExpectSameInk(picture, DrawWithRoom(c));
                    if (!raster.grown.Any())
                        continue;
                    ++grown;
                    // One clear pixel, then ink.
                    const unsigned right = picture.width - 1;
                    const unsigned top = picture.height - 1;
                    EXPECT_TRUE(raster.grown.left == 0 ||
                                (!ColumnHasInk(picture, 0) && ColumnHasInk(picture, 1)));
                    EXPECT_TRUE(raster.grown.right == 0 || (!ColumnHasInk(picture, right) &&
                                                            ColumnHasInk(picture, right - 1)));
                    EXPECT_TRUE(raster.grown.bottom == 0 ||
                                (!RowHasInk(picture, 0) && RowHasInk(picture, 1)));
                    EXPECT_TRUE(raster.grown.top == 0 ||
                                (!RowHasInk(picture, top) && RowHasInk(picture, top - 1)));
                }
            }
        }
    }
    RecordProperty("cases", static_cast<int>(cases));
    RecordProperty("cases_that_grew", static_cast<int>(grown));
    std::printf("%u of %u cases grew\n", grown, cases);
}

// The cases that lost ink to the size rules: each grows on the side named, and a picture the
// rules make taller than its ink keeps the rules' size.
TEST(RasteriseTextLine, GrowsOnTheSideWhereInkWasCut)
{
    const struct {
        InkCase c;
        bool left, top, bottom;
    } kCases[] = {
        {{StyleItalic, 48, "ÅÉÎ", "DejaVu Serif"}, true, false, false},
        {{0, 48, "g̰̤", "DejaVu Sans"}, false, false, true},
        {{0, 48, "🎬👍🏽", "DejaVu Sans"}, false, false, false},
        {{0, 200, "🎬👍🏽", "DejaVu Sans"}, false, false, false},
        {{0, 48, "Hello gjpqy", "DejaVu Sans"}, false, false, false},
    };
    for (const auto& [c, left, top, bottom] : kCases) {
        SCOPED_TRACE(Describe(c));
        const TextRaster raster = RasteriseTextLine(c.flags, c.size, c.text, c.face, kBlack);
        EXPECT_EQ(raster.grown.left != 0, left);
        EXPECT_EQ(raster.grown.top != 0, top);
        EXPECT_EQ(raster.grown.bottom != 0, bottom);
        EXPECT_EQ(raster.grown.right, 0u);
    }
}

// The strike line keeps its place relative to the text: height / 2 of the rules' picture above
// the rules' bottom edge, from the pen across the advance.
TEST(RasteriseTextLine, MovesTheStrikeLineWithGrownText)
{
    const InkCase kCases[] = {
        {StyleItalic, 48, "ÅÉÎ", "DejaVu Serif"},
        {0, 48, "g̰̤", "DejaVu Sans"},
    };
    for (const InkCase& c : kCases) {
        SCOPED_TRACE(Describe(c));
        const TextRaster plain = RasteriseTextLine(c.flags, c.size, c.text, c.face, kBlack);
        const TextRaster struck =
            RasteriseTextLine(c.flags | StyleStrikeline, c.size, c.text, c.face, kBlack);
        ASSERT_TRUE(plain.grown.Any());
        const unsigned ruleWidth = struck.width - struck.grown.left - struck.grown.right;
        const unsigned ruleHeight = struck.height - struck.grown.top - struck.grown.bottom;
        const Ink line = DifferenceOf(PictureOf(plain), PictureOf(struck));
        EXPECT_EQ(line.top, ruleHeight / 2 + struck.grown.bottom);
        EXPECT_EQ(line.bottom, ruleHeight / 2 + struck.grown.bottom - 1);
        EXPECT_EQ(line.left, struck.grown.left);
        EXPECT_EQ(line.right, struck.grown.left + ruleWidth - kMargin - 1);
    }
}

// ---- Limits.

TEST(CreateBitmapContextAndDrawText2, RefusesSizesBeyondTheLimitWithoutMeasuring)
{
    for (unsigned size : {kMaxFontSize + 1, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF4u}) {
        SCOPED_TRACE(size);
        unsigned width = 1;
        unsigned height = 1;
        EXPECT_EQ(CreateBitmapContextAndDrawText2(0, size, "Hello", kFace, kBlack, width, height),
                  nullptr);
        EXPECT_EQ(width, 0u);
        EXPECT_EQ(height, 0u);
    }
}

TEST(CreateBitmapContextAndDrawText2, WritesTheSizeOfABitmapBeyondTheLimits)
{
    const Picture picture = Render(0, 1000, std::string(40, 'W'));
    EXPECT_FALSE(picture.made);
    EXPECT_GT(picture.width, kMaxBitmapWidth);
    EXPECT_EQ(picture.height, DejaVuHeight(1000));
}

// ---- Threads.

TEST(CreateBitmapContextAndDrawText2, DrawsTheSameInSeveralThreadsAtOnce)
{
    const struct {
        unsigned flags, size;
        const char* text;
        const char* face;
    } kJobs[] = {
        {0, 24, "Hello gjpqy", "DejaVu Sans"},
        {15, 48, "Title", "DejaVu Serif"},
        {8, 12, "\u4e2d\u6587 mixed", "No Such Font"},
        {3, 36, "Liberation", "Liberation Sans"},
    };
    std::vector<Picture> expected;
    for (const auto& job : kJobs)
        expected.push_back(Render(job.flags, job.size, job.text, job.face));

    constexpr int kThreads = 8;
    constexpr int kRounds = 25;
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                const size_t j = static_cast<size_t>(t + round) % std::size(kJobs);
                const auto& job = kJobs[j];
                if (!(Render(job.flags, job.size, job.text, job.face) == expected[j]))
                    ++mismatches[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(mismatches[static_cast<size_t>(t)], 0) << "thread " << t;
}

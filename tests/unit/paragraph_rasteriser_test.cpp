// The paragraph rasteriser, checked by properties of its pictures: the paragraph split, the
// size rules (margins, minimum, widest line, line heights), line breaking inside the measured
// box, the alpha rule, exact full names with their fallback, and no ink cut at any edge.
// Fonts: DejaVu by name, through the test fonts.conf.

#include "bitmap_context.h"
#include "bitmap_picture.h"
#include "paragraph_rasteriser.h"
#include "paragraph_split.h"
#include "render_limits.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace TavrinBased;
using namespace marquill_test;

namespace {

Picture Draw(const std::string& text, unsigned size = 24, unsigned flags = 0,
             const std::string& face = kFace, color_t colour = kBlack)
{
    unsigned width = 0;
    unsigned height = 0;
    const OwnedBitmapContext bitmap(
        CreateBitmapContextAndDrawText(flags, size, text, face, colour, width, height));
    return PictureOf(bitmap, width, height);
}

using Ink = InkBox; // columns and rows (from the top)

Ink InkOf(const Picture& picture)
{
    return InkBoxOf(picture);
}

// The height the rules give to `lines` lines of DejaVu Sans at `size` pixels.
unsigned LinesHeight(unsigned lines, unsigned size)
{
    float y = 0;
    for (unsigned i = 0; i < lines; ++i) {
        y = static_cast<float>(y + kDejaVuAscent * size);
        y = static_cast<float>(y + kDejaVuDescent * size);
    }
    return static_cast<unsigned>(y + kMargin);
}

} // namespace

TEST(SplitParagraphs, CutsAfterEachSeparatorAndAddsNoEmptyLastParagraph)
{
    const std::string lineSeparator = "\xE2\x80\xA8";
    const std::string paragraphSeparator = "\xE2\x80\xA9";
    const struct {
        std::string text;
        std::vector<std::string> paragraphs; // each with its separator
    } cases[] = {
        {"", {}},
        {"ab", {"ab"}},
        {"a\nb", {"a\n", "b"}},
        {"a\r\nb", {"a\r\n", "b"}},
        {"a\rb", {"a\r", "b"}},
        {"a\n\nb", {"a\n", "\n", "b"}},
        {"ab\n", {"ab\n"}},
        {"\r\r\n", {"\r", "\r\n"}},
        {"\n", {"\n"}},
        {"a" + lineSeparator + "b", {"a" + lineSeparator, "b"}},
        {"a" + paragraphSeparator + "b", {"a" + paragraphSeparator, "b"}},
        {"a\n\rb\r", {"a\n", "\r", "b\r"}},
        {"\xE2\x80\xAA"
         "a",
         {"\xE2\x80\xAA"
          "a"}}, // U+202A is no separator
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        std::vector<std::string> pieces;
        std::vector<std::string> contents;
        for (const Paragraph& p : SplitParagraphs(c.text)) {
            pieces.push_back(c.text.substr(p.begin, p.end - p.begin));
            contents.push_back(c.text.substr(p.begin, p.contentEnd - p.begin));
        }
        EXPECT_EQ(pieces, c.paragraphs);
        for (size_t i = 0; i < contents.size(); ++i) {
            EXPECT_TRUE(contents[i].find_first_of("\r\n") == std::string::npos &&
                        contents[i].find("\xE2\x80\xA8") == std::string::npos &&
                        contents[i].find("\xE2\x80\xA9") == std::string::npos)
                << contents[i];
        }
    }
}

TEST(ParagraphRasteriser, EmptyTextIsATransparent17By16Picture)
{
    const Picture picture = Draw("");
    ASSERT_TRUE(picture.made);
    EXPECT_EQ(picture.width, 17u);
    EXPECT_EQ(picture.height, 16u);
    EXPECT_FALSE(InkOf(picture).any);
}

TEST(ParagraphRasteriser, HeightIsTheSumOfTheLinesPlusTheMargin)
{
    const struct {
        std::string text;
        unsigned lines;
    } cases[] = {
        {"Hello", 1},
        {"Hello\n", 1},
        {"Hello\r\n", 1},
        {"Hello\nWorld", 2},
        {"Hello\n\nWorld", 3},
        {"a\rb\r\nc\xE2\x80\xA9"
         "d",
         4},
        {"\n", 1},
    };
    for (unsigned size : {12u, 24u, 40u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.text) + " at " + std::to_string(size));
            const Picture picture = Draw(c.text, size);
            ASSERT_TRUE(picture.made);
            EXPECT_EQ(picture.height, LinesHeight(c.lines, size));
        }
    }
}

TEST(ParagraphRasteriser, WidthIsTheWidestLinesInkPlusTheMargin)
{
    for (const std::string text : {"Hi", "Hi\nA much longer second line", "Long first line\nHi"}) {
        SCOPED_TRACE(text);
        const Picture picture = Draw(text, 24);
        ASSERT_TRUE(picture.made);
        const Ink ink = InkOf(picture);
        ASSERT_TRUE(ink.any);
        // The widest line's ink ends at the right margin (anti-aliasing may reach one column
        // further than the outline's bounds).
        EXPECT_NEAR(static_cast<double>(ink.right + 1 + kMargin), picture.width, 1.0);
    }
    EXPECT_GT(Draw("Hi\nA much longer second line").width, Draw("Hi").width);
}

TEST(ParagraphRasteriser, LongParagraphBreaksIntoLinesInsideTheMeasuringWidth)
{
    std::string words;
    for (int i = 0; i < 300; ++i)
        words += "word ";
    std::string unbroken(400, 'W'); // longer than a line: broken between characters
    for (const std::string& text : {words, unbroken}) {
        const Picture picture = Draw(text, 48);
        ASSERT_TRUE(picture.made);
        EXPECT_LE(picture.width, 4096u + kMargin);
        EXPECT_GE(picture.height, LinesHeight(4, 48));
        const Ink ink = InkOf(picture);
        EXPECT_LT(ink.right, picture.width - kMargin + 1);
        EXPECT_LT(ink.bottom, picture.height);
        // Every line is drawn: ink reaches the last line's row band.
        EXPECT_GT(ink.bottom + kMargin + static_cast<unsigned>(kDejaVuDescent * 48) + 2,
                  picture.height);
    }
}

// Every word is drawn at every size: the paragraph's ink is the same line's ink drawn by the
// single-line rasteriser (the same glyph images, on lines of their own), give or take a little
// for baselines that fall between pixels; a word lost from a line would take its whole share.
TEST(ParagraphRasteriser, DrawsEveryWordAtEverySize)
{
    const char* kTexts[] = {"Hello world", "Hello", "gjpqy fj", "The quick brown fox jumps"};
    const char* kFaces[] = {"DejaVu Sans", "DejaVu Serif", "DejaVu Sans Bold", "Liberation Serif"};
    for (const char* face : kFaces) {
        for (const char* text : kTexts) {
            for (unsigned size : {12u, 48u, 200u, 400u}) {
                SCOPED_TRACE(std::string(face) + " " + std::to_string(size) + " px: " + text);
                const Picture block = Draw(text, size, 0, face);
                unsigned width = 0;
                unsigned height = 0;
                const OwnedBitmapContext line(
                    CreateBitmapContextAndDrawText2(0, size, text, face, kBlack, width, height));
                const Picture reference = PictureOf(line, width, height);
                ASSERT_TRUE(block.made);
                ASSERT_TRUE(reference.made);
                const double drawn = static_cast<double>(InkOf(block).total);
                const double all = static_cast<double>(InkOf(reference).total);
                EXPECT_NEAR(drawn / all, 1.0, 0.03);
            }
        }
    }
}

TEST(ParagraphRasteriser, ColourAlphaScalesEveryByteRounded)
{
    const color_t opaque{200, 100, 50, 255};
    const Picture full = Draw("Alpha", 32, 0, kFace, opaque);
    ASSERT_TRUE(full.made);
    EXPECT_EQ(InkOf(full).total > 0, true);
    // Opaque text keeps full coverage at 255.
    EXPECT_EQ(*std::max_element(full.bytes.begin() + 3, full.bytes.end()), 255);
    for (uint8_t alpha : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{254}}) {
        SCOPED_TRACE(static_cast<int>(alpha));
        color_t colour = opaque;
        colour.alpha = alpha;
        const Picture scaled = Draw("Alpha", 32, 0, kFace, colour);
        ASSERT_EQ(scaled.bytes.size(), full.bytes.size());
        for (size_t i = 0; i < full.bytes.size(); ++i) {
            ASSERT_EQ(scaled.bytes[i], (full.bytes[i] * alpha + 127) / 255) << "byte " << i;
            if (i % 4 != 3) {
                ASSERT_LE(scaled.bytes[i], scaled.bytes[i - i % 4 + 3]) << "byte " << i;
            }
        }
    }
}

TEST(ParagraphRasteriser, FaceIsFoundByItsExactFullNameElseTimesNewRoman)
{
    const Picture fallback = Draw("Face", 32, 0, "Times New Roman");
    ASSERT_TRUE(fallback.made);
    // Full names of real faces draw in those faces, and nothing else finds them: names that
    // fontconfig takes for the same (case and blanks aside) and family names fall back.
    const Picture serif = Draw("Face", 32, 0, "DejaVu Serif");
    ASSERT_NE(serif.bytes, fallback.bytes);
    for (const char* missing : {"No Such Face", "dejavu serif", "DejaVuSerif", "DejaVu Serif ",
                                "DejaVu Serif,Book", ""}) {
        SCOPED_TRACE(missing);
        const Picture picture = Draw("Face", 32, 0, missing);
        EXPECT_EQ(picture.bytes, fallback.bytes);
    }
    const Picture bold = Draw("Face", 32, 0, "DejaVu Sans Bold");
    EXPECT_NE(bold.bytes, serif.bytes);
    EXPECT_GT(InkOf(bold).total, InkOf(Draw("Face", 32, 0, "DejaVu Sans")).total);
}

TEST(ParagraphRasteriser, StylesAreDrawnAsAttributesOfTheText)
{
    const Picture plain = Draw("Styled", 32);
    for (unsigned flags : {1u, 2u, 4u, 8u, 15u}) {
        SCOPED_TRACE(flags);
        const Picture styled = Draw("Styled", 32, flags);
        ASSERT_TRUE(styled.made);
        EXPECT_NE(styled.bytes, plain.bytes);
    }
    // Underline and strike line add ink across the text.
    EXPECT_GT(InkOf(Draw("Styled", 32, 2)).total, InkOf(plain).total);
    EXPECT_GT(InkOf(Draw("Styled", 32, 4)).total, InkOf(plain).total);
}

TEST(ParagraphRasteriser, BlockBeyondTheLimitsGivesNullAndTheClampedSize)
{
    std::string lines;
    for (int i = 0; i < 400; ++i)
        lines += "x\n";
    unsigned width = 0;
    unsigned height = 0;
    EXPECT_EQ(CreateBitmapContextAndDrawText(0, 200, lines, kFace, kBlack, width, height), nullptr);
    EXPECT_EQ(height, 32767u);
    EXPECT_GT(width, 16u);
    EXPECT_EQ(CreateBitmapContextAndDrawText(0, 100000, "x", kFace, kBlack, width, height),
              nullptr);
    EXPECT_EQ(width, 0u);
    EXPECT_EQ(height, 0u);
}

TEST(ParagraphRasteriser, NulAndBrokenUtf8DrawAsReplacementCharacters)
{
    const Picture replaced = Draw("a\xEF\xBF\xBD"
                                  "b");
    for (const std::string& text : {std::string("a\0b", 3), std::string("a\xFF"
                                                                        "b")}) {
        SCOPED_TRACE(testing::PrintToString(text));
        const Picture picture = Draw(text);
        ASSERT_TRUE(picture.made);
        EXPECT_EQ(picture.bytes, replaced.bytes);
    }
}

namespace {

struct PaddedCase {
    const char* face;
    unsigned flags;
    const char* text;
};

// The picture of `c` at `size` as the rasteriser makes it, with what it grew by.
struct Placed {
    Picture picture;
    InkGrowth grown;
};

Placed DrawPlaced(const PaddedCase& c, unsigned size, unsigned padding)
{
    Placed placed;
    const TextRaster raster =
        RasteriseParagraphsForTesting(c.flags, size, c.text, c.face, kBlack, padding);
    placed.grown = raster.grown;
    placed.picture = PictureOf(raster.bitmap, raster.width, raster.height);
    return placed;
}

} // namespace

// Each case is drawn twice: as the rasteriser draws it, and with an em of clear room on every
// side. The second picture shows all the ink the lines have; the first must hold every pixel
// of it, at the same place, and must keep the size its rules give unless ink would be cut.
TEST(ParagraphRasteriser, NoInkIsCutAtAnyEdgeAndUncutPicturesKeepTheirRulesSize)
{
    const PaddedCase cases[] = {
        {"DejaVu Serif", StyleItalic, "\xC3\x85\xC3\x89\xC3\x8E"}, // ÅÉÎ
        {"DejaVu Serif", StyleItalic, "fjord gjpqy\nWAVE\xC3\x85"},
        {"DejaVu Serif Italic", 0, "gjpqy"},
        {"DejaVu Sans", 0, "\xF0\x9F\x8E\xAC\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}, // 🎬👍🏽
        {"DejaVu Sans", 0, "g\xCC\xB0\xCC\xA4"},                                // g̰̤
        {"DejaVu Sans", 0,
         "\xCC\x8A\xCC\x8A\xCC\x8A"
         "A\nb\xCC\xB0\xCC\xA4\xCC\xB0"},
        {"DejaVu Sans", StyleUnderline | StyleStrikeline, "Hello\nWorld"},
        {"DejaVu Sans Bold", StyleItalic, "Two lines\nof text"},
        {"DejaVu Sans", StyleItalic, "H\nHH"},
    };
    int changed = 0;
    int total = 0;
    for (unsigned size : {12u, 17u, 24u, 48u, 100u, 200u, 500u}) {
        for (const PaddedCase& c : cases) {
            SCOPED_TRACE(std::string(c.face) + " flags " + std::to_string(c.flags) + " " +
                         testing::PrintToString(std::string(c.text)) + " at " +
                         std::to_string(size));
            const Placed tight = DrawPlaced(c, size, 0);
            const unsigned pad = size;
            const Placed roomy = DrawPlaced(c, size, pad);
            ASSERT_TRUE(tight.picture.made);
            ASSERT_TRUE(roomy.picture.made);
            const InkGrowth& at = tight.grown;
            ++total;
            changed += at.Any() ? 1 : 0;
            EXPECT_EQ(roomy.grown.left, at.left);
            EXPECT_EQ(roomy.grown.top, at.top);
            ASSERT_EQ(roomy.picture.width, tight.picture.width + 2 * pad);
            ASSERT_EQ(roomy.picture.height, tight.picture.height + 2 * pad);

            // Every pixel of the roomy picture outside the tight one's place is clear, and
            // inside it the two are the same.
            const Ink all = InkOf(roomy.picture);
            ASSERT_TRUE(all.any);
            EXPECT_GE(all.left, pad);
            EXPECT_GE(all.top, pad);
            EXPECT_LT(all.right, pad + tight.picture.width);
            EXPECT_LT(all.bottom, pad + tight.picture.height);
            uint64_t mismatched = 0;
            for (unsigned row = 0; row < tight.picture.height; ++row) {
                for (unsigned x = 0; x < tight.picture.width * 4; ++x) {
                    const size_t inTight = size_t{row} * tight.picture.width * 4 + x;
                    const size_t inRoomy = (size_t{row + pad} * roomy.picture.width + pad) * 4 + x;
                    mismatched += tight.picture.bytes[inTight] != roomy.picture.bytes[inRoomy];
                }
            }
            EXPECT_EQ(mismatched, 0u);

            // A side grows only as far as its ink needs: its outermost column or row, or the
            // one next to it, holds ink. Without growth the rules' right margin of 16 pixels
            // (less one for anti-aliasing) follows the ink: more where a colour glyph's image
            // box is wider than its drawn pixels.
            const Ink ink = InkOf(tight.picture);
            if (at.left != 0) {
                EXPECT_LE(ink.left, 1u);
            }
            if (at.top != 0) {
                EXPECT_LE(ink.top, 1u);
            }
            if (at.right != 0) {
                EXPECT_GE(ink.right + 2, tight.picture.width);
            } else {
                EXPECT_LE(ink.right + 1 + kMargin, tight.picture.width + 1);
            }
            if (at.bottom != 0) {
                EXPECT_GE(ink.bottom + 2, tight.picture.height);
            }
        }
    }
    std::printf("%d of %d pictures grew beyond their rules' size\n", changed, total);
}

// The single-line rasteriser against bare Pango + cairo drawing the same line: DejaVu in its
// four styles is the reference's picture pixel for pixel (within an alpha step), and text in
// other scripts, through fallback fonts, keeps the reference's size and ink.

#include "bitmap_picture.h"
#include "pango_reference.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace TavrinBased;
using namespace marquill_test;

namespace {

std::string Describe(const std::string& text, const ReferenceStyle& style)
{
    return style.family + " " + std::to_string(style.size) + " px, flags " +
           std::to_string(style.flags) + ": " + text;
}

// How two pictures' ink compares, the crops laid over each other at their top-left corners.
struct InkComparison {
    int widthDifference = 0;
    int heightDifference = 0;
    uint64_t pixels = 0;
    uint64_t beyondOneStep = 0; // pixels whose alpha differs by more than one
    double meanDifference = 0;  // of the alpha bytes, over the crop
};

InkComparison CompareInk(const Picture& drawn, const Picture& reference)
{
    const InkBox a = InkBoxOf(drawn);
    const InkBox b = InkBoxOf(reference);
    InkComparison comparison;
    if (!a.any || !b.any) {
        comparison.widthDifference = a.any != b.any ? 1000 : 0;
        return comparison;
    }
    comparison.widthDifference =
        static_cast<int>(a.right - a.left) - static_cast<int>(b.right - b.left);
    comparison.heightDifference =
        static_cast<int>(a.bottom - a.top) - static_cast<int>(b.bottom - b.top);
    const unsigned width = std::max(a.right - a.left, b.right - b.left) + 1;
    const unsigned height = std::max(a.bottom - a.top, b.bottom - b.top) + 1;
    uint64_t total = 0;
    const auto alpha = [](const Picture& p, unsigned x, unsigned y) -> int {
        return x < p.width && y < p.height ? p.Alpha(x, y) : 0;
    };
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            const int d = std::abs(alpha(drawn, a.left + x, a.top + y) -
                                   alpha(reference, b.left + x, b.top + y));
            total += static_cast<uint64_t>(d);
            comparison.beyondOneStep += d > 1 ? 1 : 0;
        }
    }
    comparison.pixels = uint64_t{width} * height;
    comparison.meanDifference = static_cast<double>(total) / static_cast<double>(comparison.pixels);
    return comparison;
}

} // namespace

// DejaVu Sans and Serif in all four styles at 12, 48 and 200 px: the same ink box as the
// reference drawn glyph by glyph, every alpha byte within one step of it but where two glyphs'
// images overlap (the rasteriser adds their coverage and lays the colour over once, as cairo
// does for a run; the reference lays each glyph over on its own), underline included.
TEST(ReferenceRender, DejaVuIsTheReferencesPictureWithinAnAlphaStep)
{
    const char* kTexts[] = {"Hello, World! 12:34:56:07", "gjpqy fj ÅÉÎ", "Marquill \u2014 titles"};
    for (const char* family : {"DejaVu Sans", "DejaVu Serif"}) {
        for (unsigned flags :
             {0u, unsigned{StyleItalic}, unsigned{StyleBold}, unsigned{StyleBold | StyleItalic}}) {
            for (unsigned underline : {0u, unsigned{StyleUnderline}}) {
                for (unsigned size : {12u, 48u, 200u}) {
                    for (const char* text : kTexts) {
                        const ReferenceStyle style{family, size, flags | underline};
                        SCOPED_TRACE(Describe(text, style));
                        const Picture drawn =
                            PictureOf(RasteriseTextLine(style.flags, size, text, family, kBlack));
                        const Picture reference =
                            DrawReference(text, style, ReferenceDrawing::GlyphByGlyph, size + 16);
                        const InkComparison ink = CompareInk(drawn, reference);
                        EXPECT_EQ(ink.widthDifference, 0);
                        EXPECT_EQ(ink.heightDifference, 0);
                        EXPECT_LE(static_cast<double>(ink.beyondOneStep),
                                  0.002 * static_cast<double>(ink.pixels) + 8)
                            << ink.beyondOneStep << " of " << ink.pixels;
                    }
                }
            }
        }
    }
}

// Text in other scripts, drawn through the fallback fonts: the picture is as wide as the
// reference line's advance + 16 and its ink box the reference's within a pixel, with a small
// mean alpha difference (shaping and hinting are the same libraries'; fallback fonts and
// overlapping glyphs may differ by a little).
TEST(ReferenceRender, OtherScriptsKeepTheReferencesSizeAndInk)
{
    const struct {
        const char* what;
        const char* text;
    } kCases[] = {
        {"Arabic, joined",
         "\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"},
        {"Hebrew with points",
         "\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd \u05e2\u05d5\u05b9\u05dc\u05b8\u05dd"},
        {"Devanagari conjuncts",
         "\u0915\u094d\u0937\u0924\u094d\u0930\u093f\u092f \u0928\u092e\u0938\u094d\u0924\u0947"},
        {"CJK", "\u4e2d\u6587\u5b57\u4f53\u6d4b\u8bd5"},
        {"Latin, CJK and Devanagari",
         "Title \u4e2d\u6587 \u0928\u092e\u0938\u094d\u0924\u0947 end"},
        {"stacked marks", "a\u0308\u0301\u0303 e\u0323\u0302"},
        {"mixed directions", "abc \u05e9\u05dc\u05d5\u05dd def"},
        {"tabs", "a\tb\t\tc abcdefgh\td"},
    };
    for (const auto& c : kCases) {
        for (unsigned size : {24u, 64u}) {
            const ReferenceStyle style{"DejaVu Sans", size, 0};
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(size));
            const TextRaster raster = RasteriseTextLine(0, size, c.text, style.family, kBlack);
            const Picture drawn = PictureOf(raster);
            const Picture reference =
                DrawReference(c.text, style, ReferenceDrawing::GlyphByGlyph, size + 16);
            // The reference's picture holds the logical box and twice the room.
            EXPECT_NEAR(static_cast<int>(raster.width - raster.grown.left - raster.grown.right),
                        static_cast<int>(reference.width - 2 * (size + 16) + kMargin), 1);
            const InkComparison ink = CompareInk(drawn, reference);
            EXPECT_LE(std::abs(ink.widthDifference), 1);
            EXPECT_LE(std::abs(ink.heightDifference), 1);
            EXPECT_LE(ink.meanDifference, 2.0);
        }
    }
}

// Why a rasteriser makes no bitmap, the same for the single-line and the paragraph rasteriser:
// one table of markups run against both, through the result with its reason and through the
// fixed entry point with its size outputs.

#include "bitmap_picture.h"
#include "markup_builders.h"
#include "paragraph_rasteriser.h"
#include "render_limits.h"
#include "text_rasteriser.h"

#include <gtest/gtest.h>

#include <string>

using namespace TavrinBased;
using namespace marquill_test;

namespace {

struct Rasteriser {
    const char* name;
    TextRaster (*rasterise)(unsigned, unsigned, const std::string&, const std::string&, color_t);
    BitmapContextRef (*entry)(unsigned, unsigned, const std::string&, const std::string&, color_t,
                              unsigned&, unsigned&);
};

TextRaster Line(unsigned flags, unsigned size, const std::string& text, const std::string& face,
                color_t colour)
{
    return RasteriseTextLine(flags, size, text, face, colour);
}

TextRaster Paragraphs(unsigned flags, unsigned size, const std::string& text,
                      const std::string& face, color_t colour)
{
    return RasteriseParagraphs(flags, size, text, face, colour);
}

const Rasteriser kRasterisers[] = {
    {"single-line", Line, CreateBitmapContextAndDrawText2},
    {"paragraph", Paragraphs, CreateBitmapContextAndDrawText},
};

} // namespace

TEST(Rasterisers, SayWhyThereIsNoBitmap)
{
    // 400 lines of "x": one line far too wide for the single-line rasteriser, a block far too
    // tall for the paragraph one.
    const std::string lines = Repeat("x\n", 400);
    const struct {
        const char* name;
        unsigned size;
        std::string text;
        RasterRefusal refusal;
        bool measured;
    } kCases[] = {
        {"drawn", 24, "Hello\nWorld", RasterRefusal::None, true},
        {"size 0 drawn at 12", 0, "Hello", RasterRefusal::None, true},
        {"font size beyond the limit", kMaxFontSize + 1, "Hello",
         RasterRefusal::FontSizeBeyondLimit, false},
        {"picture beyond the limits", 200, lines, RasterRefusal::BeyondBitmapLimits, true},
        // Zero-width spaces between the marks end no run: 31 marks stack on the "a".
        {"marks beyond the limit", 24, "a" + Repeat("\u0301\u200b", 31),
         RasterRefusal::MarksBeyondLimit, false},
    };
    for (const Rasteriser& rasteriser : kRasterisers) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(rasteriser.name) + ": " + c.name);
            const TextRaster raster = rasteriser.rasterise(0, c.size, c.text, kFace, kBlack);
            EXPECT_EQ(raster.refusal, c.refusal);
            EXPECT_EQ(raster.bitmap != nullptr, c.refusal == RasterRefusal::None);
            EXPECT_EQ(raster.width != 0 && raster.height != 0, c.measured);
            unsigned width = 1;
            unsigned height = 1;
            const OwnedBitmapContext bitmap(
                rasteriser.entry(0, c.size, c.text, kFace, kBlack, width, height));
            EXPECT_EQ(bitmap != nullptr, c.refusal == RasterRefusal::None);
            EXPECT_EQ(width, raster.width);
            EXPECT_EQ(height, raster.height);
        }
        // Size 0 is drawn at 12.
        EXPECT_EQ(rasteriser.rasterise(0, 0, "Hello", kFace, kBlack).height,
                  rasteriser.rasterise(0, 12, "Hello", kFace, kBlack).height);
    }
}

// Text that breaks two limits is refused for the first in the order the renderer reports them
// in: the combining marks, the font size, then the picture.
TEST(Rasterisers, RefuseTextBreakingTwoLimitsForTheFirstInOrder)
{
    const std::string marks = "a" + Repeat("\u0301", 31);
    const std::string lines = Repeat("x\n", 400);
    const struct {
        const char* name;
        unsigned size;
        std::string text;
        RasterRefusal refusal;
    } kCases[] = {
        {"marks, size", kMaxFontSize + 1, marks, RasterRefusal::MarksBeyondLimit},
        {"marks, picture", 200, marks + lines, RasterRefusal::MarksBeyondLimit},
        {"size, picture", kMaxFontSize + 1, lines, RasterRefusal::FontSizeBeyondLimit},
    };
    for (const Rasteriser& rasteriser : kRasterisers) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(rasteriser.name) + ": " + c.name);
            const TextRaster raster = rasteriser.rasterise(0, c.size, c.text, kFace, kBlack);
            EXPECT_EQ(raster.refusal, c.refusal);
            EXPECT_EQ(raster.bitmap, nullptr);
            EXPECT_EQ(raster.width, 0u);
            EXPECT_EQ(raster.height, 0u);
        }
    }
}

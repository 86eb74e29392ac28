// The host's copy of the module's picture rule (titles/markup_painter.h) held to the pictures the
// module's single-line rasteriser draws: the text's shaped advance plus the right margin is the
// width, the face's ascent and descent plus the margin the height, and the foot of an "H" stands
// on the baseline the rule puts above the bottom edge (at sizes whose descent is no deeper than
// that, where the rule holds).

#include "font_face.h"
#include "line_shaping.h"
#include "text_engine.h"
#include "text_rasteriser.h"
#include "text_style.h"
#include "titles/markup_painter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

using namespace TavrinBased;

namespace {

const std::string kFace = "DejaVu Sans";

// The shaped advance of `text` in pixels.
double ShapedAdvance(const std::string& text, unsigned size)
{
    TextEngine& engine = TextEngine::ForThisThread();
    FallbackFonts& fonts = engine.FontsFor(engine.LineFace(kFace, false, false));
    const ShapedText shaped = ShapeText(engine, text, fonts, size);
    int64_t units = 0;
    for (const GlyphRun& run : shaped.runs) {
        for (const ShapedGlyph& glyph : run.glyphs)
            units += glyph.advance;
    }
    return static_cast<double>(units) / kUnitsPerPixel;
}

// The face's ascent plus descent in pixels at `size`, as the module lays the text out.
double FaceHeight(const std::string& text, unsigned size)
{
    TextEngine& engine = TextEngine::ForThisThread();
    FallbackFonts& fonts = engine.FontsFor(engine.LineFace(kFace, false, false));
    const ShapedText shaped = ShapeText(engine, text, fonts, size);
    const FontMetrics& metrics = shaped.fonts[0].metrics;
    return static_cast<double>(metrics.ascent + metrics.descent) / kUnitsPerPixel;
}

// The row below the last with ink in column `x`, less the uncovered part of that row.
std::optional<double> FootOfColumn(const uint8_t* pixels, unsigned width, unsigned height,
                                   unsigned x)
{
    for (unsigned y = height; y-- > 0;) {
        const uint8_t alpha = pixels[(size_t{y} * width + x) * 4 + 3];
        if (alpha != 0)
            return y + alpha / 255.0;
    }
    return std::nullopt;
}

} // namespace

TEST(PictureRule, TheHostsFiguresAreTheModulesPictures)
{
    const struct {
        std::string text;
        unsigned size;
    } kCases[] = {
        {"H", 20}, {"Hello", 32}, {"Hxg titles", 40}, {"HHHH", 24}, {"Hy", 13},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text + " at " + std::to_string(c.size));
        unsigned width = 0;
        unsigned height = 0;
        const OwnedBitmapContext picture(CreateBitmapContextAndDrawText2(
            0, c.size, c.text, kFace, color_t{255, 255, 255, 255}, width, height));
        ASSERT_NE(picture, nullptr);
        // The text starts at x = 0 and its advance, truncated, leaves the right margin.
        EXPECT_EQ(width - marquill_host::kPictureRightMargin,
                  static_cast<unsigned>(std::floor(ShapedAdvance(c.text, c.size))));
        // The face's height, in single precision, and the margin, truncated.
        EXPECT_EQ(height, static_cast<unsigned>(static_cast<float>(FaceHeight(c.text, c.size)) +
                                                static_cast<float>(marquill_host::kPictureMargin)));
        ASSERT_GT(height, marquill_host::kPictureBaselineAboveBottom);
        const auto* pixels = static_cast<const uint8_t*>(BitmapContextGetData(picture.get()));
        // The stem of the "H": of the first columns with ink, the one with the most.
        unsigned first = 0;
        while (first < width && !FootOfColumn(pixels, width, height, first))
            ++first;
        std::optional<double> foot;
        unsigned most = 0;
        for (unsigned x = first; x < std::min(width, first + 4); ++x) {
            unsigned coverage = 0;
            for (unsigned y = 0; y < height; ++y)
                coverage += pixels[(size_t{y} * width + x) * 4 + 3];
            if (coverage > most) {
                most = coverage;
                foot = FootOfColumn(pixels, width, height, x);
            }
        }
        ASSERT_TRUE(foot.has_value());
        EXPECT_NEAR(*foot, double(height - marquill_host::kPictureBaselineAboveBottom), 0.5);
    }
}

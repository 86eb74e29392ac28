// Drawing a placed line: however the glyphs are grouped and whether they are copied onto clear
// pixels or laid over them, the pixels are those of an obvious drawing that adds the coverage of
// each run's grey glyphs in one mask and lays the colour over it once, after the run's colour
// glyphs.

#include "compositor.h"
#include "line_drawing.h"
#include "line_placing.h"
#include "text_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace TavrinBased;

namespace {

struct LineCase {
    const char* name;
    const char* face;
    unsigned size;
    bool italic;
    std::string text;
};

const LineCase kLines[] = {
    {"italic ligatures and kerning", "DejaVu Serif", 288, true, "Wave fff AV"},
    {"stacked marks", "DejaVu Sans", 144, false, "g\xcc\xb0\xcc\xa4 a\xcc\x81\xcc\x82\xcc\x83"},
    {"colour and grey", "DejaVu Sans", 96, false,
     "A\xf0\x9f\x98\x80"
     "B fi"},
    {"Arabic", "DejaVu Sans", 96, false,
     "\xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 \xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84"},
    {"Devanagari", "DejaVu Sans", 96, false,
     "\xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87"},
    {"small", "DejaVu Sans", 12, false, "Hello, World! 01:23:45:06"},
    {"code boxes", "DejaVu Sans", 48, false, "x\xcd\xb8y"},
};

constexpr uint32_t kSolid = 0xFFF0C030;

struct Target {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;

    TargetView View() { return TargetView{pixels.data(), width, height, ptrdiff_t{width} * 4}; }
};

long Rounded(double position)
{
    return static_cast<long>(std::floor(position + 0.5));
}

// The obvious drawing: per run, colour glyphs over the target as they come, then every grey
// glyph's coverage added into one mask over the run, and the colour laid over it once.
void DrawObviously(const LineImages& images, const PlacedLine& line, double penX, double penY,
                   TargetView target)
{
    for (const PlacedRun& run : line.runs) {
        std::vector<uint8_t> mask(static_cast<size_t>(target.width) * target.height, 0);
        const MaskView view{mask.data(), target.width, target.height, target.width};
        for (size_t i = run.first; i < run.first + run.count; ++i) {
            const GlyphImage* image = images[i];
            if (image == nullptr || image->width == 0)
                continue;
            const PlacedGlyph& glyph = line.glyphs[i];
            const auto x = static_cast<int>(
                Rounded(penX + static_cast<double>(glyph.x) / kUnitsPerPixel) + image->left);
            const auto y = static_cast<int>(
                Rounded(penY + static_cast<double>(glyph.y) / kUnitsPerPixel) + image->top);
            if (image->IsColour())
                CompositeColourOver(target,
                                    ColourView{image->colour.data(), image->width, image->height,
                                               ptrdiff_t{image->width} * 4},
                                    x, y, 255);
            else
                AddCoverage(
                    view,
                    CoverageView{image->coverage.data(), image->width, image->height, image->width},
                    x, y);
        }
        CompositeSolidOverMask(target, view, 0, 0, kSolid,
                               PixelBounds{0, 0, target.width, target.height});
    }
}

} // namespace

TEST(LineDrawing, DrawsWhatOneMaskPerRunDraws)
{
    TextEngine& engine = TextEngine::ForThisThread();
    for (const LineCase& c : kLines) {
        SCOPED_TRACE(c.name);
        FallbackFonts& fonts = engine.FontsFor(engine.LineFace(c.face, false, c.italic));
        const ShapedText shaped = ShapeText(engine, c.text, fonts, c.size);
        const PlacedLine line = PlaceLine(shaped, 0, c.text.size());
        LineImages images;
        ResolveImages(engine, shaped, line, images);
        // The whole ink inside the target, with a few clear pixels around it.
        const PixelBox ink = GlyphInk(images, line, 0, 0);
        ASSERT_FALSE(ink.Empty());
        const double penX = static_cast<double>(3 - ink.left);
        const double penY = static_cast<double>(3 - ink.top);
        const int width = static_cast<int>(ink.right - ink.left) + 6;
        const int height = static_cast<int>(ink.bottom - ink.top) + 6;

        Target expected{std::vector<uint32_t>(static_cast<size_t>(width) * height, 0), width,
                        height};
        DrawObviously(images, line, penX, penY, expected.View());
        for (const bool clear : {false, true}) {
            SCOPED_TRACE(clear ? "onto a clear target" : "over what the target held");
            Target target{std::vector<uint32_t>(static_cast<size_t>(width) * height, 0), width,
                          height};
            DrawGlyphs(engine, images, line, penX, penY, target.View(), kSolid, 255, clear);
            EXPECT_EQ(target.pixels, expected.pixels);
        }
        engine.KeepCachesBounded();
    }
}

// What finding a glyph's box before it is drawn adds to a glyph the cache does not hold: the box
// from the outline's control box, and from its exact bounds (looked for only when the control
// boxes refuse a picture), each against drawing the same glyph, for the letters of a title at
// 48 and 12 pixels. A glyph the cache holds costs no box at all. Each case is reported as a ratio
// against drawing at the same size in the same process.

#include "font_face.h"
#include "ratio_reporter.h"
#include "text_handles.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using TavrinBased::FontFace;

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char32_t* const kTitle = U"Hello, World! 0123456789";

// A face of DejaVu Sans in a FreeType library of its own, with the glyphs of the title.
struct TitleFace {
    TitleFace()
    {
        FT_Library opened = nullptr;
        if (FT_Init_FreeType(&opened) == 0)
            library.reset(opened);
        face = FontFace::Open(library.get(), kFontFile, 0);
        for (const char32_t* c = kTitle; face && *c != 0; ++c) {
            hb_codepoint_t glyph = 0;
            if (hb_font_get_nominal_glyph(face->HbFontAt(48), *c, &glyph))
                glyphs.push_back(glyph);
        }
    }

    TavrinBased::FtLibraryPtr library;
    std::unique_ptr<FontFace> face;
    std::vector<unsigned> glyphs;
};

TitleFace& TheFace()
{
    static TitleFace face;
    return face;
}

enum class Work { Draw, ControlBox, ExactBox };

void Glyphs(benchmark::State& state, Work work, unsigned size)
{
    TitleFace& title = TheFace();
    if (!title.face) {
        state.SkipWithError("DejaVu Sans cannot be opened");
        return;
    }
    const TavrinBased::RenderSettings settings;
    TavrinBased::GlyphImage image;
    for (auto _ : state) {
        for (const unsigned glyph : title.glyphs) {
            if (work == Work::Draw) {
                benchmark::DoNotOptimize(title.face->DrawGlyph(glyph, size, settings, image));
            } else {
                benchmark::DoNotOptimize(
                    title.face->BoundsOfGlyph(glyph, size, settings, work == Work::ExactBox));
            }
        }
    }
}
BENCHMARK_CAPTURE(Glyphs, draw48, Work::Draw, 48u);
BENCHMARK_CAPTURE(Glyphs, box48, Work::ControlBox, 48u);
BENCHMARK_CAPTURE(Glyphs, exact48, Work::ExactBox, 48u);
BENCHMARK_CAPTURE(Glyphs, draw12, Work::Draw, 12u);
BENCHMARK_CAPTURE(Glyphs, box12, Work::ControlBox, 12u);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(argc, argv,
                                         {{"Glyphs/box48", "Glyphs/draw48"},
                                          {"Glyphs/exact48", "Glyphs/draw48"},
                                          {"Glyphs/box12", "Glyphs/draw12"}});
}

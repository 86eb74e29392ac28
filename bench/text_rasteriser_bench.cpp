// What one single-line rasterisation of a short title at 48 px costs, plain and with bold,
// underline and strike line, and an italic serif title whose ink passes the left and bottom
// edges of the rules' picture (so the edges are looked at and the picture grows), from the
// layout to a drawn bitmap. After the runs every case is reported as a ratio against the plain
// run of the same process, which is the number to compare across machines.
// Apart from those, a colour emoji (a bitmap strike scaled to the size) and an outline "Hg" are
// drawn at the same large sizes and timed per pixel of the picture, the emoji reported against
// the outline glyphs. Run with FONTCONFIG_FILE=tests/fonts/fonts.conf to see the test fonts.

#include "bitmap_context.h"
#include "ratio_reporter.h"
#include "text_rasteriser.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

const std::string kTitle = "Chapter One";
const std::string kFace = "DejaVu Sans";
constexpr unsigned kSize = 48;
constexpr TavrinBased::color_t kWhite{255, 255, 255, 255};
const std::string kBaseline = "Rasterise/plain";

void Rasterise(benchmark::State& state, unsigned flags, const std::string& title = kTitle,
               const std::string& face = kFace)
{
    for (auto _ : state) {
        unsigned width = 0;
        unsigned height = 0;
        const TavrinBased::OwnedBitmapContext context(TavrinBased::CreateBitmapContextAndDrawText2(
            flags, kSize, title, face, kWhite, width, height));
        if (!context) {
            state.SkipWithError("no bitmap");
            break;
        }
        benchmark::DoNotOptimize(TavrinBased::BitmapContextGetData(context.get()));
    }
}
BENCHMARK_CAPTURE(Rasterise, plain, 0u);
BENCHMARK_CAPTURE(Rasterise, bold_underline_strikeline,
                  unsigned{TavrinBased::StyleBold | TavrinBased::StyleUnderline |
                           TavrinBased::StyleStrikeline});
BENCHMARK_CAPTURE(Rasterise, italic_serif_grown, unsigned{TavrinBased::StyleItalic},
                  "\u00c5ngstr\u00f6m g\u0330\u0324", "DejaVu Serif");

// One picture of `text` in `face` at range(0) pixels per iteration, timed per 100 megapixels of the
// picture (the manual time of an iteration is its time x 10^8 / its pixels), so that the ratio
// of two cases is their ratio of time per pixel. With range(1) 0 the size is the same every
// time, so an outline glyph's coverage is kept by the engine's glyph cache while an emoji
// scaled to the size is too large to keep; with 1 the size goes up a pixel each time, round
// eight sizes, so that every glyph is drawn afresh.
void PerPixel(benchmark::State& state, const std::string& text, const std::string& face)
{
    constexpr unsigned kFreshSizes = 8;
    const bool fresh = state.range(1) != 0;
    unsigned step = 0;
    double pixels = 0;
    for (auto _ : state) {
        const auto size = static_cast<unsigned>(state.range(0)) + (fresh ? step : 0);
        step = (step + 1) % kFreshSizes;
        unsigned width = 0;
        unsigned height = 0;
        const auto start = std::chrono::steady_clock::now();
        TavrinBased::OwnedBitmapContext context(TavrinBased::CreateBitmapContextAndDrawText2(
            0, size, text, face, kWhite, width, height));
        if (!context) {
            state.SkipWithError("no bitmap");
            break;
        }
        benchmark::DoNotOptimize(TavrinBased::BitmapContextGetData(context.get()));
        context.reset();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        pixels = double(width) * double(height);
        state.SetIterationTime(elapsed.count() * 1e8 / pixels);
    }
    state.counters["megapixels"] = pixels / 1e6;
}
void LargeEmoji(benchmark::State& state)
{
    PerPixel(state, "\U0001F600", "Noto Color Emoji");
}
void LargeOutline(benchmark::State& state, const std::string& text)
{
    PerPixel(state, text, kFace);
}
BENCHMARK(LargeEmoji)
    ->ArgsProduct({{3000, 5000, 6500}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// "Hg" at 6500 px passes the bitmap byte limit; "H" alone fits.
BENCHMARK_CAPTURE(LargeOutline, Hg, "Hg")
    ->ArgsProduct({{3000, 5000}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LargeOutline, H, "H")
    ->ArgsProduct({{6500}, {0, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(argc, argv,
                                         {{"Rasterise/bold_underline_strikeline", kBaseline},
                                          {"Rasterise/italic_serif_grown", kBaseline},
                                          {"LargeEmoji/3000/0", "LargeOutline/Hg/3000/0"},
                                          {"LargeEmoji/5000/0", "LargeOutline/Hg/5000/0"},
                                          {"LargeEmoji/6500/0", "LargeOutline/H/6500/0"},
                                          {"LargeEmoji/3000/1", "LargeOutline/Hg/3000/1"},
                                          {"LargeEmoji/5000/1", "LargeOutline/Hg/5000/1"},
                                          {"LargeEmoji/6500/1", "LargeOutline/H/6500/1"}});
}

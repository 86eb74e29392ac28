// What one single-line rasterisation of a short title at 48 px costs, plain and with bold,
// underline and strike line, and an italic serif title whose ink passes the left and bottom
// edges of the rules' picture (so the edges are looked at and the picture grows), from the
// layout to a drawn bitmap. After the runs every case is reported as a ratio against the plain
// run of the same process, which is the number to compare across machines.

#include "bitmap_context.h"
#include "ratio_reporter.h"
#include "text_rasteriser.h"

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(argc, argv,
                                         {{"Rasterise/bold_underline_strikeline", kBaseline},
                                          {"Rasterise/italic_serif_grown", kBaseline}});
}

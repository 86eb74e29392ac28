// What one paragraph rasterisation costs against one single-line rasterisation of the same
// title at 48 px, from the layout to a drawn bitmap: a title on one line, on two lines, and an
// italic one whose ink passes the left edge, so that its picture's growth is counted from the
// drawn pixels. Every case is reported as a ratio against its baseline of the same process.

#include "bitmap_context.h"
#include "paragraph_rasteriser.h"
#include "ratio_reporter.h"
#include "text_rasteriser.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace TavrinBased;

const std::string kFace = "DejaVu Sans";
constexpr unsigned kSize = 48;
constexpr color_t kWhite{255, 255, 255, 255};

using Rasteriser = BitmapContextRef (*)(unsigned, unsigned, const std::string&, const std::string&,
                                        color_t, unsigned&, unsigned&);

void Rasterise(benchmark::State& state, Rasteriser rasterise, unsigned flags,
               const std::string& text, const std::string& face)
{
    for (auto _ : state) {
        unsigned width = 0;
        unsigned height = 0;
        const OwnedBitmapContext context(
            rasterise(flags, kSize, text, face, kWhite, width, height));
        if (!context) {
            state.SkipWithError("no bitmap");
            break;
        }
        benchmark::DoNotOptimize(BitmapContextGetData(context.get()));
    }
}

void BM_SingleLine(benchmark::State& state)
{
    Rasterise(state, CreateBitmapContextAndDrawText2, 0, "Chapter One", kFace);
}
BENCHMARK(BM_SingleLine);

void BM_ParagraphOneLine(benchmark::State& state)
{
    Rasterise(state, CreateBitmapContextAndDrawText, 0, "Chapter One", kFace);
}
BENCHMARK(BM_ParagraphOneLine);

void BM_ParagraphTwoLines(benchmark::State& state)
{
    Rasterise(state, CreateBitmapContextAndDrawText, 0, "Chapter One\nThe Beginning", kFace);
}
BENCHMARK(BM_ParagraphTwoLines);

void BM_ParagraphItalicGrown(benchmark::State& state)
{
    Rasterise(state, CreateBitmapContextAndDrawText, StyleItalic, "\xC3\x85\xC3\x89\xC3\x8E",
              "DejaVu Serif");
}
BENCHMARK(BM_ParagraphItalicGrown);

void BM_ParagraphItalicPlainSize(benchmark::State& state)
{
    Rasterise(state, CreateBitmapContextAndDrawText, 0, "\xC3\x85\xC3\x89\xC3\x8E", "DejaVu Serif");
}
BENCHMARK(BM_ParagraphItalicPlainSize);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(
        argc, argv,
        {{"BM_ParagraphOneLine", "BM_SingleLine"},
         {"BM_ParagraphTwoLines", "BM_SingleLine"},
         {"BM_ParagraphItalicGrown", "BM_ParagraphItalicPlainSize"}});
}

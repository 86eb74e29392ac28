// What one markup change costs: reading the markup alone (the baseline), then the whole
// SetHTML road (parse, draw, copy into the frame) for a short and a long title.

#include "font_tag.h"
#include "renderer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kShortTitle =
    "<font face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\">Chapter One</font>";
const std::string kLongTitle =
    "<font face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\" fontstyle=\"bold underline\">"
    "The quick brown fox jumps over the lazy dog, twice over</font>";

void BM_ParseFontTag(benchmark::State& state)
{
    std::string face;
    std::string text;
    TavrinBased::color_t color{};
    unsigned int flags = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(TavrinBased::ParseFontTag(kShortTitle, face, text, color, flags));
}
BENCHMARK(BM_ParseFontTag);

void BM_SetHTML(benchmark::State& state, const std::string& markup)
{
    TavrinBased::CSimpleHTMLRender render;
    for (auto _ : state) {
        render.SetHTML(markup.c_str());
        benchmark::DoNotOptimize(render.GetFrame());
    }
}
BENCHMARK_CAPTURE(BM_SetHTML, short_title, kShortTitle);
BENCHMARK_CAPTURE(BM_SetHTML, long_title, kLongTitle);

} // namespace

BENCHMARK_MAIN();

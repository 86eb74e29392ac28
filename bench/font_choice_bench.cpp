// What font choice costs: a face's fallback list against fontconfig's sorted list alone for the
// same request, and the rendering settings of every font of that list at a size not asked before,
// against fontconfig preparing each font of a sorted list it keeps. Run it with the fonts of the
// machine and with the test fonts (FONTCONFIG_FILE=tests/fonts/fonts.conf); every case is
// reported as a ratio against its baseline of the same process.

#include "font_choice.h"
#include "fontconfig_query.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace TavrinBased;

const char* const kFaces[] = {"DejaVu Sans", "DejaVu Serif"};

// Sizes taken in turn, more than any cache of settings keeps apart.
unsigned NextSize(unsigned& size)
{
    size = size >= 263 ? 8 : size + 1;
    return size;
}

FcFontSetPtr BareSort(const char* family)
{
    const FcPatternPtr query = marquill_test::FontListQuery(family);
    FcResult result = FcResultNoMatch;
    return FcFontSetPtr(FcFontSort(nullptr, query.get(), FcTrue, nullptr, &result));
}

void List(benchmark::State& state, const char* family)
{
    const FaceRequest face = ResolveFontFace(family);
    for (auto _ : state) {
        const FontList list(face);
        benchmark::DoNotOptimize(list.Fonts().data());
    }
}

void BareList(benchmark::State& state, const char* family)
{
    ResolveFontFace(family);
    for (auto _ : state) {
        const FcFontSetPtr sorted = BareSort(family);
        benchmark::DoNotOptimize(sorted.get());
    }
}

void Settings(benchmark::State& state, const char* family)
{
    FontList list(ResolveFontFace(family));
    unsigned size = 8;
    for (auto _ : state) {
        const unsigned pixelSize = NextSize(size);
        for (size_t i = 0; i < list.Fonts().size(); ++i)
            benchmark::DoNotOptimize(list.SettingsFor(i, pixelSize));
    }
    state.counters["fonts"] = static_cast<double>(list.Fonts().size());
}

void BareSettings(benchmark::State& state, const char* family)
{
    ResolveFontFace(family);
    const FcFontSetPtr sorted = BareSort(family);
    unsigned size = 8;
    for (auto _ : state) {
        const unsigned pixelSize = NextSize(size);
        for (int i = 0; sorted && i < sorted->nfont; ++i) {
            const FcPatternPtr sized = marquill_test::FontListQuery(family, pixelSize);
            const FcPatternPtr prepared(
                FcFontRenderPrepare(nullptr, sized.get(), sorted->fonts[i]));
            FcBool antialias = FcTrue;
            FcPatternGetBool(prepared.get(), FC_ANTIALIAS, 0, &antialias);
            benchmark::DoNotOptimize(antialias);
        }
    }
    state.counters["fonts"] = sorted ? sorted->nfont : 0;
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* family : kFaces) {
        const std::string name = family;
        benchmark::RegisterBenchmark(("FontList/" + name).c_str(), List, family);
        benchmark::RegisterBenchmark(("FcFontSort/" + name).c_str(), BareList, family);
        pairs.emplace_back("FontList/" + name, "FcFontSort/" + name);
        benchmark::RegisterBenchmark(("SettingsFor/" + name).c_str(), Settings, family);
        benchmark::RegisterBenchmark(("FcFontRenderPrepare/" + name).c_str(), BareSettings, family);
        pairs.emplace_back("SettingsFor/" + name, "FcFontRenderPrepare/" + name);
    }
    return marquill_bench::RunWithRatios(argc, argv, std::move(pairs));
}

// Throughput of the string helpers on the inputs the module gives them: style lists, messages
// built for errors, paths cut and matched.

#include "sysutils/string_utils.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace ZelkorBased;

void BM_StrSplitStyleList(benchmark::State& state)
{
    const std::string styles = "bold italic underline strikeline";
    for (auto _ : state)
        benchmark::DoNotOptimize(StrSplit(styles, " "));
}
BENCHMARK(BM_StrSplitStyleList);

// A text of state.range(0) bytes with a separator in every eight, replaced throughout.
std::string separatedText(int64_t bytes)
{
    std::string text;
    while (static_cast<int64_t>(text.size()) < bytes)
        text += "segment/";
    return text;
}

void BM_StrReplace(benchmark::State& state)
{
    const std::string text = separatedText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(StrReplace(text, "/", "::"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrReplace)->Arg(512)->Arg(4096)->Arg(32768);

void BM_StrReplaceAll(benchmark::State& state)
{
    const std::string text = separatedText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(StrReplaceAll(text, "/", "::"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrReplaceAll)->Arg(512)->Arg(4096)->Arg(32768);

void BM_FormatMessage(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Format("No file can be found, path = %s, errno: %d", "/tmp/x", 2));
}
BENCHMARK(BM_FormatMessage);

void BM_IntToStr(benchmark::State& state)
{
    int value = 10021013;
    for (auto _ : state)
        benchmark::DoNotOptimize(IntToStr(value++));
}
BENCHMARK(BM_IntToStr);

void BM_StrMatchWildcard(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StrMatch("tavrin_crawvideoframe_backup.CPP", "*frame*.cpp"));
}
BENCHMARK(BM_StrMatchWildcard);

} // namespace

BENCHMARK_MAIN();

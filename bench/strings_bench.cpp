// Throughput of the string helpers on the inputs the module gives them: style lists, messages
// built for errors, paths cut and matched.

#include "ratio_reporter.h"
#include "sysutils/string_utils.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace ZelkorBased;

void BM_StrSplitStyleList(benchmark::State& state)
{
    // Built before the loop, so the timing covers the split and its result but not the making of
    // this string.
    const std::string styles = "bold italic underline strikeline";
    for (auto _ : state)
        benchmark::DoNotOptimize(StrSplit(styles, " "));
}
BENCHMARK(BM_StrSplitStyleList);

// A text of state.range(0) bytes with a separator in every eight, replaced throughout.
std::string SeparatedText(int64_t bytes)
{
    std::string text;
    // Whole eight-byte pieces are added, so the length is rounded up to a multiple of eight: 512
    // gives 64 pieces and 64 separators.
    while (static_cast<int64_t>(text.size()) < bytes)
        text += "segment/";
    return text;
}

// StrSplit of 1 MiB of words, in bytes a second, against copying the same bytes.
constexpr size_t kSplitBytes = size_t{1} << 20;

std::string WordsText(size_t bytes)
{
    std::string text;
    while (text.size() < bytes)
        text += "word, other, a longer word, x, ";
    // The piece is 31 bytes long, so the loop overshoots 1 MiB by 30. The cut makes the size exact
    // and leaves a lone "w" at the end.
    text.resize(bytes);
    return text;
}

void BM_StrSplit1MiB(benchmark::State& state)
{
    const std::string text = WordsText(kSplitBytes);
    for (auto _ : state)
        benchmark::DoNotOptimize(StrSplit(text, ", "));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_StrSplit1MiB);

void BM_Memcpy1MiB(benchmark::State& state)
{
    const std::string text = WordsText(kSplitBytes);
    // Allocated once outside the loop, so the baseline is the copy alone, without malloc.
    std::vector<char> copy(text.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Memcpy1MiB);

void BM_StrReplace(benchmark::State& state)
{
    const std::string text = SeparatedText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(StrReplace(text, "/", "::"));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
// Each size is eight times the last; bytes per second that fall as the size grows mean a cost
// growing faster than the text.
BENCHMARK(BM_StrReplace)->Arg(512)->Arg(4096)->Arg(32768);

void BM_StrReplaceAll(benchmark::State& state)
{
    const std::string text = SeparatedText(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(StrReplaceAll(text, "/", "::"));
    // Counts input bytes, not the longer output, as BM_StrReplace does, so the two compare size by
    // size.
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
    // The value changes on every call but keeps eight digits for almost 90 million calls, so the
    // work per call stays even.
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

int main(int argc, char** argv)
{
    // Both cases handle the same number of bytes, so their time ratio is also the cost per byte.
    // If a filter leaves out either one, no ratio is printed.
    return marquill_bench::RunWithRatios(argc, argv, {{"BM_StrSplit1MiB", "BM_Memcpy1MiB"}});
}

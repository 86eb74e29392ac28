// The byte queue's cost per byte: a 4 KB block pushed and popped again, against a bare copy of
// the same block. Push copies into a new chunk and Pop copies out, so two copies and one heap
// block per round are the floor.

#include "ratio_reporter.h"
#include "sysutils/data_buffer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

constexpr size_t kBlock = 4096;

// Source and destination blocks of both benchmarks, apart by more than a page and not at the
// same offset within one: copies between addresses 4 KB apart stall on false store-to-load
// aliasing, which would slow the baseline for a reason of layout alone.
struct Blocks {
    std::vector<unsigned char> arena = std::vector<unsigned char>(4 * kBlock, 0x5A);
    unsigned char* from() { return arena.data(); }
    unsigned char* to() { return arena.data() + 2 * kBlock + 512; }
};

void BM_Memcpy4K(benchmark::State& state)
{
    Blocks blocks;
    for (auto _ : state) {
        std::memcpy(blocks.to(), blocks.from(), kBlock);
        benchmark::DoNotOptimize(blocks.to());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_Memcpy4K);

// Argument: 1 for a queue that locks itself, 0 for one that does not.
void BM_DataBufferPushPop4K(benchmark::State& state)
{
    ZelkorBased::CDataBuffer2 queue(state.range(0) != 0);
    Blocks blocks;
    for (auto _ : state) {
        queue.Push(blocks.from(), kBlock);
        benchmark::DoNotOptimize(queue.Pop(blocks.to(), kBlock));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_DataBufferPushPop4K)->ArgName("locked")->Arg(0)->Arg(1);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(argc, argv,
                                         {{"BM_DataBufferPushPop4K/locked:0", "BM_Memcpy4K"},
                                          {"BM_DataBufferPushPop4K/locked:1", "BM_Memcpy4K"}});
}

// The cost of a frame's deep copy against a plain copy of the same bytes, and of building a
// frame's geometry from the host library's table.

#include "frame_memory.h"
#include "tavrin_crawvideoframe.h"

#include "image_parameters.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using TavrinBased::CRawVideoFrame;
using TavrinBased::IRawVideoFrame;

// Baseline: one memcpy of a 1920 x 1080 picture of `format` into a fresh heap block.
void BM_MemcpyBaseline(benchmark::State& state)
{
    CRawVideoFrame frame(false, static_cast<unsigned>(state.range(0)), 1920, 1080, true);
    std::vector<unsigned char> memory;
    marquill_test::AttachTightly(frame, memory, 0x5A);
    for (auto _ : state) {
        // Not value-initialised, as the clone's block is not.
        std::unique_ptr<unsigned char[]> copy(new unsigned char[memory.size()]);
        std::memcpy(copy.get(), memory.data(), memory.size());
        benchmark::DoNotOptimize(copy.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(memory.size()));
}

void BM_Clone(benchmark::State& state)
{
    CRawVideoFrame frame(false, static_cast<unsigned>(state.range(0)), 1920, 1080, true);
    std::vector<unsigned char> memory;
    marquill_test::AttachTightly(frame, memory, 0x5A);
    for (auto _ : state) {
        IRawVideoFrame* clone = frame.Clone();
        benchmark::DoNotOptimize(clone);
        clone->Free();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(memory.size()));
}

void BM_ConstructAndResize(benchmark::State& state)
{
    for (auto _ : state) {
        CRawVideoFrame frame(false, TavrinPixelFormatARGB32, 80, 20, true);
        frame.SetSize(640, 48);
        benchmark::DoNotOptimize(frame.GetRequireSize());
    }
}

} // namespace

BENCHMARK(BM_MemcpyBaseline)->Arg(TavrinPixelFormatARGB32)->Arg(TavrinPixelFormatI420);
BENCHMARK(BM_Clone)->Arg(TavrinPixelFormatARGB32)->Arg(TavrinPixelFormatI420);
BENCHMARK(BM_ConstructAndResize);

BENCHMARK_MAIN();

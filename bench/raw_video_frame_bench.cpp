// The cost of a frame's deep copy and of a copy into another frame, each against a plain copy of
// the same bytes in the same process, and of building a frame's geometry from the host library's
// table.

#include "frame_memory.h"
#include "tavrin_crawvideoframe.h"

#include "image_parameters.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using TavrinBased::CRawVideoFrame;
using TavrinBased::IRawVideoFrame;

// Baseline of Clone: malloc, one memcpy and free of a 1920 x 1080 picture of `format`.
void BM_MemcpyBaseline(benchmark::State& state)
{
    CRawVideoFrame frame(false, static_cast<unsigned>(state.range(0)), 1920, 1080, true);
    std::vector<unsigned char> memory;
    marquill_test::AttachTightly(frame, memory, 0x5A);
    for (auto _ : state) {
        void* copy = std::malloc(memory.size());
        std::memcpy(copy, memory.data(), memory.size());
        benchmark::DoNotOptimize(copy);
        benchmark::ClobberMemory();
        std::free(copy);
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

// Baseline of CopyVideoFrame: one memcpy of a 1920 x 1080 picture of `format` into memory that
// is already there.
void BM_MemcpyIntoExisting(benchmark::State& state)
{
    CRawVideoFrame frame(false, static_cast<unsigned>(state.range(0)), 1920, 1080, true);
    std::vector<unsigned char> source, destination;
    marquill_test::AttachTightly(frame, source, 0x5A);
    destination.assign(source.size(), 0);
    for (auto _ : state) {
        std::memcpy(destination.data(), source.data(), source.size());
        benchmark::DoNotOptimize(destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(source.size()));
}

// Points every plane at its part of `memory`, at pitch = row bytes + `slack`.
void attachWithSlack(CRawVideoFrame& frame, std::vector<unsigned char>& memory, unsigned slack)
{
    size_t total = 0;
    for (unsigned i = 0; i < frame.GetBufferCount(); ++i)
        total += size_t{frame.GetBuffer(i).rowBytes + slack} * frame.GetBuffer(i).rows;
    memory.assign(total, 0x5A);
    size_t offset = 0;
    for (unsigned i = 0; i < frame.GetBufferCount(); ++i) {
        CRawVideoFrame::FrameBuffer& plane = frame.GetBuffer(i);
        plane.data = memory.data() + offset;
        plane.pitch = plane.rowBytes + slack;
        offset += size_t{plane.pitch} * plane.rows;
    }
}

// CopyVideoFrame between two 1920 x 1080 frames of `format` (range 0); the destination's pitch
// is its row bytes + range 1 (0: the same pitch, copied as whole rows; else row by row).
void BM_CopyVideoFrame(benchmark::State& state)
{
    const auto format = static_cast<unsigned>(state.range(0));
    CRawVideoFrame source(false, format, 1920, 1080, true);
    CRawVideoFrame destination(false, format, 1920, 1080, true);
    std::vector<unsigned char> sourceMemory, destinationMemory;
    marquill_test::AttachTightly(source, sourceMemory, 0x5A);
    attachWithSlack(destination, destinationMemory, static_cast<unsigned>(state.range(1)));
    for (auto _ : state) {
        if (!CopyVideoFrame(&destination, &source))
            state.SkipWithError("CopyVideoFrame refused the copy");
        benchmark::DoNotOptimize(destinationMemory.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(sourceMemory.size()));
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
BENCHMARK(BM_MemcpyIntoExisting)->Arg(TavrinPixelFormatARGB32)->Arg(TavrinPixelFormatI420);
BENCHMARK(BM_CopyVideoFrame)
    ->Args({TavrinPixelFormatARGB32, 0})
    ->Args({TavrinPixelFormatARGB32, 64})
    ->Args({TavrinPixelFormatI420, 0})
    ->Args({TavrinPixelFormatI420, 64});
BENCHMARK(BM_ConstructAndResize);

BENCHMARK_MAIN();

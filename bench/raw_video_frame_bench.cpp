// The cost of a frame's deep copy and of a copy into another frame, each against a plain copy of
// the same bytes in the same process, and of building a frame's geometry from the host library's
// table.

#include "frame_memory.h"
#include "ratio_reporter.h"
#include "tavrin_crawvideoframe.h"

#include "image_parameters.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using TavrinBased::CRawVideoFrame;
using TavrinBased::IRawVideoFrame;

constexpr unsigned kWidth = 1920;
constexpr unsigned kHeight = 1080;

// Baseline of Clone: malloc, one memcpy and free of a 1920 x 1080 picture of `format`.
void MallocMemcpyFree(benchmark::State& state, unsigned format)
{
    CRawVideoFrame frame(false, format, kWidth, kHeight, true);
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

void Clone(benchmark::State& state, unsigned format)
{
    CRawVideoFrame frame(false, format, kWidth, kHeight, true);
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
void Memcpy(benchmark::State& state, unsigned format)
{
    CRawVideoFrame frame(false, format, kWidth, kHeight, true);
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
void AttachWithSlack(CRawVideoFrame& frame, std::vector<unsigned char>& memory, unsigned slack)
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

// CopyVideoFrame between two 1920 x 1080 frames of `format`; the destination's pitch is its row
// bytes + `slack` (0: the same pitch as the source's, copied as whole rows; else row by row).
void CopyFrame(benchmark::State& state, unsigned format, unsigned slack)
{
    CRawVideoFrame source(false, format, kWidth, kHeight, true);
    CRawVideoFrame destination(false, format, kWidth, kHeight, true);
    std::vector<unsigned char> sourceMemory, destinationMemory;
    marquill_test::AttachTightly(source, sourceMemory, 0x5A);
    AttachWithSlack(destination, destinationMemory, slack);
    for (auto _ : state) {
        if (!CopyVideoFrame(&destination, &source))
            state.SkipWithError("CopyVideoFrame refused the copy");
        benchmark::DoNotOptimize(destinationMemory.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(sourceMemory.size()));
}

void ConstructAndResize(benchmark::State& state)
{
    for (auto _ : state) {
        CRawVideoFrame frame(false, TavrinPixelFormatARGB32, 80, 20, true);
        frame.SetSize(640, 48);
        benchmark::DoNotOptimize(frame.GetRequireSize());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    const struct {
        const char* name;
        unsigned format;
    } formats[] = {{"ARGB", TavrinPixelFormatARGB32}, {"I420", TavrinPixelFormatI420}};
    for (const auto& f : formats) {
        const std::string name = f.name;
        benchmark::RegisterBenchmark(("Clone/" + name).c_str(), Clone, f.format);
        benchmark::RegisterBenchmark(("MallocMemcpyFree/" + name).c_str(), MallocMemcpyFree,
                                     f.format);
        pairs.emplace_back("Clone/" + name, "MallocMemcpyFree/" + name);
        benchmark::RegisterBenchmark(("CopyVideoFrame/" + name + "/samePitch").c_str(), CopyFrame,
                                     f.format, 0u);
        benchmark::RegisterBenchmark(("CopyVideoFrame/" + name + "/otherPitch").c_str(), CopyFrame,
                                     f.format, 64u);
        benchmark::RegisterBenchmark(("Memcpy/" + name).c_str(), Memcpy, f.format);
        pairs.emplace_back("CopyVideoFrame/" + name + "/samePitch", "Memcpy/" + name);
        pairs.emplace_back("CopyVideoFrame/" + name + "/otherPitch", "Memcpy/" + name);
    }
    benchmark::RegisterBenchmark("ConstructAndResize", ConstructAndResize);
    return marquill_bench::RunWithRatios(argc, argv, std::move(pairs));
}

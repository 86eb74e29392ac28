// What a thread's first title costs, now that it reads its fonts' files, and what the look at a
// font file that each title makes for each face costs: each against a warm title of the same
// process (a thread whose engine has drawn it before). The memory case reports, as counters,
// what a thread's engine counts after its first title and what the heap grew by for the first
// thread and for a second one while the first still holds the same fonts.

#include "bitmap_context.h"
#include "ratio_reporter.h"
#include "text_engine.h"
#include "text_rasteriser.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace {

const std::string kTitle = "Hello, World! 00:00:00:00";
const std::string kFace = "DejaVu Sans";
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr unsigned kSize = 48;
constexpr TavrinBased::color_t kWhite{255, 255, 255, 255};
const std::string kBaseline = "Title/warm";

bool DrawTitle()
{
    unsigned width = 0;
    unsigned height = 0;
    const TavrinBased::OwnedBitmapContext context(TavrinBased::CreateBitmapContextAndDrawText2(
        0, kSize, kTitle, kFace, kWhite, width, height));
    benchmark::DoNotOptimize(context.get());
    return context != nullptr;
}

uint64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void WarmTitle(benchmark::State& state)
{
    DrawTitle();
    for (auto _ : state) {
        if (!DrawTitle()) {
            state.SkipWithError("no bitmap");
            break;
        }
    }
}
BENCHMARK(WarmTitle)->Name("Title/warm");

void ColdThreadTitle(benchmark::State& state)
{
    for (auto _ : state) {
        bool drawn = false;
        std::thread([&] { drawn = DrawTitle(); }).join();
        if (!drawn) {
            state.SkipWithError("no bitmap");
            break;
        }
    }
}
BENCHMARK(ColdThreadTitle)->Name("Title/cold_thread");

void EmptyThread(benchmark::State& state)
{
    for (auto _ : state)
        std::thread([] {}).join();
}
BENCHMARK(EmptyThread)->Name("Thread/empty");

void FontFileLook(benchmark::State& state)
{
    for (auto _ : state) {
        struct stat status;
        benchmark::DoNotOptimize(::stat(kFontFile, &status));
    }
}
BENCHMARK(FontFileLook)->Name("FontFile/stat");

// A thread that draws its first title and then waits, holding its engine, until let go.
class HoldingThread {
public:
    HoldingThread()
        : thread_([this] {
              before_ = HeapInUse();
              DrawTitle();
              grown_ = HeapInUse() - before_;
              engineBytes_ = TavrinBased::TextEngine::ForThisThread().CachedBytesForTesting();
              std::unique_lock<std::mutex> hold(lock_);
              drawn_ = true;
              changed_.notify_all();
              changed_.wait(hold, [this] { return released_; });
          })
    {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait(hold, [this] { return drawn_; });
    }
    ~HoldingThread()
    {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            released_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    double grown() const { return static_cast<double>(grown_); }
    double engineBytes() const { return static_cast<double>(engineBytes_); }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool drawn_ = false;
    bool released_ = false;
    uint64_t before_ = 0;
    uint64_t grown_ = 0;
    uint64_t engineBytes_ = 0;
    std::thread thread_;
};

void ThreadMemory(benchmark::State& state)
{
    for (auto _ : state) {
        malloc_trim(0);
        const HoldingThread first;
        const HoldingThread second;
        state.counters["engine_bytes"] = first.engineBytes();
        state.counters["heap_first_thread"] = first.grown();
        state.counters["heap_second_thread"] = second.grown();
    }
}
BENCHMARK(ThreadMemory)->Name("Memory/threads")->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(argc, argv,
                                         {{"Title/cold_thread", kBaseline},
                                          {"Thread/empty", kBaseline},
                                          {"FontFile/stat", kBaseline}});
}

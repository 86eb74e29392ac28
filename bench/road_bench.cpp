// What a host pays for one picture: SetHTML of a title that changes on every call, through the
// module's interfaces as a host calls them, against the bare text library drawing the same
// picture in the same process (one reused Pango layout, its pixel extents, a cairo image surface
// over malloc'd memory, pango_cairo_show_layout), and against the floor (bench/floor_text.h:
// only the work the same picture cannot do without, on HarfBuzz and FreeType). Also: the same
// markup again, Seek + ReadFrame, growth with text length and font size, and drawing on a pool
// of threads by wall time and by the threads' CPU time per title.

#include "bare_text.h"
#include "floor_text.h"
#include "loaded_module.h"
#include "ratio_reporter.h"
#include "title_text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <barrier>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using marquill_bench::Repeated;
using marquill_bench::TimeCode;

using marquill_bench::BareStyle;
using marquill_bench::BareText;
using marquill_bench::FloorPicture;
using marquill_bench::FloorText;
using marquill_bench::LoadedModule;

LoadedModule& TheModule()
{
    static LoadedModule module;
    return module;
}

// ---- The cases.

struct Title {
    const char* name;
    unsigned size;
    const char* fontstyle; // markup words; empty for none
    std::string text;      // "%T" stands for the changing time code
};

std::string TextOf(const Title& title, uint64_t n)
{
    std::string text = title.text;
    const size_t at = text.find("%T");
    if (at != std::string::npos)
        text.replace(at, 2, TimeCode(n));
    return text;
}

std::string MarkupOf(const Title& title, uint64_t n)
{
    std::string markup =
        "<font face=\"DejaVu Sans\" color=\"#FFFFFF\" size=\"" + std::to_string(title.size) + "\"";
    if (*title.fontstyle != '\0')
        markup += std::string(" fontstyle=\"") + title.fontstyle + "\"";
    return markup + ">" + TextOf(title, n) + "</font>";
}

const std::vector<Title>& Titles()
{
    static const std::vector<Title> titles = {
        {"title48", 48, "", "Hello, World! %T"},
        {"title12", 12, "", "Hello, World! %T"},
        {"title144", 144, "", "Hello, World! %T"},
        {"title288", 288, "", "Hello, World! %T"},
        {"styled48", 48, "bold italic underline strikeline", "Hello, World! %T"},
        {"chars200", 48, "",
         "%T " + Repeated("The quick brown fox jumps over the lazy dog. ", 188)},
        {"arabic48", 48, "",
         "%T \xd9\x85\xd8\xb1\xd8\xad\xd8\xa8\xd8\xa7 "
         "\xd8\xa8\xd8\xa7\xd9\x84\xd8\xb9\xd8\xa7\xd9\x84\xd9\x85"},
        {"devanagari48", 48, "",
         "%T \xe0\xa4\xa8\xe0\xa4\xae\xe0\xa4\xb8\xe0\xa5\x8d\xe0\xa4\xa4\xe0\xa5\x87 "
         "\xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\xa8\xe0\xa4\xbf\xe0\xa4\xaf\xe0\xa4\xbe"},
        {"mixed48", 48, "", "%T Hello \xe4\xb8\xad\xe6\x96\x87 \xf0\x9f\x98\x80"},
        {"chars10", 12, "", "%T"},
        {"chars100", 12, "", "%T " + Repeated("The quick brown fox jumps over the lazy dog. ", 88)},
        {"chars1000", 12, "",
         "%T " + Repeated("The quick brown fox jumps over the lazy dog. ", 988)},
    };
    return titles;
}

// Distinct titles, made before timing starts; the timed loops go round them.
constexpr size_t kDistinctTitles = 1000;

BareStyle StyleOf(const Title& title)
{
    const std::string words = title.fontstyle;
    BareStyle style;
    style.size = title.size;
    style.bold = words.find("bold") != std::string::npos;
    style.italic = words.find("italic") != std::string::npos;
    style.underline = words.find("underline") != std::string::npos;
    style.strikeline = words.find("strikeline") != std::string::npos;
    return style;
}

// The frame a timed loop left must be the picture a fresh source draws of the same markup.
void CheckAgainstFresh(benchmark::State& state, LoadedModule& module, const std::string& markup)
{
    LoadedModule fresh;
    fresh.SetHTML(markup.c_str());
    const std::vector<unsigned char> expected = fresh.Picture();
    if (expected.empty() || module.Picture() != expected)
        state.SkipWithError("the timed frame differs from a fresh render");
}

void Bare(benchmark::State& state, const Title* title)
{
    BareText bare;
    bare.Style(StyleOf(*title));
    std::vector<std::string> texts;
    for (uint64_t n = 0; n < kDistinctTitles; ++n)
        texts.push_back(TextOf(*title, n));
    size_t next = 0;
    for (auto _ : state) {
        bare.Render(texts[next]);
        next = next + 1 == texts.size() ? 0 : next + 1;
    }
}

// The box of the pixels that are not clear in `rows` of `width` x 4 bytes; right and bottom
// exclusive, all 0 when every pixel is clear.
struct InkBox {
    long left = 0;
    long top = 0;
    long right = 0;
    long bottom = 0;
};

InkBox InkOf(const unsigned char* rows, unsigned width, unsigned height)
{
    InkBox box{long{width}, long{height}, 0, 0};
    for (unsigned y = 0; y < height; ++y) {
        const unsigned char* row = rows + size_t{y} * width * 4;
        for (unsigned x = 0; x < width; ++x) {
            const unsigned char* pixel = row + size_t{x} * 4;
            if ((pixel[0] | pixel[1] | pixel[2] | pixel[3]) == 0)
                continue;
            box.left = std::min<long>(box.left, x), box.right = std::max<long>(box.right, x + 1);
            box.top = std::min<long>(box.top, y), box.bottom = std::max<long>(box.bottom, y + 1);
        }
    }
    return box.right == 0 ? InkBox{} : box;
}

// Whether the floor draws `markup` as the module does, over whatever the host wrote into its
// memory: a picture of the same size whose ink box lies within a pixel of the module's on each
// side (antialiasing and scaling differ). Says how it differs on stderr when it does not.
bool FloorDrawsAsModule(FloorText& floor, const std::string& markup)
{
    LoadedModule module;
    module.SetHTML(markup.c_str());
    const std::vector<unsigned char> drawn = module.Picture();
    const bool rendered = floor.Render(markup);
    floor.WriteOver();
    if (drawn.size() < 8 || !rendered || !floor.Render(markup)) {
        std::fprintf(stderr, "road_bench: no picture of %s\n", markup.c_str());
        return false;
    }
    const auto side = [&](size_t at) {
        return unsigned{drawn[at]} | unsigned{drawn[at + 1]} << 8 | unsigned{drawn[at + 2]} << 16 |
               unsigned{drawn[at + 3]} << 24;
    };
    const unsigned width = side(0);
    const unsigned height = side(4);
    const FloorPicture picture = floor.Picture();
    const InkBox expected = InkOf(drawn.data() + 8, width, height);
    const InkBox got = InkOf(picture.pixels, picture.width, picture.height);
    const bool near =
        std::abs(expected.left - got.left) <= 1 && std::abs(expected.top - got.top) <= 1 &&
        std::abs(expected.right - got.right) <= 1 && std::abs(expected.bottom - got.bottom) <= 1;
    if (width == picture.width && height == picture.height && near)
        return true;
    std::fprintf(stderr,
                 "road_bench: %s: the module draws %ux%u, ink [%ld,%ld)x[%ld,%ld); the floor "
                 "%ux%u, ink [%ld,%ld)x[%ld,%ld)\n",
                 markup.c_str(), width, height, expected.left, expected.right, expected.top,
                 expected.bottom, picture.width, picture.height, got.left, got.right, got.top,
                 got.bottom);
    return false;
}

void Floor(benchmark::State& state, const Title* title)
{
    FloorText floor;
    std::vector<std::string> markups;
    for (uint64_t n = 0; n < kDistinctTitles; ++n)
        markups.push_back(MarkupOf(*title, n));
    if (!FloorDrawsAsModule(floor, markups.front())) {
        state.SkipWithError("the floor draws another picture than the module");
        return;
    }
    size_t next = 0;
    for (auto _ : state) {
        floor.Render(markups[next]);
        benchmark::DoNotOptimize(floor.Picture().pixels);
        benchmark::ClobberMemory();
        next = next + 1 == markups.size() ? 0 : next + 1;
    }
}

void SetHTML(benchmark::State& state, const Title* title)
{
    LoadedModule& module = TheModule();
    std::vector<std::string> markups;
    for (uint64_t n = 0; n < kDistinctTitles; ++n)
        markups.push_back(MarkupOf(*title, n));
    size_t next = 0;
    size_t last = 0;
    for (auto _ : state) {
        module.SetHTML(markups[next].c_str());
        last = next;
        next = next + 1 == markups.size() ? 0 : next + 1;
    }
    CheckAgainstFresh(state, module, markups[last]);
}

// The CPU time the calling thread has used, in nanoseconds.
double ThreadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// The counter of the CPU time the pool's threads spent on their work, per item of it.
constexpr const char* kCpuPerItem = "cpu_ns_per_item";

// `threads` worker threads that live for the whole benchmark, as a host's pool does, each
// running `work(t)` once per timed round; the round ends when all have finished. Each call of
// `work` does `items` items (titles, loops): the counter kCpuPerItem is the CPU time the
// threads spent in `work`, summed over them, per item done.
template <typename Work>
void OnPool(benchmark::State& state, size_t threads, size_t items, Work work)
{
    std::barrier start(static_cast<std::ptrdiff_t>(threads + 1));
    std::barrier done(static_cast<std::ptrdiff_t>(threads + 1));
    std::atomic<bool> stop{false};
    std::vector<double> cpu(threads, 0.0); // each thread's own slot, read after it is joined
    std::vector<std::thread> workers;
    for (size_t t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (;;) {
                start.arrive_and_wait();
                if (stop.load())
                    return;
                const double before = ThreadCpuNanoseconds();
                work(t);
                cpu[t] += ThreadCpuNanoseconds() - before;
                done.arrive_and_wait();
            }
        });
    for (auto _ : state) {
        start.arrive_and_wait();
        done.arrive_and_wait();
    }
    stop = true;
    start.arrive_and_wait();
    for (std::thread& worker : workers)
        worker.join();
    double total = 0;
    for (const double spent : cpu)
        total += spent;
    const double doneItems = static_cast<double>(state.iterations()) *
                             static_cast<double>(threads) * static_cast<double>(items);
    if (doneItems > 0)
        state.counters[kCpuPerItem] = total / doneItems;
}

// `state.range(0)` threads at once, each with a source of its own, each drawing the same
// number of changing 48-pixel titles: the wall time of one round. Against one thread, 1.0 is
// drawing that scales with the threads and N is drawing done one thread at a time.
void SetHTMLOnThreads(benchmark::State& state)
{
    constexpr int kTitlesPerThread = 64;
    const auto threads = static_cast<size_t>(state.range(0));
    std::vector<std::unique_ptr<LoadedModule>> modules;
    for (size_t t = 0; t < threads; ++t)
        modules.push_back(std::make_unique<LoadedModule>());
    std::vector<std::string> markups;
    for (uint64_t n = 0; n < kTitlesPerThread; ++n)
        markups.push_back(MarkupOf(Titles()[0], n));
    OnPool(state, threads, markups.size(), [&](size_t t) {
        for (const std::string& markup : markups)
            modules[t]->SetHTML(markup.c_str());
    });
}

// The control for SetHTMLOnThreads: `state.range(0)` threads at once, each running a loop that
// shares nothing (arithmetic on its own registers, about as long as one thread's titles): the
// machine's own ceiling for that many threads.
void ControlOnThreads(benchmark::State& state)
{
    constexpr uint64_t kSteps = 2'000'000;
    OnPool(state, static_cast<size_t>(state.range(0)), 1, [](size_t t) {
        uint64_t x = t + 1;
        for (uint64_t i = 0; i < kSteps; ++i)
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        benchmark::DoNotOptimize(x);
    });
}

// The same markup as the picture already shown, against copying that picture's bytes.
void SetHTMLUnchanged(benchmark::State& state)
{
    LoadedModule& module = TheModule();
    const std::string markup = MarkupOf(Titles()[0], 0);
    module.SetHTML(markup.c_str());
    for (auto _ : state)
        module.SetHTML(markup.c_str());
    CheckAgainstFresh(state, module, markup);
}

void MemcpyPicture(benchmark::State& state)
{
    LoadedModule& module = TheModule();
    module.SetHTML(MarkupOf(Titles()[0], 0).c_str());
    TavrinBased::IRawVideoFrame* frame = module.Read();
    unsigned width = 0;
    unsigned height = 0;
    frame->GetDimension(&width, &height);
    std::vector<unsigned char> from(size_t(width) * height * 4, 1);
    std::vector<unsigned char> to(from.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
}

void SeekAndRead(benchmark::State& state)
{
    LoadedModule& module = TheModule();
    module.SetHTML(MarkupOf(Titles()[0], 0).c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(module.Read());
}

void EmptyLoop(benchmark::State& state)
{
    int value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(value);
}

// Markups whose pictures the timed road must draw exactly as a fresh source does, whatever was
// drawn before and whatever the host wrote into the frame since.
const char* const kCheckedMarkups[] = {
    "<font face=\"DejaVu Sans\" size=\"48\" color=\"#FFFFFF\">Tab\there</font>",
    ("<font face=\"DejaVu Serif\" size=\"36\">Latin \xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a "
     "\xe0\xa4\xb9\xe0\xa4\xbf\xe0\xa4\xa8\xe0\xa5\x8d\xe0\xa4\xa6\xe0\xa5\x80 "
     "\xe4\xb8\xad\xe6\x96\x87</font>"),
    "<font size=\"40\">g&#x330;&#x324; a&#x301;&#x302;&#x303;</font>",
    "<font size=\"48\">&#x1F3AC;&#x1F44D;&#x1F3FD; emoji</font>",
    ("<font face=\"DejaVu Sans\" size=\"30\" color=\"#80FF0000\" "
     "fontstyle=\"bold italic underline strikeline\">every style</font>"),
    "<font face=\"DejaVu Sans Mono\" size=\"20\" fontstyle=\"underline\">underline</font>",
    "<font size=\"24\" fontstyle=\"strikeline\">strike</font>",
    "<font face=\"DejaVu Serif\" size=\"64\" fontstyle=\"italic\">\xc3\x85\xc3\x89\xc3\x8e</font>",
};

// Scribbles over the frame's pixels as a host may (the frame says it can be modified).
void Scribble(LoadedModule& module)
{
    TavrinBased::IRawVideoFrame* frame = module.Read();
    unsigned rowBytes = 0;
    unsigned pitch = 0;
    unsigned rows = 0;
    unsigned char* data = frame->GetBuffer(0, &rowBytes, &pitch, &rows);
    for (unsigned y = 0; y < rows; ++y)
        std::memset(data + size_t(y) * pitch, 0x5A, rowBytes);
}

// Draws every checked markup through one source, after another markup, then again after a
// scribble, and compares each picture with a fresh source's; false on the first difference.
bool PicturesMatchFreshRenders()
{
    LoadedModule& module = TheModule();
    const char* previous = kCheckedMarkups[0];
    for (const char* markup : kCheckedMarkups) {
        LoadedModule fresh;
        fresh.SetHTML(markup);
        const std::vector<unsigned char> expected = fresh.Picture();
        module.SetHTML(previous);
        module.SetHTML(markup);
        const bool drawn = module.Picture() == expected;
        Scribble(module);
        module.SetHTML(markup);
        if (expected.empty() || !drawn || module.Picture() != expected) {
            std::fprintf(stderr, "road_bench: %s draws otherwise than a fresh source\n", markup);
            return false;
        }
        previous = markup;
    }
    std::printf("Pictures: %zu markups drawn as a fresh source draws them\n",
                std::size(kCheckedMarkups));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (!PicturesMatchFreshRenders())
        return 1;
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const Title& title : Titles()) {
        const std::string name = title.name;
        benchmark::RegisterBenchmark(("SetHTML/" + name).c_str(), SetHTML, &title);
        benchmark::RegisterBenchmark(("Bare/" + name).c_str(), Bare, &title);
        benchmark::RegisterBenchmark(("Floor/" + name).c_str(), Floor, &title);
        pairs.emplace_back("SetHTML/" + name, "Bare/" + name);
        pairs.emplace_back("SetHTML/" + name, "Floor/" + name);
    }
    for (const char* size : {"title12", "title144", "title288"})
        pairs.emplace_back(std::string("SetHTML/") + size, "SetHTML/title48");
    pairs.emplace_back("SetHTML/chars1000", "SetHTML/chars100");
    pairs.emplace_back("SetHTML/chars100", "SetHTML/chars10");
    benchmark::RegisterBenchmark("SetHTMLOnThreads", SetHTMLOnThreads)
        ->Arg(1)
        ->Arg(4)
        ->Arg(8)
        ->UseRealTime();
    pairs.emplace_back("SetHTMLOnThreads/4", "SetHTMLOnThreads/1");
    pairs.emplace_back("SetHTMLOnThreads/8", "SetHTMLOnThreads/1");
    benchmark::RegisterBenchmark("ControlOnThreads", ControlOnThreads)
        ->Arg(1)
        ->Arg(4)
        ->Arg(8)
        ->UseRealTime();
    pairs.emplace_back("ControlOnThreads/4", "ControlOnThreads/1");
    pairs.emplace_back("ControlOnThreads/8", "ControlOnThreads/1");
    std::vector<marquill_bench::CounterPair> counterPairs;
    for (const char* pool : {"SetHTMLOnThreads", "ControlOnThreads"}) {
        for (const char* threads : {"/4", "/8"})
            counterPairs.push_back(
                {std::string(pool) + threads, std::string(pool) + "/1", kCpuPerItem});
    }
    benchmark::RegisterBenchmark("SetHTML/unchanged", SetHTMLUnchanged);
    benchmark::RegisterBenchmark("MemcpyPicture", MemcpyPicture);
    pairs.emplace_back("SetHTML/unchanged", "MemcpyPicture");
    benchmark::RegisterBenchmark("SeekAndReadFrame", SeekAndRead);
    benchmark::RegisterBenchmark("EmptyLoop", EmptyLoop);
    pairs.emplace_back("SeekAndReadFrame", "EmptyLoop");
    return marquill_bench::RunWithRatios(argc, argv, std::move(pairs), std::move(counterPairs));
}

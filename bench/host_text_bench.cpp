// The host program's readers against the length of what they read, each case with its fitted
// complexity: the tag reader on a line of N bytes of tags (which draw no text and so are read to
// the end), a SubRip file of N cues loaded as the program loads it (read from the file a block at
// a time, each cue taken into the packed store as it is read), an ASS script of N events with
// override tags loaded the same way, an ASS event of N bytes of override blocks, and the sweep
// that finds the cues on screen over N cues and as many moments. Each should fit O(N). And a
// WebVTT line of spans read with the most style rules a sheet keeps, as a ratio to the same line
// read without them.

#include "ratio_reporter.h"
#include "subtitles/cue_style_sheet.h"
#include "subtitles/subtitle_text.h"
#include "titles/cue_store.h"
#include "titles/cue_sweep.h"
#include "titles/title_cues.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace marquill_host;

// A line of `bytes` bytes of "<b></b>" followed by one '<' without its '>', for each tag of
// which the reader must find where it closes.
std::string TagLine(int64_t bytes)
{
    std::string line;
    while (static_cast<int64_t>(line.size()) < bytes)
        line += "<b></b>";
    return line + "<";
}

void BM_TagReader(benchmark::State& state)
{
    const std::vector<std::string> lines = {TagLine(state.range(0))};
    for (auto _ : state)
        benchmark::DoNotOptimize(StyleCueText(lines, TagDialect::kSubRip));
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_TagReader)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity(benchmark::oN);

// A WebVTT line of `bytes` bytes of classed spans, each holding a letter, and the most rules a
// sheet keeps, all under one of the spans' classes: the most each span's look-up can cost.
std::string ClassedLine(int64_t bytes)
{
    std::string line;
    for (int64_t i = 0; static_cast<int64_t>(line.size()) < bytes; ++i)
        line += "<c.a.b" + std::to_string(i % 7) + ">x</c>";
    return line;
}

CueStyleSheet CrowdedSheet()
{
    std::string rules;
    for (size_t i = 0; i < kMaxStyleRules; ++i)
        rules +=
            "::cue(.a.b" + std::to_string(i % 7) + ".n" + std::to_string(i) + ") { color: red }\n";
    CueStyleSheet sheet;
    sheet.Add(rules);
    return sheet;
}

// The same line read with and without the rules; the first cut of the text (2048 bytes of
// letters) ends neither, as the spans hold one letter each and the bytes are tags.
void BM_StyledSpans(benchmark::State& state)
{
    const std::vector<std::string> lines = {ClassedLine(state.range(0))};
    const CueStyleSheet sheet = CrowdedSheet();
    const bool styled = state.range(1) != 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            StyleCueText(lines, TagDialect::kWebVtt, styled ? &sheet : nullptr));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_StyledSpans)->ArgsProduct({{1 << 14}, {0, 1}})->ArgNames({"bytes", "styled"});

std::string SubRipFile(int64_t cues)
{
    std::string file;
    char cue[128];
    for (int64_t i = 0; i < cues; ++i) {
        std::snprintf(cue, sizeof cue,
                      "%lld\n00:%02lld:%02lld,%03lld --> 00:%02lld:%02lld,%03lld\nCue %lld\n\n",
                      static_cast<long long>(i + 1), static_cast<long long>(i / 60000 % 60),
                      static_cast<long long>(i / 1000 % 60), static_cast<long long>(i % 1000),
                      static_cast<long long>((i + 1) / 60000 % 60),
                      static_cast<long long>((i + 1) / 1000 % 60),
                      static_cast<long long>((i + 1) % 1000), static_cast<long long>(i));
        file += cue;
    }
    return file;
}

// A file of its own under the temporary folder holding `content`, removed when this goes.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::string& content)
    {
        const char* folder = std::getenv("TMPDIR");
        std::string name = std::string(folder != nullptr && *folder != 0 ? folder : "/tmp") +
                           "/host_text_bench.XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            std::perror("host_text_bench: mkstemp");
            std::exit(1);
        }
        ::close(fd);
        path_ = name;
        std::ofstream(path_, std::ios::binary) << content;
    }
    ~TemporaryFile() { ::unlink(path_.c_str()); }
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void BM_SubRipLoad(benchmark::State& state)
{
    const TemporaryFile file(SubRipFile(state.range(0)));
    TitleOptions options;
    options.input = InputKind::kSubRip;
    options.inputFile = file.path();
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadTitles(options).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SubRipLoad)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oN);

std::string AssScript(int64_t events)
{
    std::string file =
        "[Script Info]\nPlayResX: 1920\nPlayResY: 1080\n\n[V4+ Styles]\n"
        "Format: Name, Fontname, Fontsize, PrimaryColour, OutlineColour, BackColour, "
        "Bold, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV\n"
        "Style: Default,DejaVu Sans,60,&H00FFFFFF,&H00000000,&H80000000,0,1,3,2,2,"
        "40,40,40\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, "
        "Effect, Text\n";
    char event[192];
    for (int64_t i = 0; i < events; ++i) {
        const long long start = i, end = i + 1;
        std::snprintf(
            event, sizeof event,
            "Dialogue: 0,%lld:%02lld:%02lld.%02lld,%lld:%02lld:%02lld.%02lld,Default,,0,0,"
            "0,,{\\an8\\1c&H00FFFF&}Event{\\b1\\bord4} %lld\\Nsecond line\n",
            start / 360000, start / 6000 % 60, start / 100 % 60, start % 100, end / 360000,
            end / 6000 % 60, end / 100 % 60, end % 100, start);
        file += event;
    }
    return file;
}

void BM_AssLoad(benchmark::State& state)
{
    const TemporaryFile file(AssScript(state.range(0)));
    TitleOptions options;
    options.input = InputKind::kAss;
    options.inputFile = file.path();
    options.width = 1920;
    options.height = 1080;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadTitles(options).size());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_AssLoad)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oN);

// One event of N bytes of override blocks and a '{' that opens none, before its text.
void BM_AssEventText(benchmark::State& state)
{
    std::string text;
    while (static_cast<int64_t>(text.size()) < state.range(0))
        text += "{\\b1\\i1\\fs40}{\\t(0,100,\\frz10)}";
    const TemporaryFile file("[Script Info]\n[Events]\nDialogue: 0,0:00:00.00,0:00:01.00,Default,"
                             ",0,0,0,," +
                             text + "{ the text\n");
    TitleOptions options;
    options.input = InputKind::kAss;
    options.inputFile = file.path();
    options.height = 1080;
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadTitles(options).size());
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AssEventText)->RangeMultiplier(4)->Range(1 << 12, 1 << 20)->Complexity(benchmark::oN);

// N one-moment cues out of order, swept over N moments.
void BM_CueSweep(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::vector<Span> spans;
    for (int64_t i = 0; i < count; ++i) {
        const uint64_t begin = static_cast<uint64_t>((i * 7919) % count);
        spans.push_back({begin, begin + 1});
    }
    std::vector<size_t> added, removed;
    for (auto _ : state) {
        CueSweep sweep(spans);
        for (int64_t moment = 0; moment < count; ++moment)
            sweep.MoveTo(static_cast<uint64_t>(moment), added, removed);
        benchmark::DoNotOptimize(sweep.shown().size());
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_CueSweep)->RangeMultiplier(8)->Range(1 << 10, 1 << 19)->Complexity(benchmark::oNLogN);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(
        argc, argv,
        {{"BM_StyledSpans/bytes:16384/styled:1", "BM_StyledSpans/bytes:16384/styled:0"}});
}

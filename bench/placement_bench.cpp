// Laying out the cues of one moment, against laying out one cue: the 36 WebVTT cues of every kind
// of line setting (numbers far past the frame among them), 36 cues that all ask for line 0 (each
// moved past all those before it), and the same 36 at line 2^62, on a 1920 x 1080 frame with
// blocks of the module's line shape at that size. The layout's time should follow the cues, not
// their settings' values: the last two cases should cost about the same.

#include "crowded_cues.h"
#include "ratio_reporter.h"
#include "subtitle_files.h"
#include "titles/cue_store.h"
#include "titles/title_screen.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace marquill_host;

// A one-line block as the module draws a line of 51-pixel text with the default outline: 57 rows
// from one line to the next, a picture 16 rows taller, 4 rows of outline around it.
CueBlock LineBlock(const TitleCue&)
{
    CueBlock block;
    block.width = 200;
    block.height = 81;
    block.boxLeft = block.boxTop = 4;
    block.boxWidth = 176;
    block.boxHeight = 73;
    block.lineHeight = 57;
    block.lineRows = 57;
    block.lineTops = {0};
    return block;
}

std::string SameLineWebVtt(const std::string& line)
{
    std::string text = "WEBVTT\n";
    for (int i = 1; i <= 36; ++i)
        text +=
            "\n00:00:00.000 --> 00:00:05.000 line:" + line + "\ntext" + std::to_string(i) + "\n";
    return text;
}

void LayOut(benchmark::State& state, const std::string& file)
{
    const TitleList titles = TitlesFromSubtitles(ReadWholeWebVtt(file), TagDialect::kWebVtt);
    const CueStore store(titles.cues);
    std::vector<size_t> all;
    for (size_t i = 0; i < titles.cues.size(); ++i)
        all.push_back(i);
    for (auto _ : state) {
        TitleScreen screen(store, FrameLayout{1920, 1080, 96, 54}, LineBlock,
                           [](size_t, const std::string&) {});
        screen.Update(all, {});
        benchmark::DoNotOptimize(screen.area());
    }
}

void BM_LayOut_One(benchmark::State& state)
{
    LayOut(state, "WEBVTT\n\n00:00:00.000 --> 00:00:05.000 line:-1\ntext1\n");
}

void BM_LayOut_Crowded(benchmark::State& state)
{
    LayOut(state, marquill_test::CrowdedLinesWebVtt());
}

void BM_LayOut_AllAtLine0(benchmark::State& state)
{
    LayOut(state, SameLineWebVtt("0"));
}

void BM_LayOut_AllAtLineFarPast(benchmark::State& state)
{
    LayOut(state, SameLineWebVtt("4611686018427387904"));
}

BENCHMARK(BM_LayOut_One);
BENCHMARK(BM_LayOut_Crowded);
BENCHMARK(BM_LayOut_AllAtLine0);
BENCHMARK(BM_LayOut_AllAtLineFarPast);

} // namespace

int main(int argc, char** argv)
{
    return marquill_bench::RunWithRatios(argc, argv,
                                         {{"BM_LayOut_Crowded", "BM_LayOut_One"},
                                          {"BM_LayOut_AllAtLine0", "BM_LayOut_One"},
                                          {"BM_LayOut_AllAtLineFarPast", "BM_LayOut_AllAtLine0"}});
}

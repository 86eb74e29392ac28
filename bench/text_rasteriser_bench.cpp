// What one single-line rasterisation of a short title at 48 px costs, plain and with bold,
// underline and strike line, and an italic serif title whose ink passes the left and bottom
// edges of the rules' picture (so the edges are looked at and the picture grows), from the
// layout to a drawn bitmap. After the runs every case is
// reported as a ratio against the plain run of the same process, which is the number to
// compare across machines.

#include "bitmap_context.h"
#include "text_rasteriser.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string kTitle = "Chapter One";
const std::string kFace = "DejaVu Sans";
constexpr unsigned kSize = 48;
constexpr TavrinBased::color_t kWhite{255, 255, 255, 255};
const std::string kBaseline = "Rasterise/plain";

void Rasterise(benchmark::State& state, unsigned flags, const std::string& title = kTitle,
               const std::string& face = kFace)
{
    for (auto _ : state) {
        unsigned width = 0;
        unsigned height = 0;
        const TavrinBased::OwnedBitmapContext context(
            TavrinBased::CreateBitmapContextAndDrawText2(flags, kSize, title, face, kWhite,
                                                         width, height));
        if (!context) {
            state.SkipWithError("no bitmap");
            break;
        }
        benchmark::DoNotOptimize(TavrinBased::BitmapContextGetData(context.get()));
    }
}
BENCHMARK_CAPTURE(Rasterise, plain, 0u);
BENCHMARK_CAPTURE(Rasterise, bold_underline_strikeline,
                  unsigned{TavrinBased::StyleBold | TavrinBased::StyleUnderline |
                           TavrinBased::StyleStrikeline});
BENCHMARK_CAPTURE(Rasterise, italic_serif_grown, unsigned{TavrinBased::StyleItalic},
                  "\u00c5ngstr\u00f6m g\u0330\u0324", "DejaVu Serif");

// The console report, followed by each case's mean real time per iteration over the plain
// case's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // Repeated runs report a mean, which stands for them; single runs stand alone.
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if (!mean && run.run_type != Run::RT_Iteration)
                continue;
            Total& total = totals_[run.run_name.str()];
            if (mean && !total.fromMean)
                total = Total{0, 0, true};
            if (mean || !total.fromMean) {
                total.time += run.GetAdjustedRealTime();
                total.count += 1;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto baseline = totals_.find(kBaseline);
        if (baseline == totals_.end())
            return;
        const double base = baseline->second.Mean();
        std::printf("\nRatios against %s (real time per iteration):\n", kBaseline.c_str());
        for (const auto& [name, total] : totals_)
            std::printf("  %-45s %6.3f\n", name.c_str(), total.Mean() / base);
    }

private:
    struct Total {
        double time = 0;
        int count = 0;
        bool fromMean = false;
        double Mean() const { return time / count; }
    };
    std::map<std::string, Total> totals_;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

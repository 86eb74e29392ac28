// The report every benchmark program prints: Google Benchmark's console table, then each case's
// real time per iteration as a ratio against its baseline case measured in the same process.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving=true so that a case
// and its baseline alternate and share the machine's state; the medians of the repetitions count.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace marquill_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `pairs`: case name -> baseline name, as Google Benchmark names runs ("SetHTML/title",
    // "BM_Queue/locked:1"), without a fixed iteration count or time.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular),
          pairs_(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // Repeated runs report a median, which stands for them; single runs stand alone.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (!median && run.run_type != Run::RT_Iteration)
                continue;
            // The name without the iteration count or time a case may fix.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            Total& total = totals_[name];
            if (median && !total.fromMedian)
                total = Total{0, 0, true};
            if (median || !total.fromMedian) {
                total.time += run.GetAdjustedRealTime();
                total.count += 1;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nRatios (real time per iteration, case / baseline):\n");
        for (const auto& [name, baseline] : pairs_) {
            const auto subject = totals_.find(name);
            const auto base = totals_.find(baseline);
            if (subject == totals_.end() || base == totals_.end())
                continue;
            std::printf("  %-44s / %-36s %7.3f\n", name.c_str(), baseline.c_str(),
                        subject->second.Figure() / base->second.Figure());
        }
    }

private:
    struct Total {
        double time = 0;
        int count = 0;
        bool fromMedian = false;
        double Figure() const { return time / count; }
    };
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, Total> totals_;
};

// The main of a benchmark program: runs what the command line selects and reports `pairs`.
inline int RunWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace marquill_bench

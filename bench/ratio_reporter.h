// The report every benchmark program prints: Google Benchmark's console table, then each case's
// real time per iteration as a ratio against its baseline case measured in the same process, and
// any counters named for it as ratios against the same counter of its baseline.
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

// A case and its baseline compared by one of their counters rather than by their time.
struct CounterPair {
    std::string name;
    std::string baseline;
    std::string counter;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    // `pairs`: case name -> baseline name, as Google Benchmark names runs ("SetHTML/title",
    // "BM_Queue/locked:1"), without a fixed iteration count or time. `counterPairs`: the same,
    // compared by a counter the cases set.
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs,
                           std::vector<CounterPair> counterPairs = {})
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_Defaults : OO_Tabular),
          pairs_(std::move(pairs)), counterPairs_(std::move(counterPairs))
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
                total = Total{0, 0, true, {}};
            if (median || !total.fromMedian) {
                total.time += run.GetAdjustedRealTime();
                total.count += 1;
                for (const auto& [counter, value] : run.counters)
                    total.counters[counter] += value.value;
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
        if (counterPairs_.empty())
            return;
        std::printf("\nRatios (counter, case / baseline):\n");
        for (const CounterPair& pair : counterPairs_) {
            const auto subject = totals_.find(pair.name);
            const auto base = totals_.find(pair.baseline);
            if (subject == totals_.end() || base == totals_.end())
                continue;
            const auto of = subject->second.counters.find(pair.counter);
            const auto against = base->second.counters.find(pair.counter);
            if (of == subject->second.counters.end() || against == base->second.counters.end())
                continue;
            std::printf("  %-28s %-16s / %-28s %7.3f\n", pair.name.c_str(), pair.counter.c_str(),
                        pair.baseline.c_str(),
                        (of->second / subject->second.count) /
                            (against->second / base->second.count));
        }
    }

private:
    struct Total {
        double time = 0;
        int count = 0;
        bool fromMedian = false;
        std::map<std::string, double> counters; // summed like the time
        double Figure() const { return time / count; }
    };
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::vector<CounterPair> counterPairs_;
    std::map<std::string, Total> totals_;
};

// The main of a benchmark program: runs what the command line selects and reports `pairs` and
// `counterPairs`.
inline int RunWithRatios(int argc, char** argv,
                         std::vector<std::pair<std::string, std::string>> pairs,
                         std::vector<CounterPair> counterPairs = {})
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(pairs), std::move(counterPairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace marquill_bench

#pragma once

// The usual console table, remembering each run's time so that the ratios
// the benchmarks are about can be printed after it.

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs)
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
    }
    void PrintRatio(const std::string &small, const std::string &large) const
    {
        const auto a = times.find(small);
        const auto b = times.find(large);
        if (a == times.end() || b == times.end() || a->second <= 0)
            return;
        std::cout << large << " / " << small << " = " << b->second / a->second << '\n';
    }
    std::map<std::string, double> times;
};

// A benchmark program's main: runs what the command line selects, then
// prints large / small for each pair (small first).
inline int RunAndPrintRatios(
    int argc, char **argv, const std::vector<std::pair<std::string, std::string>> &ratios)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto &[small, large] : ratios)
        reporter.PrintRatio(small, large);
    benchmark::Shutdown();
    return 0;
}

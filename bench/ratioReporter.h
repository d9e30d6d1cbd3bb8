#pragma once

// The usual console table, remembering each run's time so that the ratios
// the benchmarks are about can be printed after it.
//
// The machine is shared: unless the command line says otherwise, every
// benchmark runs nine times, the benchmarks of a program interleaved in a
// random order, so that the pairs compared see the same load, and the
// ratios are of the medians. A time is CPU time, except for benchmarks
// that asked for wall time (UseRealTime: a durable write waits for the
// disk).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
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
        for (const Run &r : runs) {
            const std::string name = r.benchmark_name();
            const bool wall = name.find("/real_time") != std::string::npos;
            const double t = wall ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            const std::string key = Base(name);
            if (r.run_type == Run::RT_Iteration) {
                samples[key].push_back(t);
                if (!times.count(key))
                    times[key] = t;
            } else if (median) {
                times[key] = t;
            }
        }
    }
    void PrintRatio(const std::string &small, const std::string &large) const
    {
        const auto a = times.find(small);
        const auto b = times.find(large);
        if (a == times.end() || b == times.end() || a->second <= 0)
            return;
        std::cout << large << " / " << small << " = " << b->second / a->second;
        // The spread: the ratio of the extreme runs' times, when repeated.
        const auto sa = samples.find(small);
        const auto sb = samples.find(large);
        if (sa != samples.end() && sb != samples.end() && sa->second.size() > 1 && sb->second.size() > 1) {
            const auto [aMin, aMax] = std::minmax_element(sa->second.begin(), sa->second.end());
            const auto [bMin, bMax] = std::minmax_element(sb->second.begin(), sb->second.end());
            std::cout << " (median of " << sa->second.size() << "; runs from " << *bMin / *aMax << " to "
                      << *bMax / *aMin << ")";
        }
        std::cout << '\n';
    }
    // The benchmark's name without the aggregate's or the clock's suffix.
    static std::string Base(std::string name)
    {
        for (const char *suffix : { "_median", "_mean", "_stddev", "_cv", "/real_time" }) {
            const size_t at = name.rfind(suffix);
            if (at != std::string::npos && at + std::strlen(suffix) == name.size())
                name.erase(at);
        }
        for (const char *part : { "/repeats:", "/real_time" }) {
            if (const size_t at = name.find(part); at != std::string::npos)
                name.erase(at);
        }
        return name;
    }
    std::map<std::string, double> times;
    std::map<std::string, std::vector<double>> samples;
};

// The command line with the repetitions and the interleaving added unless
// it gives its own; ends with the null argv needs.
inline std::vector<char *> WithRepeatedRuns(int argc, char **argv)
{
    std::vector<char *> args(argv, argv + argc);
    const auto given = [&](const char *flag) {
        return std::any_of(
            args.begin(), args.end(), [&](const char *a) { return std::strstr(a, flag) != nullptr; });
    };
    static char repetitions[] = "--benchmark_repetitions=9";
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    if (!given("--benchmark_repetitions"))
        args.push_back(repetitions);
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleave);
    args.push_back(nullptr);
    return args;
}

// A benchmark program's main: runs what the command line selects, nine
// times interleaved unless it asks otherwise, then prints large / small
// of the medians for each pair (small first).
inline int RunAndPrintRatios(
    int argc, char **argv, const std::vector<std::pair<std::string, std::string>> &ratios)
{
    std::vector<char *> args = WithRepeatedRuns(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto &[small, large] : ratios)
        reporter.PrintRatio(small, large);
    benchmark::Shutdown();
    return 0;
}

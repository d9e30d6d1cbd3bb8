// The day on which a career's service reaches N years: a halving over the
// days, each step one service sum, so its cost is the sum's times about
// twenty-two. The staff report asks it twice for every employee.
#include "core/serviceReach.h"

#include "core/calendar.h"
#include "ratioReporter.h"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// `count` back-to-back periods of a year with a month's break between them,
// from 1990, the last still open.
std::vector<core::TRExp> Career(int count)
{
    std::vector<core::TRExp> periods;
    std::int32_t day = core::EncodeDay(1990, 1, 1).value();
    for (int i = 0; i < count; ++i) {
        periods.push_back({ day, i + 1 == count ? core::OpenEnd : day + 334 });
        day += 365;
    }
    return periods;
}

void Reach(benchmark::State &state)
{
    const std::vector<core::TRExp> periods = Career(int(state.range(0)));
    const auto years = std::int32_t(state.range(1));
    std::optional<std::int32_t> day;
    for (auto _ : state) {
        day = core::DayReaching(periods, years);
        benchmark::DoNotOptimize(day);
    }
    state.SetLabel(day ? std::to_string(*day) : std::string("never"));
}

} // namespace

BENCHMARK(Reach)
    ->ArgNames({ "periods", "years" })
    ->Args({ 3, 5 })
    ->Args({ 3, 8 })
    ->Args({ 40, 8 })
    ->Args({ 400, 8 });

int main(int argc, char **argv)
{
    return RunAndPrintRatios(argc, argv,
        { { "Reach/periods:3/years:8", "Reach/periods:40/years:8" },
            { "Reach/periods:3/years:8", "Reach/periods:400/years:8" } });
}

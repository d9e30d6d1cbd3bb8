// How the table scales: moving to another employee and building the
// summary should cost the same whatever the size of the store (on data as
// years of edits leave them, and in the compact layout), and filling
// an indexed table should grow like n log n. Each pair of sizes is printed
// with the ratio of its times at the end.

#include "benchData.h"
#include "benchSupport.h"

#include "store/uDM.h"

#include "platform/clock.h"

#include <QCoreApplication>
#include <QDate>

#include "ratioReporter.h"

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

using bench::AddEmployee;
using bench::OpenTables;

// Arguments: employees, layout (0 scattered, 1 compact).
void BM_MoveAndSummary(benchmark::State &state)
{
    store::Tdm &dm = bench::LoadedStore(int(state.range(0)), bench::Layout(state.range(1)));
    const int employees = dm.Emp.recordCount();
    const double on = platform::DayFromDate(QDate(2020, 1, 1));
    std::mt19937 rng(11);
    for (auto _ : state) {
        dm.Emp.setRecNo(int(rng() % unsigned(employees)));
        store::TExpItog itog = dm.ExpItog(on);
        benchmark::DoNotOptimize(itog);
    }
    state.counters["employees"] = double(employees);
}
BENCHMARK(BM_MoveAndSummary)
    ->Args({ 100, int(bench::Layout::Scattered) })
    ->Args({ 10000, int(bench::Layout::Scattered) })
    ->Args({ 100, int(bench::Layout::Compact) })
    ->Args({ 10000, int(bench::Layout::Compact) })
    ->Unit(benchmark::kMicrosecond);

// Rows posted one by one into an open table with its index active.
void BM_FillIndexed(benchmark::State &state)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        store::Tdm dm;
        OpenTables(dm);
        std::mt19937 rng(3);
        for (int i = 0; i < rows; ++i)
            AddEmployee(dm, rng);
        benchmark::DoNotOptimize(dm.Emp.recordCount());
    }
}
BENCHMARK(BM_FillIndexed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A loaded file's rows indexed in one go.
void BM_LoadAndIndex(benchmark::State &state)
{
    const int rows = int(state.range(0));
    store::Packet packet;
    {
        store::Tdm dm;
        OpenTables(dm);
        std::mt19937 rng(5);
        for (int i = 0; i < rows; ++i)
            AddEmployee(dm, rng);
        packet = dm.Emp.toPacket();
    }
    for (auto _ : state) {
        store::Tdm dm;
        dm.Emp.setIndexName(u"FIO"_s);
        dm.Emp.loadFromPacket(packet);
        benchmark::DoNotOptimize(dm.Emp.recordCount());
    }
}
BENCHMARK(BM_LoadAndIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunAndPrintRatios(argc, argv,
        { { "BM_MoveAndSummary/100/0", "BM_MoveAndSummary/10000/0" },
            { "BM_MoveAndSummary/100/1", "BM_MoveAndSummary/10000/1" },
            { "BM_FillIndexed/10000", "BM_FillIndexed/100000" },
            { "BM_LoadAndIndex/10000", "BM_LoadAndIndex/100000" } });
}

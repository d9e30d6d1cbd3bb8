// The report of every employee's service on a day ("Стаж всех
// работников"), at 100 and 10,000 employees with 5 to 15 periods each, as
// years of edits leave the files. The goal:
// the cost per employee at 10,000 at most 1.5 times that at 100 (printed at
// the end), and the whole report far below building the same 10,000
// summaries one by one the main window's way (move to the employee, then
// ExpItog), which is what the clerk would otherwise click through.
//
// Report: the lengths on the day. Threshold: the same with the day each
// employee reaches five years of insurance service. Window: the report
// window's whole refresh, table included. Key to painted table: the window
// made, filled and painted whole, which at 10,000 employees should take at
// most 100 ms.

#include "benchData.h"
#include "benchSupport.h"
#include "ratioReporter.h"

#include "dialogs/StaffReport.h"
#include "platform/clock.h"
#include "store/staffReport.h"
#include "store/uDM.h"
#include "widgets/datePicker.h"

#include <QApplication>
#include <QDate>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

qint32 Day(int y, int m, int d)
{
    return platform::DayFromDate(QDate(y, m, d));
}

const qint32 kRefDay = Day(2025, 3, 1);

store::Tdm &Staff(int employees)
{
    return bench::LoadedStore(employees, bench::Layout::Scattered);
}

void PerEmployee(benchmark::State &state, int employees)
{
    state.counters["per employee"] = benchmark::Counter(
        double(employees), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Report(benchmark::State &state)
{
    store::Tdm &dm = Staff(int(state.range(0)));
    for (auto _ : state) {
        auto lines = store::StaffReport(dm.Emp, dm.Exp, kRefDay, std::nullopt);
        benchmark::DoNotOptimize(lines->data());
    }
    PerEmployee(state, dm.Emp.recordCount());
}
BENCHMARK(BM_Report)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Threshold(benchmark::State &state)
{
    store::Tdm &dm = Staff(int(state.range(0)));
    const store::Threshold threshold { 5, store::Kind::STS, Day(2025, 3, 1), Day(2025, 3, 31) };
    for (auto _ : state) {
        auto lines = store::StaffReport(dm.Emp, dm.Exp, kRefDay, threshold);
        benchmark::DoNotOptimize(lines->data());
    }
    PerEmployee(state, dm.Emp.recordCount());
}
BENCHMARK(BM_Threshold)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Window(benchmark::State &state)
{
    store::Tdm &dm = Staff(int(state.range(0)));
    TfStaff window(dm);
    window.dtpDATE->setDateTime(kRefDay);
    for (auto _ : state)
        benchmark::DoNotOptimize(window.prRefresh());
    PerEmployee(state, dm.Emp.recordCount());
}
BENCHMARK(BM_Window)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// Ctrl+L as the clerk meets it: the window made, its table filled and the
// whole window painted.
void BM_KeyToPaintedTable(benchmark::State &state)
{
    store::Tdm &dm = Staff(int(state.range(0)));
    for (auto _ : state) {
        TfStaff window(dm);
        window.dtpDATE->setDateTime(kRefDay);
        window.show();
        window.prRefresh();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_KeyToPaintedTable)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// The main window's way: each employee made current, then its summary.
void BM_SummariesOneByOne(benchmark::State &state)
{
    store::Tdm &dm = Staff(int(state.range(0)));
    const int count = dm.Emp.recordCount();
    for (auto _ : state) {
        for (int i = 0; i < count; ++i) {
            dm.Emp.setRecNo(i);
            store::TExpItog itog = dm.ExpItog(kRefDay);
            benchmark::DoNotOptimize(itog.TST.data());
        }
    }
    PerEmployee(state, count);
}
BENCHMARK(BM_SummariesOneByOne)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char *> args = WithRepeatedRuns(argc, argv);
    int count = int(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Per employee: the ratio of the totals over the ratio of the sizes.
    for (const char *name : { "BM_Report", "BM_Threshold", "BM_Window" }) {
        const auto small = reporter.times.find(std::string(name) + "/100");
        const auto large = reporter.times.find(std::string(name) + "/10000");
        if (small != reporter.times.end() && large != reporter.times.end() && small->second > 0)
            std::cout << name << " cost per employee, 10000 / 100 = " << large->second / small->second / 100
                      << '\n';
    }
    reporter.PrintRatio("BM_Report/10000", "BM_SummariesOneByOne/10000");
    reporter.PrintRatio("BM_KeyToPaintedTable/100", "BM_KeyToPaintedTable/10000");
    benchmark::Shutdown();
    return 0;
}

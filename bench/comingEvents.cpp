// The coming thresholds (Ctrl+E and the status bar's line) for 10,000
// employees with 5 to 15 periods each (as years of edits leave the files), next to the staff report of the
// same data, with and without its threshold filter. The goal: the coming thresholds cost no more than the
// plain staff report, so that counting them after every change is never felt.
//
// Events: the two built-in sick-pay steps over 30 days. Events, 4 kinds:
// with two thresholds of the clerk's (labour and continuous service) too.
// Events, a year: the built-in ones over 365 days.

#include "benchData.h"
#include "benchSupport.h"
#include "ratioReporter.h"

#include "store/comingEvents.h"
#include "store/staffReport.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

// In the middle of the careers, when many reach five or eight years.
const qint32 kToday = platform::DayFromDate(QDate(1990, 3, 1));
constexpr int kEmployees = 10000;

void BM_StaffReport(benchmark::State &state)
{
    store::Tdm &dm = bench::LoadedStore(kEmployees, bench::Layout::Scattered);
    for (auto _ : state) {
        auto lines = store::StaffReport(dm.Emp, dm.Exp, kToday, std::nullopt);
        benchmark::DoNotOptimize(lines->data());
    }
}
BENCHMARK(BM_StaffReport)->Unit(benchmark::kMillisecond);

void BM_StaffThreshold(benchmark::State &state)
{
    store::Tdm &dm = bench::LoadedStore(kEmployees, bench::Layout::Scattered);
    const store::Threshold threshold { 5, store::Kind::STS, kToday, kToday + 30 };
    for (auto _ : state) {
        auto lines = store::StaffReport(dm.Emp, dm.Exp, kToday, threshold);
        benchmark::DoNotOptimize(lines->data());
    }
}
BENCHMARK(BM_StaffThreshold)->Unit(benchmark::kMillisecond);

void Events(benchmark::State &state, const std::vector<store::ServiceThreshold> &thresholds, qint32 days)
{
    store::Tdm &dm = bench::LoadedStore(kEmployees, bench::Layout::Scattered);
    size_t found = 0;
    for (auto _ : state) {
        auto events
            = store::ComingEvents(dm.Emp, dm.Exp, store::EventWindow::Ahead(kToday, days), thresholds);
        found = events->size();
        benchmark::DoNotOptimize(events->data());
    }
    state.counters["events"] = double(found);
}

void BM_Events(benchmark::State &state)
{
    Events(state, store::BuiltInThresholds(), 30);
}
BENCHMARK(BM_Events)->Unit(benchmark::kMillisecond);

void BM_EventsFourKinds(benchmark::State &state)
{
    std::vector<store::ServiceThreshold> thresholds = store::BuiltInThresholds();
    thresholds.push_back({ 3, store::Kind::TST, QStringLiteral("надбавка"), false });
    thresholds.push_back({ 10, store::Kind::NST, QStringLiteral("надбавка"), false });
    Events(state, thresholds, 30);
}
BENCHMARK(BM_EventsFourKinds)->Unit(benchmark::kMillisecond);

void BM_EventsAYear(benchmark::State &state)
{
    Events(state, store::BuiltInThresholds(), 365);
}
BENCHMARK(BM_EventsAYear)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunAndPrintRatios(argc, argv,
        { { "BM_StaffReport", "BM_Events" }, { "BM_StaffThreshold", "BM_Events" },
            { "BM_StaffReport", "BM_EventsFourKinds" }, { "BM_StaffReport", "BM_EventsAYear" } });
}

// The history of one employee (Ctrl+H) in a file edited for years: 2,000
// employees with eight periods each, the one looked at with 100 periods
// edited again and again, its versions scattered among everyone else's
// edits. The goal: the window opens in under a frame (16 ms) for every 100
// lines it shows; the cost per line stays flat from 1,000 to 10,000
// versions (the ratio printed at the end should be near 10).
//
// Read: the versions and the change log walked for the employee.
// Window: the history window built with its lines.

#include "benchSupport.h"
#include "ratioReporter.h"

#include "dialogs/History.h"
#include "platform/clock.h"
#include "store/recordHistory.h"
#include "store/uDM.h"

#include <QApplication>
#include <QDate>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

constexpr int kEmployees = 2000;
constexpr int kPeriods = 100; // of the employee looked at

struct Store {
    store::Tdm dm;
    qint32 looked = 0;
};

void AddPeriods(store::Tdm &dm, std::mt19937 &rng, int count)
{
    qint32 day = platform::DayFromDate(QDate(1975, 1, 1)) + qint32(rng() % 3000);
    for (int p = 0; p < count; ++p) {
        const qint32 length = 100 + qint32(rng() % 700);
        dm.Exp.insert();
        dm.Exp.fieldByName(u"PLACE").setAsString(u"ООО «"_s + bench::RandomName(rng, 9) + u"», инженер"_s);
        dm.Exp.fieldByName(u"DATEBEG").setAsDateTime(day);
        dm.Exp.fieldByName(u"DATEEND").setAsDateTime(day + length);
        dm.Exp.fieldByName(u"TST").setAsBoolean(true);
        dm.Exp.fieldByName(u"STS").setAsBoolean(true);
        dm.Exp.fieldByName(u"CHK").setAsBoolean(true);
        dm.Exp.post();
        day += length + 1 + qint32(rng() % 60);
    }
}

// One edit of a random period of the current employee: a mark or a place.
void EditOne(store::Tdm &dm, std::mt19937 &rng)
{
    dm.Exp.setRecNo(int(rng() % unsigned(dm.Exp.recordCount())));
    dm.Exp.edit();
    if (rng() % 2)
        dm.Exp.fieldByName(u"CHK").setAsBoolean(!dm.Exp.fieldByName(u"CHK").asBoolean());
    else
        dm.Exp.fieldByName(u"PLACE").setAsString(u"ЗАО «"_s + bench::RandomName(rng, 9) + u"»"_s);
    dm.Exp.post();
}

// The employee looked at has about `versions` period versions.
Store &StoreWith(int versions)
{
    static std::map<int, std::unique_ptr<Store>> stores;
    auto &slot = stores[versions];
    if (slot)
        return *slot;
    slot = std::make_unique<Store>();
    store::Tdm &dm = slot->dm;
    bench::OpenTables(dm);
    std::mt19937 rng(17);
    for (int e = 0; e < kEmployees; ++e) {
        bench::AddEmployee(dm, rng);
        AddPeriods(dm, rng, 8);
        if (e == kEmployees / 2) {
            bench::AddEmployee(dm, rng);
            slot->looked = dm.Emp.fieldByName(u"ID").asInteger();
            AddPeriods(dm, rng, kPeriods);
        }
    }
    // Years of edits: the one looked at among everyone else's.
    for (int edit = kPeriods; edit < versions; ++edit) {
        dm.Emp.locate(u"ID", slot->looked);
        EditOne(dm, rng);
        for (int other = 0; other < 3; ++other) {
            dm.Emp.setRecNo(int(rng() % unsigned(dm.Emp.recordCount())));
            if (dm.Exp.recordCount() > 0)
                EditOne(dm, rng);
        }
    }
    dm.Emp.locate(u"ID", slot->looked);
    return *slot;
}

size_t Lines(const std::vector<store::RecordHistory> &history)
{
    size_t lines = 0;
    for (const store::RecordHistory &r : history)
        lines += 1 + r.events.size();
    return lines;
}

void PerHundredLines(benchmark::State &state, size_t lines)
{
    state.counters["lines"] = double(lines);
    state.counters["per 100 lines"] = benchmark::Counter(
        double(lines) / 100, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_HistoryRead(benchmark::State &state)
{
    Store &s = StoreWith(int(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        const std::vector<store::RecordHistory> history = store::HistoryOf(s.dm, s.looked);
        lines = Lines(history);
        benchmark::DoNotOptimize(history.data());
    }
    PerHundredLines(state, lines);
}
BENCHMARK(BM_HistoryRead)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_HistoryWindow(benchmark::State &state)
{
    Store &s = StoreWith(int(state.range(0)));
    size_t lines = 0;
    for (auto _ : state) {
        TfHistory window(s.dm, s.looked);
        lines = size_t(window.tvHistory->topLevelItemCount());
        for (int i = 0; i < window.tvHistory->topLevelItemCount(); ++i)
            lines += size_t(window.tvHistory->topLevelItem(i)->childCount());
    }
    PerHundredLines(state, lines);
}
BENCHMARK(BM_HistoryWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RunAndPrintRatios(argc, argv,
        { { "BM_HistoryRead/1000", "BM_HistoryRead/10000" },
            { "BM_HistoryWindow/1000", "BM_HistoryWindow/10000" } });
}

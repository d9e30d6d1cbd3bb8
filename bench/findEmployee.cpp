// One keystroke in the find field or the employee list: the search over
// every employee's name. The goal is well under a frame (16 ms) at 10,000
// employees, with a cost per employee that stays flat from 1,000 to 10,000
// (the ratios printed at the end should be near 10).
//
// Kept: the names were folded by the keystroke before, the usual case.
// AfterEdit: one employee was edited since, so one name is folded again.
// First: nothing kept yet, as on the first keystroke after the file was read.

#include "benchSupport.h"
#include "ratioReporter.h"

#include "store/empFinder.h"
#include "store/uDM.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

store::Tdm &Staff(int employees)
{
    static std::map<int, std::unique_ptr<store::Tdm>> stores;
    auto &slot = stores[employees];
    if (!slot) {
        slot = std::make_unique<store::Tdm>();
        bench::OpenTables(*slot);
        std::mt19937 rng(7);
        for (int e = 0; e < employees; ++e)
            bench::AddEmployee(*slot, rng);
    }
    return *slot;
}

// What a clerk types: one to five letters out of a name in the list,
// sometimes across the blank between surname and first name.
std::vector<QString> Typed(store::Table &emp, int count)
{
    std::mt19937 rng(13);
    std::vector<QString> typed;
    for (int i = 0; i < count; ++i) {
        QString name;
        emp.withRecord(int(rng() % unsigned(emp.recordCount())), [&] {
            name = emp.fieldByName(u"LNAME").asString() + u' ' + emp.fieldByName(u"FNAME").asString();
        });
        const int length = 1 + int(rng() % 5);
        typed.push_back(name.mid(int(rng() % unsigned(name.size() - length)), length));
    }
    return typed;
}

// Times one keystroke per iteration, with the texts a clerk types, over a
// finder that has folded every name once; `between` runs untimed before
// each keystroke.
template <typename Keystroke, typename Between>
void Keystrokes(benchmark::State &state, Keystroke keystroke, Between between)
{
    store::Tdm &dm = Staff(int(state.range(0)));
    store::EmpFinder finder(dm.Emp);
    const std::vector<QString> typed = Typed(dm.Emp, 64);
    benchmark::DoNotOptimize(finder.matches(u"а"_s));
    size_t i = 0;
    for (auto _ : state) {
        between(dm, i);
        keystroke(dm, finder, typed[i++ % typed.size()]);
    }
    state.counters["per employee"] = benchmark::Counter(double(dm.Emp.recordCount()),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void Search(store::EmpFinder &finder, const QString &text)
{
    std::vector<int> rows = finder.matches(text);
    benchmark::DoNotOptimize(rows.data());
}

void Nothing(store::Tdm &, size_t) { }

void BM_FindKept(benchmark::State &state)
{
    Keystrokes(
        state, [](store::Tdm &, store::EmpFinder &finder, const QString &text) { Search(finder, text); },
        Nothing);
}
BENCHMARK(BM_FindKept)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindAfterEdit(benchmark::State &state)
{
    Keystrokes(
        state, [](store::Tdm &, store::EmpFinder &finder, const QString &text) { Search(finder, text); },
        [&state](store::Tdm &dm, size_t i) {
            state.PauseTiming();
            // The first name only: the row keeps its place in the list.
            dm.Emp.setRecNo(dm.Emp.recordCount() / 2);
            dm.Emp.edit();
            dm.Emp.fieldByName(u"FNAME").setAsString(i % 2 ? u"Анна"_s : u"Иван"_s);
            dm.Emp.post();
            state.ResumeTiming();
        });
}
BENCHMARK(BM_FindAfterEdit)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FindFirst(benchmark::State &state)
{
    Keystrokes(
        state,
        [](store::Tdm &dm, store::EmpFinder &, const QString &text) {
            store::EmpFinder fresh(dm.Emp);
            Search(fresh, text);
        },
        Nothing);
}
BENCHMARK(BM_FindFirst)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A letter typed into the list: the first surname that begins with the
// letters typed so far.
void BM_TypeAheadKept(benchmark::State &state)
{
    Keystrokes(
        state,
        [](store::Tdm &, store::EmpFinder &finder, const QString &text) {
            benchmark::DoNotOptimize(finder.firstBySurname(text));
        },
        Nothing);
}
BENCHMARK(BM_TypeAheadKept)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::vector<std::pair<std::string, std::string>> ratios;
    for (const char *name : { "BM_FindKept", "BM_FindAfterEdit", "BM_FindFirst", "BM_TypeAheadKept" })
        ratios.emplace_back(std::string(name) + "/1000", std::string(name) + "/10000");
    return RunAndPrintRatios(argc, argv, ratios);
}

#pragma once

// What several benchmarks share: employees with made-up names, and a
// reporter that prints how the time grows between two sizes.

#include "store/uDM.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace bench {

// A capitalised word of random Russian letters.
inline QString RandomName(std::mt19937 &rng, int length)
{
    static const QString upper = QStringLiteral("АБВГДЕЁЖЗИКЛМНОПРСТУФХЦЧШЭЮЯ");
    static const QString lower = QStringLiteral("абвгдеёжзиклмнопрстуфхцчшщыэюя");
    QString s(upper[int(rng() % upper.size())]);
    for (int i = 1; i < length; ++i)
        s += lower[int(rng() % lower.size())];
    return s;
}

// Opens the data module's tables empty and links them as the store does.
inline void OpenTables(store::Tdm &dm)
{
    dm.Emp.createDataSet();
    dm.Emp.setIndexName(QStringLiteral("FIO"));
    dm.Exp.createDataSet();
    dm.Exp.setMasterSource(&dm.DS_EMP, QStringLiteral("ID"));
    dm.Exp.setIndexName(QStringLiteral("EMP_ID"));
}

// Posts an employee with a random surname, first and middle name; it
// becomes current.
inline void AddEmployee(store::Tdm &dm, std::mt19937 &rng)
{
    dm.Emp.insert();
    dm.Emp.fieldByName(u"LName").setAsString(RandomName(rng, 8));
    dm.Emp.fieldByName(u"FName").setAsString(RandomName(rng, 6));
    dm.Emp.fieldByName(u"MName").setAsString(RandomName(rng, 10));
    dm.Emp.post();
}

// Prints the usual table and remembers each run's time for the ratios.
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

} // namespace bench

#pragma once

// Employees with made-up names, for the benchmarks that need a full list.

#include "store/uDM.h"
#include "support/openTables.h"

#include <QString>

#include <random>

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

using testsupport::OpenTables;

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

} // namespace bench

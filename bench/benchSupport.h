#pragma once

// Employees with made-up names, for the benchmarks that need a full list.

#include "store/uDM.h"
#include "support/openTables.h"

#include "platform/clock.h"

#include <QDate>
#include <QString>

#include <map>
#include <memory>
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

// Employees with ten periods each from 1980 on, one in four of them still
// open at the end, the kinds and the mark mixed; made once a size.
inline store::Tdm &TenPeriodStaff(int employees)
{
    static std::map<int, std::unique_ptr<store::Tdm>> stores;
    auto &slot = stores[employees];
    if (!slot) {
        slot = std::make_unique<store::Tdm>();
        store::Tdm &dm = *slot;
        OpenTables(dm);
        std::mt19937 rng(11);
        for (int e = 0; e < employees; ++e) {
            AddEmployee(dm, rng);
            qint32 day = platform::DayFromDate(QDate(1980, 1, 1)) + qint32(rng() % 3000);
            for (int p = 0; p < 10; ++p) {
                const qint32 length = 200 + qint32(rng() % 900);
                dm.Exp.insert();
                dm.Exp.fieldByName(u"PLACE").setAsString(QStringLiteral("Предприятие № %1").arg(p));
                dm.Exp.fieldByName(u"DATEBEG").setAsDateTime(day);
                if (p < 9 || rng() % 4 != 0)
                    dm.Exp.fieldByName(u"DATEEND").setAsDateTime(day + length);
                dm.Exp.fieldByName(u"TST").setAsBoolean(true);
                dm.Exp.fieldByName(u"STS").setAsBoolean(rng() % 5 != 0);
                dm.Exp.fieldByName(u"NST").setAsBoolean(rng() % 2 == 0);
                dm.Exp.fieldByName(u"CHK").setAsBoolean(rng() % 10 != 0);
                dm.Exp.post();
                day += length + 1 + qint32(rng() % 60);
            }
        }
        dm.Emp.first();
    }
    return *slot;
}

} // namespace bench

#pragma once

// The staff the coming thresholds are tested on, in the store, in their
// window and in the main window's status bar.

#include "store/comingEvents.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

namespace eventsfixture {

using namespace Qt::StringLiterals;
using testsupport::Day;

// Today, and the thirty days after it: 05.03.2005 to 04.04.2005. A period
// begun on the day after D reaches whole years on D, those years later.
inline const qint32 kToday = Day(2005, 3, 5);

// The clerk's own threshold.
inline store::ServiceThreshold Bonus()
{
    return { 3, store::Kind::TST, u"надбавка 10 %"_s, false };
}

// Employees around the window's edges, out of surname order.
inline void AddStaff(store::Tdm &dm)
{
    using testsupport::AddEmployee;
    using testsupport::AddPeriod;
    // Five years of insurance service on the window's last day, from an open period.
    AddEmployee(dm, u"Яковлев"_s);
    AddPeriod(dm, { .begin = Day(2000, 4, 5), .sts = true });
    // ... on the day after it.
    AddEmployee(dm, u"Борисов"_s);
    AddPeriod(dm, { .begin = Day(2000, 4, 6), .sts = true });
    // ... on today, the window's first day.
    AddEmployee(dm, u"Аксёнов"_s, u"Пётр"_s);
    AddPeriod(dm, { .begin = Day(2000, 3, 6), .sts = true });
    // ... on the day before it.
    AddEmployee(dm, u"Волков"_s);
    AddPeriod(dm, { .begin = Day(2000, 3, 5), .sts = true });
    // Inside, from a period that ends only later.
    AddEmployee(dm, u"Громов"_s);
    AddPeriod(dm, { .begin = Day(2000, 3, 10), .end = Day(2010, 12, 31), .tst = true, .sts = true });
    // Would reach five years inside, but the period is not marked; nor is
    // the later one that would carry the marked one there.
    AddEmployee(dm, u"Демидов"_s);
    AddPeriod(dm, { .begin = Day(2000, 3, 16), .sts = true, .chk = false });
    AddEmployee(dm, u"Ершов"_s);
    AddPeriod(dm, { .begin = Day(2000, 3, 16), .end = Day(2002, 12, 31), .sts = true });
    AddPeriod(dm, { .begin = Day(2003, 1, 1), .sts = true, .chk = false });
    // Two thresholds inside: eight years of insurance service and three of
    // labour service (the clerk's), and five years long ago.
    AddEmployee(dm, u"Жаров"_s, u"Илья"_s, u"Ильич"_s);
    AddPeriod(dm, { .begin = Day(1997, 3, 11), .sts = true });
    AddPeriod(dm, { .begin = Day(2002, 3, 16), .tst = true });
    // No period at all.
    AddEmployee(dm, u"Зуев"_s);
}

} // namespace eventsfixture

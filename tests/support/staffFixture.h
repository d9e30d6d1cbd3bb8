#pragma once

// The staff the staff report is tested on, in the store and in its window.

#include "store/staffReport.h"
#include "support/storeFixture.h"
#include "support/testSupport.h"

#include <gtest/gtest.h>

namespace stafffixture {

using namespace Qt::StringLiterals;
using testsupport::Day;

// A staff whose figures on 01.03.2005 and threshold days are known by hand,
// entered out of surname order.
struct Staff : testsupport::OpenStore {
    Staff()
    {
        // An open period from 15.06.2003: 1 year 8 months 16 days to the
        // 1st of March (15 from 1 borrows a 30-day month), and its own day;
        // five years on 14.06.2008.
        addEmployee(u"Васильев"_s, u"Иван"_s, u"Петрович"_s);
        addPeriod({ .begin = Day(2003, 6, 15), .tst = true, .sts = true, .nst = true });
        addEmployee(u"Антонов"_s, u"Олег"_s); // no period at all
        // Only a period left out of the calculation.
        addEmployee(u"Борисов"_s);
        addPeriod({ .begin = Day(2000, 1, 1), .tst = true, .sts = true, .chk = false });
        // Insurance service from 01.01.2000: five years on 30.12.2004,
        // 5 years 2 months 1 day on the 1st of March; the labour service
        // only from a later period, 2 months 30 days and its own day.
        addEmployee(u"Григорьев"_s, u"Глеб"_s);
        addPeriod({ .begin = Day(2004, 3, 1), .end = Day(2004, 5, 31), .tst = true });
        addPeriod({ .begin = Day(2000, 1, 1), .sts = true });
        // A period without a begin date: the whole list counts as nothing.
        addEmployee(u"Дмитриев"_s);
        addPeriod({ .end = Day(2004, 12, 31), .tst = true, .sts = true, .nst = true });
        // Eight full years of insurance service long ago.
        addEmployee(u"Егоров"_s);
        addPeriod({ .begin = Day(1970, 1, 1), .end = Day(1977, 12, 30), .sts = true });
        // Twelve years of both, which sorts after eight as a length but
        // before it as a text.
        addEmployee(u"Жуков"_s);
        addPeriod({ .begin = Day(1980, 1, 1), .end = Day(1991, 12, 30), .tst = true, .sts = true });
        // The main window stands on Борисов's period.
        dm.Emp.locate(u"LName", u"Борисов"_s);
    }
    std::vector<store::StaffLine> report(const std::optional<store::Threshold> &threshold = {})
    {
        const auto lines = store::StaffReport(dm.Emp, dm.Exp, Day(2005, 3, 1), threshold);
        EXPECT_TRUE(lines.has_value());
        return lines.value_or(std::vector<store::StaffLine> {});
    }
};

} // namespace stafffixture

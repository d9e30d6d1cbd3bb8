#pragma once

// Interval lists written the way people read dates, for the core tests.

#include "core/serviceLength.h"
#include "support/testSupport.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace coretest {

// The day number of an ISO date such as "2000-02-29", for tables of cases
// written the way people read dates.
inline std::int32_t IsoDay(const char *isoDate)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(isoDate, "%d-%d-%d", &y, &m, &d) != 3)
        throw std::invalid_argument(isoDate);
    return testsupport::Day(y, m, d);
}

inline core::TRExp Period(const char *first, const char *last)
{
    return { IsoDay(first), IsoDay(last) };
}

// A list as day numbers, for failure messages.
inline std::string Describe(const std::vector<core::TRExp> &periods)
{
    std::ostringstream out;
    out << '[';
    for (const core::TRExp &p : periods)
        out << ' ' << p.dtb << ".." << p.dte;
    out << " ]";
    return out.str();
}

} // namespace coretest

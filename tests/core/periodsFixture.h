#pragma once

// Interval lists written the way people read dates, for the core tests.

#include "core/calendar.h"
#include "core/serviceLength.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace coretest {

// The day number of an ISO date such as "2000-02-29".
inline std::int32_t Day(const char *isoDate)
{
    int y = 0, m = 0, d = 0;
    if (std::sscanf(isoDate, "%d-%d-%d", &y, &m, &d) != 3)
        throw std::invalid_argument(isoDate);
    return core::EncodeDay(y, m, d).value();
}

inline core::TRExp Period(const char *first, const char *last)
{
    return { Day(first), Day(last) };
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

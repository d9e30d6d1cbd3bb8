#include "core/serviceReach.h"

#include "core/calendar.h"

#include <algorithm>

namespace core {

namespace {

bool Reached(std::span<const TRExp> periods, std::int32_t day, std::int32_t years)
{
    const std::vector<TRExp> counted = OnDay(periods, day);
    return SumTotals(counted).years >= years;
}

} // namespace

std::vector<TRExp> OnDay(std::span<const TRExp> periods, std::int32_t refDay)
{
    std::vector<TRExp> counted(periods.begin(), periods.end());
    for (TRExp &p : counted)
        p.dte = std::min(p.dte, refDay);
    return counted;
}

std::optional<std::int32_t> DayReaching(std::span<const TRExp> periods, std::int32_t years)
{
    if (periods.empty())
        return std::nullopt;
    // The counted service never shrinks from one day to the next: cutting at
    // a later day only adds covered days at the end of the last run, and
    // moving a run's last day on never lowers its calendar difference (the
    // 31st to the 1st adds nothing, the end of February up to three days). So
    // the first day that reaches is found by halving.
    std::int32_t latest = periods.front().dte;
    std::int32_t earliest = periods.front().dtb;
    for (const TRExp &p : periods) {
        latest = std::max(latest, p.dte);
        earliest = std::min(earliest, p.dtb);
    }
    std::int32_t high = std::min(latest, LastFourDigitDay);
    std::int32_t low = std::max(earliest, FirstFourDigitDay);
    if (low > high || !Reached(periods, high, years))
        return std::nullopt;
    // Invariant: `high` reaches; every day before `low` does not.
    while (low < high) {
        const std::int32_t middle = low + (high - low) / 2;
        if (Reached(periods, middle, years))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

int SickPayPercent(const Totals &insurance)
{
    if (insurance.years >= SickPayYears[1])
        return 100;
    if (insurance.years >= SickPayYears[0])
        return 80;
    return 60;
}

bool SickPayCapped(const Totals &insurance)
{
    return insurance.years == 0 && insurance.months < SickPayFullMonths;
}

} // namespace core

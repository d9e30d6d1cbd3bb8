#include "core/serviceLength.h"

#include "core/calendar.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace core {

namespace {

const char *YearsWord(std::int32_t n)
{
    return WordForm(n, "год", "года", "лет");
}

const char *MonthsWord(std::int32_t n)
{
    return WordForm(n, "месяц", "месяца", "месяцев");
}

const char *DaysWord(std::int32_t n)
{
    return WordForm(n, "день", "дня", "дней");
}

// The joined runs of a list in start order, found without branching on
// where a run ends, which no prediction gets right for long: every interval
// writes the run it belongs to into runs[k], and an interval that opens a
// run first moves k on, so runs 1..k are the runs (runs[0] takes the
// writes before the first one). Also finds the list's extremes and whether
// its days are all four-digit ones. Gives up, returning false, at the first
// start that comes before the one above it.
struct Scan {
    std::int32_t earliest = 0, latest = 0;
    bool fourDigit = true;
    size_t runs = 0;
};

bool ScanInStartOrder(std::span<const TRExp> periods, TRExp *runs, Scan &scan)
{
    std::int32_t previousStart = periods.front().dtb;
    std::int32_t lowestEnd = periods.front().dte;
    std::int32_t highestEnd = periods.front().dte;
    std::int64_t runStart = 0;
    // Below any day, so that the first covering interval opens a run.
    std::int64_t runEnd = std::int64_t { INT32_MIN } - 2;
    size_t k = 0;
    for (const TRExp &p : periods) {
        if (p.dtb < previousStart)
            return false;
        previousStart = p.dtb;
        lowestEnd = std::min(lowestEnd, p.dte);
        highestEnd = std::max(highestEnd, p.dte);
        const bool covers = p.dte >= p.dtb;
        const bool opens = covers && p.dtb > runEnd + 1;
        k += opens;
        runStart = opens ? p.dtb : runStart;
        runEnd = opens ? p.dte : covers ? std::max<std::int64_t>(runEnd, p.dte) : runEnd;
        runs[k] = { std::int32_t(runStart), std::int32_t(runEnd) };
    }
    // In start order the first start is the smallest and the last the largest.
    scan.earliest = periods.front().dtb;
    scan.latest = highestEnd;
    scan.fourDigit = scan.earliest >= FirstFourDigitDay && previousStart <= LastFourDigitDay
        && lowestEnd >= FirstFourDigitDay && highestEnd <= LastFourDigitDay;
    scan.runs = k;
    return true;
}

} // namespace

const char *WordForm(std::int32_t count, const char *one, const char *few, const char *many)
{
    // Both remainders keep the sign of the count, so negative counts take the third form.
    const std::int32_t r10 = count % 10;
    const std::int32_t r100 = count % 100;
    const std::int32_t selector = r100 - r10 == 10 ? r100 : r10;
    if (selector == 1)
        return one;
    if (selector >= 2 && selector <= 4)
        return few;
    return many;
}

Totals SumTotals(std::span<const TRExp> periods)
{
    if (periods.empty())
        return { 0, 0, 0 };
    // Room for one run per interval and the slot before the first; short
    // lists, the usual ones, need no allocation.
    constexpr size_t kOnStack = 64;
    TRExp onStack[kOnStack + 1];
    std::unique_ptr<TRExp[]> onHeap;
    TRExp *runs = onStack;
    if (periods.size() > kOnStack) {
        onHeap.reset(new TRExp[periods.size() + 1]);
        runs = onHeap.get();
    }
    // The summary passes its periods in start order already; only other
    // callers pay for a sorted copy.
    Scan scan;
    std::vector<TRExp> sorted;
    if (!ScanInStartOrder(periods, runs, scan)) {
        sorted.assign(periods.begin(), periods.end());
        std::sort(sorted.begin(), sorted.end(), [](const TRExp &a, const TRExp &b) { return a.dtb < b.dtb; });
        ScanInStartOrder(sorted, runs, scan);
    }
    if (!(scan.earliest > 0 && scan.latest > scan.earliest))
        return { 0, 0, 0 };
    if (!scan.fourDigit)
        throw std::length_error("service period beyond the four-digit years");

    // Each run adds the calendar difference of its last and first day plus
    // its own day, counted with a month as 30 days and a year as 360.
    std::int64_t total = 0;
    for (size_t r = 1; r <= scan.runs; ++r)
        total += DayCount360(runs[r].dte) - DayCount360(runs[r].dtb) + 1;
    // Carrying days into months at 30 and months into years at 12 gives the
    // same as splitting the sum in day units; every run adds at least one
    // unit, so the sum is never negative.
    return { static_cast<std::int32_t>(total / 360), static_cast<std::int32_t>(total % 360 / 30),
        static_cast<std::int32_t>(total % 30) };
}

std::string TotalsText(const Totals &totals)
{
    std::string text;
    text.reserve(64);
    const auto append = [&](std::int32_t n, const char *word) {
        char digits[16];
        const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
        text.append(digits, end);
        text += ' ';
        text += word;
    };
    append(totals.years, YearsWord(totals.years));
    text += ' ';
    append(totals.months, MonthsWord(totals.months));
    text += ' ';
    append(totals.days, DaysWord(totals.days));
    return text;
}

std::string SumPeriods(std::span<const TRExp> periods)
{
    return TotalsText(SumTotals(periods));
}

std::string WrYears(std::int32_t years)
{
    return YearsWord(years);
}

std::string WrMonths(std::int32_t months)
{
    return MonthsWord(months);
}

std::string WrDays(std::int32_t days)
{
    return DaysWord(days);
}

} // namespace core

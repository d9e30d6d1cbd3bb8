#include "core/serviceLength.h"

#include "core/calendar.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <vector>

namespace core {

namespace {

// Calendar difference of a run's last and first day, plus its own day, as a
// count in which a month is 30 days and a year 360. Both days are checked
// to lie in four-digit years.
std::int64_t RunDays(std::int32_t first, std::int32_t last)
{
    const Ymd a = DecodeDay(first);
    const Ymd b = DecodeDay(last);
    return 360 * std::int64_t { b.year - a.year } + 30 * (b.month - a.month) + (b.day - a.day) + 1;
}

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

} // namespace

Totals SumTotals(std::span<const TRExp> periods)
{
    if (periods.empty())
        return { 0, 0, 0 };
    std::int32_t earliest = periods.front().dtb;
    std::int32_t latest = periods.front().dte;
    std::int32_t previousStart = periods.front().dtb;
    bool inStartOrder = true;
    bool fourDigit = true;
    for (const TRExp &p : periods) {
        earliest = std::min(earliest, p.dtb);
        latest = std::max(latest, p.dte);
        inStartOrder &= previousStart <= p.dtb;
        previousStart = p.dtb;
        fourDigit &= p.dtb >= FirstFourDigitDay && p.dtb <= LastFourDigitDay && p.dte >= FirstFourDigitDay
            && p.dte <= LastFourDigitDay;
    }
    if (!(earliest > 0 && latest > earliest))
        return { 0, 0, 0 };
    if (!fourDigit)
        throw std::length_error("service period beyond the four-digit years");

    // The summary passes its periods in start order already; only other
    // callers pay for a sorted copy.
    std::vector<TRExp> sorted;
    std::span<const TRExp> covering = periods;
    if (!inStartOrder) {
        sorted.assign(periods.begin(), periods.end());
        std::sort(sorted.begin(), sorted.end(), [](const TRExp &a, const TRExp &b) { return a.dtb < b.dtb; });
        covering = sorted;
    }

    // Join intervals that overlap or touch; each finished run adds its
    // length. Empty intervals (dte before dtb) cover no day and are passed over.
    std::int64_t total = 0;
    size_t i = 0;
    const size_t n = covering.size();
    while (i < n) {
        if (covering[i].dte < covering[i].dtb) {
            ++i;
            continue;
        }
        const std::int32_t runStart = covering[i].dtb;
        std::int32_t runEnd = covering[i].dte;
        for (++i; i < n && std::int64_t { covering[i].dtb } <= std::int64_t { runEnd } + 1; ++i) {
            if (covering[i].dte >= covering[i].dtb)
                runEnd = std::max(runEnd, covering[i].dte);
        }
        total += RunDays(runStart, runEnd);
    }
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

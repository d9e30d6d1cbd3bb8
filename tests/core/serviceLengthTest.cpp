/*
 * Checks core's service-length sum, which adds a list of inclusive day-number periods into years,
 * months and days, counted as 360-day years and 30-day months. SumPeriods returns the Russian text
 * and SumTotals the carried totals. SumTotalsByMarking and SumUncarriedByMarking form the
 * comparison path; the latter returns the sums before any carry. Worked cases pin exact text and
 * raw sums, and days outside the four-digit years must raise std::length_error. Two randomized
 * tests require both paths to agree in any list order, and the last test checks Russian word forms
 * for counts.
 */
#include "core/serviceLength.h"
#include "core/calendar.h"
#include "core/serviceLengthReference.h"

#include "periodsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace core {
// Found by gtest through the argument's namespace; static keeps it to this file.
static void PrintTo(const Totals &t, std::ostream *out)
{
    *out << '{' << t.years << ", " << t.months << ", " << t.days << '}';
}
} // namespace core

namespace {

using core::Totals;
using core::TRExp;

using coretest::Describe;
using coretest::Period;
using testsupport::Day;

// One row of worked cases: a label for the trace, the list, the exact text expected, and
// optionally the raw sums.
struct Case {
    const char *what;
    std::vector<TRExp> periods;
    const char *text;
    std::optional<Totals> uncarried; // sums before any carry, where worth checking
};

TEST(ServiceLength, WorkedExamplesAndEdgeCases)
{
    const TRExp year2000 = Period("2000-01-01", "2000-12-31");
    const TRExp firstQuarter = Period("2000-01-01", "2000-03-31");
    const TRExp secondQuarter = Period("2000-04-01", "2000-06-30");
    const TRExp newYearsDay = Period("2000-01-01", "2000-01-01");
    // Raw sums are end minus start per field, with the day count inclusive. For example,
    // 2001-01-31..2001-02-28 gives 0 years, 1 month and 28 - 31 + 1 = -2 days, which carries to 30
    // - 2 = 28 days. The year 2000 gives {0, 11, 31}, that is 361 days, shown as 1 year 0 months 1
    // day.
    const Case cases[] = {
        { "full calendar year", { year2000 }, "1 год 0 месяцев 1 день", Totals { 0, 11, 31 } },
        { "overlapping", { Period("2000-01-01", "2000-06-30"), Period("2000-05-01", "2000-12-31") },
            "1 год 0 месяцев 1 день", Totals { 0, 11, 31 } },
        { "contained", { year2000, Period("2000-03-01", "2000-03-31") }, "1 год 0 месяцев 1 день",
            Totals { 0, 11, 31 } },
        { "same interval twice", { year2000, year2000 }, "1 год 0 месяцев 1 день", Totals { 0, 11, 31 } },
        { "touching, one day for both", { firstQuarter, secondQuarter }, "0 лет 6 месяцев 0 дней",
            Totals { 0, 5, 30 } },
        { "touching, given in reverse", { secondQuarter, firstQuarter }, "0 лет 6 месяцев 0 дней", {} },
        { "first quarter alone", { firstQuarter }, "0 лет 3 месяца 1 день", {} },
        { "second quarter alone", { secondQuarter }, "0 лет 3 месяца 0 дней", {} },
        { "one free day between", { firstQuarter, Period("2000-04-02", "2000-06-30") },
            "0 лет 6 месяцев 0 дней", Totals { 0, 4, 60 } },
        { "to the end of February", { Period("2001-01-31", "2001-02-28") }, "0 лет 0 месяцев 28 дней",
            Totals { 0, 1, -2 } },
        { "to a leap day", { Period("2000-01-31", "2000-02-29") }, "0 лет 0 месяцев 29 дней",
            Totals { 0, 1, -1 } },
        { "across a leap day", { Period("2000-02-28", "2000-03-01") }, "0 лет 0 месяцев 4 дня",
            Totals { 0, 1, -26 } },
        { "across February's end", { Period("2001-02-28", "2001-03-01") }, "0 лет 0 месяцев 4 дня",
            Totals { 0, 1, -26 } },
        { "borrowing a month and a year", { Period("1999-11-15", "2000-02-10") }, "0 лет 2 месяца 26 дней",
            Totals { 1, -9, -4 } },
        { "across New Year", { Period("1999-12-31", "2000-01-01") }, "0 лет 0 месяцев 1 день",
            Totals { 1, -11, -29 } },
        { "days a negative multiple of 30",
            { Period("2000-01-17", "2000-02-01"), Period("2000-03-17", "2000-04-01") },
            "0 лет 1 месяц 0 дней", Totals { 0, 2, -30 } },
        { "two long periods", { Period("1985-09-02", "1993-03-14"), Period("1993-03-20", "2005-11-30") },
            "20 лет 2 месяца 24 дня", Totals { 20, 2, 24 } },
        { "a 31-day month", { Period("2000-01-01", "2000-01-31") }, "0 лет 1 месяц 1 день",
            Totals { 0, 0, 31 } },
        { "empty list", {}, "0 лет 0 месяцев 0 дней", Totals { 0, 0, 0 } },
        { "single day", { newYearsDay }, "0 лет 0 месяцев 0 дней", Totals { 0, 0, 0 } },
        { "copies of a single day", { newYearsDay, newYearsDay, newYearsDay }, "0 лет 0 месяцев 0 дней", {} },
        { "two single days apart", { newYearsDay, Period("2000-01-05", "2000-01-05") },
            "0 лет 0 месяцев 2 дня", Totals { 0, 0, 2 } },
        { "two consecutive days", { Period("2000-01-01", "2000-01-02") }, "0 лет 0 месяцев 2 дня", {} },
        { "one period starts on day 0", { year2000, { 0, Day(2000, 1, 5) } }, "0 лет 0 месяцев 0 дней", {} },
        { "one period starts before day 0", { { -400, Day(1990, 1, 1) }, year2000 }, "0 лет 0 месяцев 0 дней",
            {} },
        { "an empty period starting on day 0", { year2000, { 0, -5 } }, "0 лет 0 месяцев 0 дней", {} },
        { "earliest day 1 still counts", { { 1, 2 } }, "0 лет 0 месяцев 1 день", Totals { 1, -11, -29 } },
        { "only empty periods", { { Day(2000, 12, 31), Day(2000, 1, 1) }, { 500, 400 } },
            "0 лет 0 месяцев 0 дней", {} },
        { "an empty period beside a proper one", { year2000, { Day(2000, 6, 1), Day(2000, 5, 1) } },
            "1 год 0 месяцев 1 день", {} },
        { "an empty period ending later lifts a single day",
            { newYearsDay, { Day(2000, 1, 10), Day(2000, 1, 5) } }, "0 лет 0 месяцев 1 день",
            Totals { 0, 0, 1 } },
        { "the last four-digit year", { Period("9999-01-01", "9999-12-31") }, "1 год 0 месяцев 1 день", {} },
        { "1900 to 9999", { Period("1900-01-01", "9999-12-31") }, "8100 лет 0 месяцев 1 день", {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ' ' << Describe(c.periods));
        // Both paths must give the same text: the fast one directly, the marking one through
        // TotalsText.
        EXPECT_EQ(core::SumPeriods(c.periods), c.text);
        EXPECT_EQ(core::TotalsText(core::SumTotalsByMarking(c.periods)), c.text);
        if (c.uncarried) {
            EXPECT_EQ(core::SumUncarriedByMarking(c.periods), *c.uncarried);
        }
    }
}

// Day numbers no four-digit date has fail the calculation once the list
// counts at all; before that they are harmless.
TEST(ServiceLength, DaysBeyondFourDigitYears)
{
    const std::int32_t after = core::LastFourDigitDay + 1;
    const TRExp year2000 = Period("2000-01-01", "2000-12-31");
    // Each list puts a start after day 0 together with a day outside the four-digit years. The two
    // empty periods fail on their out-of-range start or end alone.
    const std::vector<std::vector<TRExp>> failing = {
        { { 1, after } },
        { { 1, INT_MAX } },
        { year2000, { Day(2000, 1, 1), INT_MAX } },
        { year2000, { after, 5 } }, // empty, but its start is no date
        { year2000, { 10, INT_MIN } }, // empty, but its end is no date
        { { Day(9999, 12, 31), after } },
    };
    for (const auto &periods : failing) {
        SCOPED_TRACE(Describe(periods));
        EXPECT_THROW(core::SumTotals(periods), std::length_error);
        EXPECT_THROW(core::SumPeriods(periods), std::length_error);
        EXPECT_THROW(core::SumTotalsByMarking(periods), std::length_error);
    }
    // These lists touch such days yet must count nothing and return zero totals without throwing;
    // most of them do so through a start on day 0 or earlier.
    const std::vector<std::vector<TRExp>> zero = {
        { { 0, INT_MAX } },
        { { INT_MIN, INT_MAX } },
        { { INT_MAX, INT_MAX } },
        { { INT_MAX, INT_MIN } },
        { { INT_MIN, INT_MIN }, { after, after } },
        { year2000, { -1, INT_MAX } },
    };
    for (const auto &periods : zero) {
        SCOPED_TRACE(Describe(periods));
        EXPECT_EQ(core::SumTotals(periods), (Totals { 0, 0, 0 }));
        EXPECT_EQ(core::SumTotalsByMarking(periods), (Totals { 0, 0, 0 }));
    }
}

// Random lists in the shapes real data takes: nested, duplicated, touching,
// empty and occasionally starting on day 0 or before.
std::vector<TRExp> RandomList(std::mt19937 &rng)
{
    // The span sets the scale of each list, from a single day to a century.
    const std::int32_t spans[] = { 1, 2, 31, 365, 3650, 36525 };
    const std::int32_t span = spans[rng() % std::size(spans)];
    const std::int32_t base = std::uniform_int_distribution<std::int32_t>(1, 80000)(rng);
    auto within = [&](std::int32_t from, std::int32_t to) {
        // The upper bound is raised to `from` because the distribution needs from <= to; an empty
        // outer period would otherwise give an invalid range.
        return std::uniform_int_distribution<std::int32_t>(from, std::max(from, to))(rng);
    };
    std::vector<TRExp> list;
    const int n = within(0, 12);
    for (int i = 0; i < n; ++i) {
        const int kind = within(0, 99);
        // The roll chooses among a copy (10%), a period nested inside an existing one (15%), one
        // touching the last (15%), an empty one (10%), one starting at day 0 or before (2%) and an
        // ordinary one. While the list is empty, the first three branches are skipped.
        if (!list.empty() && kind < 10) {
            list.push_back(list[rng() % list.size()]);
        } else if (!list.empty() && kind < 25) {
            const TRExp outer = list[rng() % list.size()];
            const std::int32_t first = within(outer.dtb, outer.dte);
            list.push_back({ first, within(first, outer.dte) });
        } else if (!list.empty() && kind < 40) {
            const std::int32_t next = list.back().dte + 1;
            list.push_back({ next, within(next, next + span / 2) });
        } else if (kind < 50) {
            const std::int32_t first = base + within(1, span);
            // The end is one to `span` days before the start, so this period is always empty.
            list.push_back({ first, first - within(1, span) });
        } else if (kind < 52) {
            list.push_back({ within(-3, 0), base + within(0, span) });
        } else {
            const std::int32_t first = base + within(0, span);
            // The end is clipped to base + span so ordinary periods stay inside the list's window.
            list.push_back({ first, std::min(base + span, first + within(0, span)) });
        }
    }
    return list;
}

// Only starts are compared, so std::sort leaves periods with equal starts in no particular order.
bool ByStart(const TRExp &a, const TRExp &b)
{
    return a.dtb < b.dtb;
}

TEST(ServiceLength, FastSumMatchesMarkingOnRandomLists)
{
    // A fixed seed makes every failure reproducible from the list index in the trace.
    std::mt19937 rng(20240611);
    int counted = 0;
    for (int i = 0; i < 5000; ++i) {
        std::vector<TRExp> list = RandomList(rng);
        SCOPED_TRACE(testing::Message() << "list " << i << ' ' << Describe(list));
        const Totals fast = core::SumTotals(list);
        ASSERT_EQ(fast, core::SumTotalsByMarking(list));
        // Carried totals are normalized: months 0 to 11 and days 0 to 29.
        ASSERT_TRUE(
            fast.years >= 0 && fast.months >= 0 && fast.months <= 11 && fast.days >= 0 && fast.days <= 29);

        // The carries amount to splitting the uncarried sum in 30-day months and 360-day years.
        const Totals raw = core::SumUncarriedByMarking(list);
        // Raw {0, 11, 31} gives v = 361, which splits into {1, 0, 1}.
        const std::int64_t v = 360LL * raw.years + 30LL * raw.months + raw.days;
        ASSERT_GE(v, 0);
        ASSERT_EQ(fast, (Totals { std::int32_t(v / 360), std::int32_t(v % 360 / 30), std::int32_t(v % 30) }));
        // Counts the lists that add up to more than nothing, for the guard after the loop.
        counted += v > 0;

        std::shuffle(list.begin(), list.end(), rng);
        ASSERT_EQ(core::SumTotals(list), fast) << "after shuffling";
        std::reverse(list.begin(), list.end());
        ASSERT_EQ(core::SumTotals(list), fast) << "after reversing";
        // In start order, as the summary passes them; and with the order
        // broken only at the end, after most of the list was taken as sorted.
        std::sort(list.begin(), list.end(), ByStart);
        ASSERT_EQ(core::SumTotals(list), fast) << "in start order";
        // Rotating moves the earliest start to the end, leaving the rest sorted. The check that
        // the front starts before the back makes sure this really breaks the order.
        if (list.size() > 2 && list.front().dtb < list.back().dtb) {
            std::rotate(list.begin(), list.begin() + 1, list.end());
            ASSERT_EQ(core::SumTotals(list), fast) << "with the first moved to the end";
        }
    }
    // Guard against a generator that only makes lists counting as nothing.
    EXPECT_GT(counted, 2500);
}

// Long careers in start order, many runs over many years, from the first
// days that count to the last four-digit years.
TEST(ServiceLength, FastSumMatchesMarkingOnLongSortedLists)
{
    std::mt19937 rng(1960);
    // Day 1 is the first day that counts, and 9899 with up to 100 years of span reaches the end of
    // the four-digit years.
    const std::int32_t bases[] = { 1, Day(1960, 1, 1), Day(9899, 1, 1) };
    for (int i = 0; i < 60; ++i) {
        const std::int32_t base = bases[i % std::size(bases)];
        const std::int32_t span = 365 * std::uniform_int_distribution<std::int32_t>(1, 100)(rng);
        const int count = std::uniform_int_distribution<int>(50, 1000)(rng);
        std::uniform_int_distribution<std::int32_t> start(base, base + span);
        // Lengths down to -5 mix in empty periods. The upper bound lets the periods cover about
        // twice the span in total, so runs overlap and leave gaps.
        std::uniform_int_distribution<std::int32_t> length(-5, 2 * span / count);
        std::vector<TRExp> list;
        for (int k = 0; k < count; ++k) {
            const std::int32_t first = start(rng);
            // Ends are clamped to the last four-digit day so no list throws.
            list.push_back({ first, std::min(core::LastFourDigitDay, first + length(rng)) });
        }
        std::sort(list.begin(), list.end(), ByStart);
        SCOPED_TRACE(testing::Message() << "list " << i << ' ' << Describe(list));
        const Totals expected = core::SumTotalsByMarking(list);
        ASSERT_EQ(core::SumTotals(list), expected);
        ASSERT_GT(expected.years + expected.months, 0); // a list that counts
    }
}

TEST(ServiceLength, WordForms)
{
    // Written out by hand rather than derived from the rule under test.
    const std::set<int> firstForm = { 1, 21, 31, 41, 51, 61, 71, 81, 91, 101, 121 };
    const std::set<int> secondForm = { 2, 3, 4, 22, 23, 24, 32, 33, 34, 42, 43, 44, 52, 53, 54, 62, 63, 64,
        72, 73, 74, 82, 83, 84, 92, 93, 94, 102, 103, 104, 122, 123, 124 };
    struct Words {
        std::string (*fn)(std::int32_t);
        const char *forms[3];
    };
    const Words words[] = {
        { core::WrYears, { "год", "года", "лет" } },
        { core::WrMonths, { "месяц", "месяца", "месяцев" } },
        { core::WrDays, { "день", "дня", "дней" } },
    };
    for (const Words &w : words) {
        for (int n = 0; n <= 130; ++n) {
            // Ending in 1 takes the first form and ending in 2 to 4 the second, except 11 to 14;
            // 111 and 112 are absent from both sets and take the third.
            const int form = firstForm.count(n) ? 0 : secondForm.count(n) ? 1 : 2;
            EXPECT_EQ(w.fn(n), w.forms[form]) << n;
        }
        // Negative counts and these large round values all take the third form.
        for (const std::int32_t n : { -1, -2, -21, -22, -111, INT_MIN, INT_MAX, 1000, 2000 })
            EXPECT_EQ(w.fn(n), w.forms[2]) << n;
        // 2147483641 ends in 41, so it takes the first form, and 1002 ends in 2, so it takes the
        // second.
        EXPECT_EQ(w.fn(2147483641), w.forms[0]);
        EXPECT_EQ(w.fn(1002), w.forms[1]);
    }
}

} // namespace

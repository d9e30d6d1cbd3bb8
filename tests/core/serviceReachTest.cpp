#include "core/serviceReach.h"
#include "core/calendar.h"

#include "periodsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <vector>

namespace {

using core::OpenEnd;
using core::TRExp;

using coretest::Describe;
using coretest::IsoDay;
using coretest::Period;
using testsupport::Day;

TRExp Open(const char *first)
{
    return { IsoDay(first), OpenEnd };
}

bool ReachesOn(const std::vector<TRExp> &periods, std::int32_t day, std::int32_t years)
{
    return core::SumTotals(core::OnDay(periods, day)).years >= years;
}

TEST(ServiceReach, OnDayCutsOpenAndLaterEndsOnly)
{
    const std::vector<TRExp> periods { Period("1990-03-01", "1995-08-15"), Open("1995-08-16"),
        Period("2004-01-01", "2006-01-01"), Period("2006-01-01", "2007-01-01") };
    const std::vector<TRExp> counted = core::OnDay(periods, Day(2005, 3, 1));
    ASSERT_EQ(counted.size(), 4U);
    EXPECT_EQ(counted[0].dte, Day(1995, 8, 15));
    EXPECT_EQ(counted[1].dte, Day(2005, 3, 1));
    EXPECT_EQ(counted[2].dte, Day(2005, 3, 1));
    // A period that begins later keeps its begin and covers no day.
    EXPECT_EQ(counted[3].dtb, Day(2006, 1, 1));
    EXPECT_EQ(counted[3].dte, Day(2005, 3, 1));
}

struct ReachCase {
    const char *what;
    std::vector<TRExp> periods;
    std::int32_t years;
    const char *expected; // nullptr: never
};

TEST(ServiceReach, DayOnWhichYearsAreReached)
{
    const ReachCase cases[] = {
        // Eleven months and 29 days plus the run's own day make 11 months 30
        // days, which carry into the year a day before the anniversary.
        { "a year of one open period", { Open("2003-06-15") }, 1, "2004-06-14" },
        { "future day with an open period", { Open("2003-06-15") }, 5, "2008-06-14" },
        { "already reached long ago", { Period("1970-01-01", "1990-12-31") }, 8, "1977-12-30" },
        { "closed periods too short: never", { Period("2000-01-01", "2003-12-31") }, 5, nullptr },
        { "only unmarked or no periods: never", {}, 5, nullptr },
        // The first run ends on the 31st: 10 months 31 days, one day more
        // than a 30-day month, so the second run needs 29 days, not 30.
        { "a run that ends on the 31st", { Period("2000-02-01", "2000-12-31"), Open("2001-03-01") }, 1,
            "2001-03-29" },
        // From 28.02 to 29.02 adds one day, from 29.02 to 01.03 two.
        { "over a leap day", { Open("1999-03-01") }, 1, "2000-03-01" },
        { "a run that ends on a leap day", { Period("1999-03-02", "2000-02-29"), Open("2000-03-02") }, 1,
            "2000-03-03" },
        { "touching periods join", { Period("2000-01-01", "2002-06-30"), Open("2002-07-01") }, 5,
            "2004-12-30" },
        { "overlap counts once", { Open("2000-01-01"), Period("2001-01-01", "2003-01-01") }, 5,
            "2004-12-30" },
        { "a closed period that ends later carries on",
            { Period("2001-01-01", "2030-12-31"), Period("1990-01-01", "1992-12-31") }, 5, "2002-12-29" },
        { "ends just short of it: never", { Period("2000-01-01", "2004-12-29") }, 5, nullptr },
        { "just reaches on its last day", { Period("2000-01-01", "2004-12-30") }, 5, "2004-12-30" },
        { "a period with no begin date counts nothing", { { 0, OpenEnd }, Open("2000-01-01") }, 1, nullptr },
        { "an open period that begins too late", { Open("9996-01-01") }, 5, nullptr },
    };
    for (const ReachCase &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<std::int32_t> day = core::DayReaching(c.periods, c.years);
        if (!c.expected) {
            EXPECT_FALSE(day.has_value()) << *day;
            continue;
        }
        ASSERT_TRUE(day.has_value());
        EXPECT_EQ(*day, IsoDay(c.expected));
        // The day before did not reach yet.
        EXPECT_FALSE(ReachesOn(c.periods, *day - 1, c.years));
        EXPECT_TRUE(ReachesOn(c.periods, *day, c.years));
    }
}

// The first reaching day found by stepping one day at a time from before the
// earliest begin to the day after which nothing can change any more.
std::optional<std::int32_t> StepDayByDay(const std::vector<TRExp> &periods, std::int32_t years)
{
    if (periods.empty())
        return std::nullopt;
    std::int32_t first = periods.front().dtb;
    std::int32_t last = periods.front().dtb;
    bool open = false;
    for (const TRExp &p : periods) {
        first = std::min(first, p.dtb);
        last = std::max(last, p.dtb);
        if (p.dte == OpenEnd)
            open = true;
        else
            last = std::max(last, p.dte);
    }
    // An open period alone covers `years` full years within this many days of its begin.
    if (open)
        last += years * 366 + 1;
    for (std::int32_t day = first - 1; day <= last; ++day) {
        if (ReachesOn(periods, day, years))
            return day;
    }
    return std::nullopt;
}

TEST(ServiceReach, HalvingAgreesWithSteppingDayByDay)
{
    std::mt19937 random(20261212);
    const std::int32_t base = Day(1996, 1, 1);
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<int> begin(0, 6 * 365);
    std::uniform_int_distribution<int> length(-30, 3 * 365);
    std::uniform_int_distribution<int> kind(0, 9);
    std::uniform_int_distribution<int> yearsWanted(1, 3);
    int reached = 0, never = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<TRExp> periods;
        for (int i = count(random); i > 0; --i) {
            const std::int32_t dtb = base + begin(random);
            const int k = kind(random);
            // Mostly closed, some open, a few of a single day.
            const std::int32_t dte = k < 2 ? OpenEnd : k < 3 ? dtb : dtb + length(random);
            periods.push_back({ dtb, dte });
        }
        const std::int32_t years = yearsWanted(random);
        SCOPED_TRACE(Describe(periods) + " years " + std::to_string(years));
        const std::optional<std::int32_t> expected = StepDayByDay(periods, years);
        ASSERT_EQ(core::DayReaching(periods, years), expected);
        ++(expected ? reached : never);
    }
    // Both outcomes were exercised.
    EXPECT_GT(reached, 200);
    EXPECT_GT(never, 200);
}

} // namespace

namespace {

TEST(ServiceReach, SickPayPercentChangesAtFiveAndEightYearsAndIsLimitedBelowSixMonths)
{
    const struct {
        core::Totals insurance;
        int percent;
        bool capped;
    } cases[] = {
        { { 0, 0, 0 }, 60, true },
        { { 0, 5, 29 }, 60, true },
        { { 0, 6, 0 }, 60, false },
        { { 1, 0, 0 }, 60, false },
        { { 4, 11, 29 }, 60, false },
        { { 5, 0, 0 }, 80, false },
        { { 7, 11, 29 }, 80, false },
        { { 8, 0, 0 }, 100, false },
        { { 40, 3, 2 }, 100, false },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.insurance.years * 1000 + c.insurance.months * 100 + c.insurance.days);
        EXPECT_EQ(core::SickPayPercent(c.insurance), c.percent);
        EXPECT_EQ(core::SickPayCapped(c.insurance), c.capped);
    }
}

} // namespace

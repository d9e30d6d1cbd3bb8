#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace core {

// Day numbers count days from 30.12.1899 (day 0); dates follow the proleptic
// Gregorian calendar in both directions.

struct Ymd {
    int year;
    int month; // 1..12
    int day; // 1..31
    friend bool operator==(const Ymd &, const Ymd &) = default;
};

// Day numbers of 01.01.0001 and 31.12.9999: the dates a user can enter.
inline constexpr std::int32_t FirstFourDigitDay = -693593;
inline constexpr std::int32_t LastFourDigitDay = 2958465;

bool IsLeapYear(int year);

// Valid for every 32-bit day number; far from today the year goes beyond
// four digits or below 1 (year 0 is 1 BC).
Ymd DecodeDay(std::int32_t day);

// A day within 01.01.0001..31.12.9999 in years that start on 1 March: the
// year and the day of that year, 0 for 1 March. Centuries of 36524.25 days
// and years of 365.25 days are split off by multiplications and shifts, so
// that no division waits for the one before it.
struct MarchDay {
    std::uint32_t year, dayOfYear;
};

inline MarchDay MarchDayOf(std::int32_t day)
{
    constexpr std::uint32_t daysFromMarchOfYearZero = 693899; // to day 0
    constexpr std::uint32_t daysPer400Years = 146097;
    const std::uint32_t quarters = 4 * (std::uint32_t(day) + daysFromMarchOfYearZero) + 3;
    const std::uint32_t century = quarters / daysPer400Years;
    const std::uint32_t dayOfCentury = quarters % daysPer400Years / 4;
    // 2939745 / 2^32 is 1 / 1461 (four years) closely enough for every day
    // of a century: the high half is the year, the low half its fraction.
    const std::uint64_t years = std::uint64_t { 2939745 } * (4 * dayOfCentury + 3);
    return { 100 * century + std::uint32_t(years >> 32), std::uint32_t(years) / 2939745 / 4 };
}

// The month 3..14 of a day of a year that starts on 1 March (January and
// February are months 13 and 14) and the day of that month, from 2141 /
// 2^16 standing for 5 / 153: five months in 153 days.
constexpr std::uint32_t MarchMonthOf(std::uint32_t dayOfYear)
{
    return (2141 * dayOfYear + 197913) >> 16;
}
constexpr std::uint32_t DayOfMarchMonth(std::uint32_t dayOfYear)
{
    return ((2141 * dayOfYear + 197913) & 0xFFFF) / 2141 + 1;
}

// 30·month + day for each day of a year from 1 March.
inline constexpr auto MarchMonthDayCounts = [] {
    std::array<std::uint16_t, 366> counts {};
    for (std::uint32_t d = 0; d < counts.size(); ++d)
        counts[d] = std::uint16_t(30 * MarchMonthOf(d) + DayOfMarchMonth(d));
    return counts;
}();

// DecodeDay for a day within 01.01.0001..31.12.9999, inline for callers
// that decode many.
inline Ymd DecodeFourDigitDay(std::int32_t day)
{
    const MarchDay d = MarchDayOf(day);
    const int month = int(MarchMonthOf(d.dayOfYear));
    const bool janOrFeb = month > 12;
    return { int(d.year) + (janOrFeb ? 1 : 0), janOrFeb ? month - 12 : month,
        int(DayOfMarchMonth(d.dayOfYear)) };
}

// 360·year + 30·month + day of a day within 01.01.0001..31.12.9999: a count
// in which every month has 30 days, so that the difference of two counts is
// the calendar difference of their dates at 30 days a month and 360 a year.
inline std::int32_t DayCount360(std::int32_t day)
{
    // The March-based year needs no correction: month 13 of a year is
    // January of the next, and 360·y + 30·13 = 360·(y + 1) + 30·1.
    const MarchDay d = MarchDayOf(day);
    return std::int32_t(360 * d.year + MarchMonthDayCounts[d.dayOfYear]);
}

// Empty when the year lies outside 1..9999 or the date does not exist.
std::optional<std::int32_t> EncodeDay(int year, int month, int day);

} // namespace core

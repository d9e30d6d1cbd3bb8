#pragma once

#include "core/serviceLength.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace core {

// The last day of a period that is still open: it runs on with the days.
inline constexpr std::int32_t OpenEnd = std::numeric_limits<std::int32_t>::max();

// The intervals as they count on refDay: a period still open, or one that
// ends later, is cut at refDay (a period that begins later covers no day).
std::vector<TRExp> OnDay(std::span<const TRExp> periods, std::int32_t refDay);

// The first day on which the service of the periods, counted on that day
// (SumTotals(OnDay(periods, day))), reaches `years` full years: a past day,
// a future day when an open or later ending period carries it there, or
// nothing when no day up to 31.12.9999 does. Periods end where they are
// recorded to end; open ones end at OpenEnd. Dates outside 01.01.0001..
// 31.12.9999 throw std::length_error as SumTotals does.
std::optional<std::int32_t> DayReaching(std::span<const TRExp> periods, std::int32_t years);

// The years of insurance service at which sick pay rises, and the share of
// average earnings it pays below, between and from them.
inline constexpr std::int32_t SickPayYears[] = { 5, 8 };
// 60 below 5 years of insurance service, 80 from 5 to below 8, 100 from 8.
int SickPayPercent(const Totals &insurance);
// Below this many months of insurance service the benefit is no higher than
// the minimum wage for a full calendar month.
inline constexpr std::int32_t SickPayFullMonths = 6;
// Whether the insurance service is that short.
bool SickPayCapped(const Totals &insurance);

} // namespace core

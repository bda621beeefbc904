#pragma once
// Time stamps as the settings store keeps them: year, month, day, hour (0-23), minute and second
// in decimal without leading zeros, joined by "_" (2024_3_7_9_5_1). New stamps are in UTC, so a
// change of time zone (travel, summer time) moves no wait; stamps written in local time by older
// builds read the same way, off by the zone's offset once.
//
// Stored stamps are outside input: a part out of its calendar range (month 13, hour 99, a year
// before 1970 or after 9999) makes the stamp unreadable rather than a moment no calendar has.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/clock.h"

namespace drelk::TimeStamp {

/// How far ahead of the clock a stored stamp may be and still count as itself (clocks of devices
/// that sync drift a little). A stamp further ahead means the clock was set back.
constexpr std::int64_t kFutureToleranceSeconds = 5 * 60;

/// The stamp of `t`.
std::string Format(const LocalTime& t);
/// The current UTC time (the injectable wall clock) as a stamp.
std::string Now();
/// The time a stamp names; none when it is not six numbers joined by "_" or a part is out of its
/// range.
std::optional<LocalTime> Parse(std::string_view stamp);
/// Seconds from `from` to `to`, counted on the calendar (a day is 86400 s).
std::int64_t SecondsBetween(const LocalTime& from, const LocalTime& to);

/// Seconds from the stamp stored under `key` to now, for waits such as the daily gift: none when
/// the key holds no readable stamp. A stamp further in the future than the tolerance (the clock
/// was set back after it was written) counts as now: it is stored again as now and 0 comes back,
/// so setting the clock back never locks a wait out and never ends one early; the wait runs again
/// from the real now.
std::optional<std::int64_t> SecondsSinceStored(std::string_view key);

}  // namespace drelk::TimeStamp

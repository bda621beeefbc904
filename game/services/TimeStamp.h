#pragma once
// Local time stamps as the settings store keeps them: year, month, day, hour (0-23), minute and
// second of local time in decimal without leading zeros, joined by "_" (2024_3_7_9_5_1).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/engine/clock.h"

namespace drelk::TimeStamp {

/// The stamp of `t`.
std::string Format(const LocalTime& t);
/// The current local time (the injectable wall clock) as a stamp.
std::string Now();
/// The time a stamp names; none when it is not six numbers joined by "_".
std::optional<LocalTime> Parse(std::string_view stamp);
/// Seconds from `from` to `to`, counted on the local calendar (a day is 86400 s).
std::int64_t SecondsBetween(const LocalTime& from, const LocalTime& to);

}  // namespace drelk::TimeStamp

#pragma once
/// The wall clock (combo windows, daily offers, time stamps). Injectable so tests can move it.
#include <cstdint>
#include <functional>

namespace drelk {

/// A moment of local time.
struct LocalTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

namespace Clock {
/// Milliseconds since the Unix epoch (UTC).
std::int64_t NowMs();
/// The current local time.
LocalTime Local();
/// Replaces the clock (tests); nullptr restores the system clock. The local-time source
/// turns a NowMs value into local time; nullptr keeps the system's time zone.
void SetSource(std::function<std::int64_t()> nowMs, std::function<LocalTime(std::int64_t)> toLocal = nullptr);
}  // namespace Clock

}  // namespace drelk

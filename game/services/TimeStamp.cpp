/*
 * Turns local calendar times into underscore-joined text and back, and measures the gap between
 * two of them. Format and Parse mirror each other's field order, while SecondsBetween reduces both
 * times to a second count through a day number.
 */
#include "game/services/TimeStamp.h"

#include <charconv>
#include <string>

namespace drelk::TimeStamp {

namespace {
// Days since 1970-01-01 of a proleptic Gregorian date (the civil-from-days inverse).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // The year is counted from March, so a leap day falls at its very end and needs no special
    // case.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Days since 1 March: 7 March 2024 gives 6, hence doe 8772 in era 5 and day 19789.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::int64_t SecondsOf(const LocalTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}
}  // namespace

std::string Format(const LocalTime& t) {
    return std::to_string(t.year) + "_" + std::to_string(t.month) + "_" + std::to_string(t.day) + "_" +
           std::to_string(t.hour) + "_" + std::to_string(t.minute) + "_" + std::to_string(t.second);
}

std::string Now() { return Format(Clock::Local()); }

std::optional<LocalTime> Parse(std::string_view stamp) {
    int parts[6] = {};
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t end = i < 5 ? stamp.find('_', at) : stamp.size();
        if (end == std::string_view::npos || end == at) return std::nullopt;
        const char* first = stamp.data() + at;
        const char* last = stamp.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, parts[i]);
        // Stopping early means a stray character, including the underscore before a seventh part,
        // since the last field runs to the end.
        if (ec != std::errc() || ptr != last) return std::nullopt;
        at = end + 1;
    }
    return LocalTime{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
}

std::int64_t SecondsBetween(const LocalTime& from, const LocalTime& to) { return SecondsOf(to) - SecondsOf(from); }

}  // namespace drelk::TimeStamp

/*
 * Writes the current UTC time as a settings stamp, reads stamps back and measures the seconds
 * since one was stored. Both ends of a measurement become a day count from 1970-01-01 times 86400
 * plus the seconds within the day, so month lengths and leap years are settled before the
 * subtraction. SecondsSinceStored can also write: it replaces a stamp too far ahead of the clock.
 */
#include "game/services/TimeStamp.h"

#include <charconv>
#include <string>

#include "platform/engine.h"

namespace drelk::TimeStamp {

namespace {

constexpr int kFirstYear = 1970;
constexpr int kLastYear = 9999;

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(std::int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the civil-from-days inverse).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years start in March here, so a leap day falls at the end of the year and shifts no later
    // month. 2024-03-07 gives era 5, yoe 24, doy 6 and doe 8772, and 730485 + 8772 - 719468 =
    // 19789.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The calendar date of a day count since 1970-01-01.
void CivilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // The corrections take out the leap days counted in doe; without them the year would come out
    // too high near its end. Day 19789 gives doe 8772, yoe 24, doy 6 and mp 0, which is 7 March
    // 2024.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

std::int64_t SecondsOf(const LocalTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 86400 + std::int64_t{t.hour} * 3600 + std::int64_t{t.minute} * 60 +
           t.second;
}

LocalTime UtcNow() {
    const std::int64_t ms = Clock::NowMs();
    // Rounds down, not toward zero, so moments before 1970 keep a non-negative time of day: -1 ms
    // becomes second -1, day -1 and 23:59:59.
    const std::int64_t seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    std::int64_t days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
    const std::int64_t inDay = seconds - days * 86400;
    std::int64_t y = 0;
    int m = 1, d = 1;
    CivilFromDays(days, y, m, d);
    return LocalTime{static_cast<int>(y), m, d, static_cast<int>(inDay / 3600), static_cast<int>(inDay / 60 % 60),
                     static_cast<int>(inDay % 60)};
}

bool InRange(const LocalTime& t) {
    if (t.year < kFirstYear || t.year > kLastYear || t.month < 1 || t.month > 12) return false;
    if (t.day < 1 || t.day > DaysInMonth(t.year, t.month)) return false;
    // 60: a leap second, as some clocks write it.
    return t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

}  // namespace

std::string Format(const LocalTime& t) {
    return std::to_string(t.year) + "_" + std::to_string(t.month) + "_" + std::to_string(t.day) + "_" +
           std::to_string(t.hour) + "_" + std::to_string(t.minute) + "_" + std::to_string(t.second);
}

std::string Now() { return Format(UtcNow()); }

std::optional<LocalTime> Parse(std::string_view stamp) {
    int parts[6] = {};
    std::size_t at = 0;
    for (int i = 0; i < 6; ++i) {
        const std::size_t end = i < 5 ? stamp.find('_', at) : stamp.size();
        // An empty part fails here; a seventh part fails below, since the sixth runs to the end of
        // the text and from_chars stops at the extra "_".
        if (end == std::string_view::npos || end == at) return std::nullopt;
        const char* first = stamp.data() + at;
        const char* last = stamp.data() + end;
        const auto [ptr, ec] = std::from_chars(first, last, parts[i]);
        if (ec != std::errc() || ptr != last) return std::nullopt;
        at = end + 1;
    }
    const LocalTime t{parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]};
    if (!InRange(t)) return std::nullopt;
    return t;
}

std::int64_t SecondsBetween(const LocalTime& from, const LocalTime& to) { return SecondsOf(to) - SecondsOf(from); }

std::optional<std::int64_t> SecondsSinceStored(std::string_view key) {
    const std::optional<LocalTime> stored = Parse(Settings().GetString(key));
    if (!stored) return std::nullopt;
    const std::int64_t since = SecondsBetween(*stored, UtcNow());
    if (since >= 0) return since;
    // A stamp 200 s ahead gives 0 and stays as it is; one 301 s ahead is rewritten as now.
    if (-since > kFutureToleranceSeconds) Settings().SetString(key, Now());
    return 0;
}

}  // namespace drelk::TimeStamp

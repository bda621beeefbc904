/*
 * Supplies wall-clock milliseconds and local calendar time, from the system or from functions
 * installed through SetSource. The two halves fall back separately, so a replaced now can still
 * use the system's time zone.
 */
#include "platform/engine/clock.h"

#include <chrono>
#include <ctime>

namespace drelk::Clock {
namespace {
struct Source {
    std::function<std::int64_t()> now;
    std::function<LocalTime(std::int64_t)> toLocal;
};
Source& Get() {
    static Source s;
    return s;
}
LocalTime SystemLocal(std::int64_t ms) {
    const std::time_t secs = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
#if defined(_WIN32)
    localtime_s(&tm, &secs);
#else
    localtime_r(&secs, &tm);
#endif
    // tm counts years from 1900 and months from 0: 124 and 0 become 2024 and 1.
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
}  // namespace

std::int64_t NowMs() {
    if (Get().now) return Get().now();
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

LocalTime Local() {
    const std::int64_t ms = NowMs();
    return Get().toLocal ? Get().toLocal(ms) : SystemLocal(ms);
}

void SetSource(std::function<std::int64_t()> nowMs, std::function<LocalTime(std::int64_t)> toLocal) {
    Get().now = std::move(nowMs);
    Get().toLocal = std::move(toLocal);
}

}  // namespace drelk::Clock

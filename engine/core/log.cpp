/*
 * Sends log lines to stderr, to an optional listener and into a bounded in-memory ring. The Debug
 * functions differ only in level and all go through Write, which works on one static RingState
 * that LogRing reads and configures.
 */
#include "platform/engine/log.h"

#include <cstdio>
#include <deque>

namespace drelk {
namespace {

// The ring lives for the whole process; the engine is single-threaded (design: everything on the
// main thread), so no lock is taken.
struct RingState {
    std::deque<LogLine> lines;
    std::size_t total = 0;
    bool echo = true;
    LogRing::Listener listener = nullptr;
    void* listenerUser = nullptr;
};

RingState& State() {
    static RingState state;
    return state;
}

void Write(LogLevel level, std::string_view text) {
    RingState& s = State();
    if (s.echo) {
        const char* prefix = level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "";
        // A string_view need not end in a null, so its length is passed as the precision.
        std::fprintf(stderr, "%s%.*s\n", prefix, static_cast<int>(text.size()), text.data());
    }
    LogLine line{level, std::string(text)};
    // A Lines call made inside the listener doesn't include this line yet.
    if (s.listener) s.listener(line, s.listenerUser);
    if (s.lines.size() == LogRing::kCapacity) s.lines.pop_front();
    s.lines.push_back(std::move(line));
    ++s.total;
}

}  // namespace

namespace Debug {
void Log(std::string_view text) { Write(LogLevel::Info, text); }
void LogWarning(std::string_view text) { Write(LogLevel::Warning, text); }
void LogError(std::string_view text) { Write(LogLevel::Error, text); }
}  // namespace Debug

std::vector<LogLine> LogRing::Lines() {
    const RingState& s = State();
    return {s.lines.begin(), s.lines.end()};
}
std::size_t LogRing::TotalWritten() { return State().total; }
// Leaves total alone, so TotalWritten still counts lines that were cleared or pushed out of the
// ring.
void LogRing::Clear() { State().lines.clear(); }
void LogRing::SetEchoToStderr(bool on) { State().echo = on; }
void LogRing::SetListener(Listener listener, void* user) {
    State().listener = listener;
    State().listenerUser = user;
}

}  // namespace drelk

#pragma once
/// Debug log: plain lines to stderr and to an in-memory ring that tests and the trace read.
/// Quoted log texts of the game are exact: the text passed here is the line, nothing is added.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace drelk {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level = LogLevel::Info;
    std::string text;
};

namespace Debug {
/// Writes `text` as one line (info). Safe to call before the engine starts.
void Log(std::string_view text);
/// Same, marked as a warning (stderr gets a "warning: " prefix; the ring keeps the bare text).
void LogWarning(std::string_view text);
/// Same, marked as an error (stderr gets an "error: " prefix; the ring keeps the bare text).
void LogError(std::string_view text);
}  // namespace Debug

/// The ring of the most recent lines (oldest first). Engine-side sinks (the trace) subscribe to it.
class LogRing {
public:
    static constexpr std::size_t kCapacity = 1024;
    /// Lines still in the ring, oldest first.
    static std::vector<LogLine> Lines();
    /// Number of lines ever written (keeps counting past the capacity).
    static std::size_t TotalWritten();
    /// Empties the ring (tests).
    static void Clear();
    /// Turns the stderr copy on or off (tests keep it quiet). On by default.
    static void SetEchoToStderr(bool on);
    /// One listener that sees every line as it is written (the trace sink); nullptr removes it.
    using Listener = void (*)(const LogLine& line, void* user);
    static void SetListener(Listener listener, void* user);
};

}  // namespace drelk

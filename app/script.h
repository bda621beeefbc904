#pragma once
// The input script of --script: JSON lines, one input event each, `t` in seconds from the
// start of the run (unscaled, so a paused game still receives its script):
//   {"t":0.5,"pointer":"down","x":540,"y":400}   (also "move", "up"; screen pixels, origin bottom-left)
//   {"t":2,"key":"back"}                          (also "c")
//   {"t":3,"click":"<object name>"}               (press and release on that UI object's centre)
//   {"t":9,"quit":true}
// Blank lines and lines starting with '#' are skipped.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/input_state.h"

namespace drelk {

struct ScriptEvent {
    enum class Kind { PointerDown, PointerMove, PointerUp, KeyBack, KeyC, Click, Quit };
    double t = 0;
    Kind kind = Kind::Quit;
    float x = 0, y = 0;
    std::string target;  // Click
    int line = 0;        // in the script file, for messages
};

/// Reads a script; events come back sorted by time (stable for equal times). On a bad line,
/// returns false with a message naming the file, the line and the problem.
[[nodiscard]] bool ParseScript(const std::string& name, const std::string& text, std::vector<ScriptEvent>& out,
                               std::string& error);
/// The largest script file read (a script of a long soak run is well under 1 MB).
constexpr std::size_t kMaxScriptBytes = 8u << 20;
/// Reads and parses the script file at `path`: only a regular file (or a link to one) of at most
/// kMaxScriptBytes; a folder, FIFO or device is refused with a message naming the path.
[[nodiscard]] bool LoadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error);

/// Feeds script events into the input of the frame whose end time reaches them.
class ScriptPlayer {
public:
    /// Where a click lands: the centre of the first active UI object of that name. The UI
    /// toolkit provides the answer; without one, a click logs an error and does nothing.
    using ClickTarget = std::function<bool(const std::string& name, Vector2& screenPoint)>;

    explicit ScriptPlayer(std::vector<ScriptEvent> events, ClickTarget clickTarget = nullptr)
        : events_(std::move(events)), clickTarget_(std::move(clickTarget)) {}

    /// Applies to `in` every event due by `until` (seconds since start): a frame covering
    /// (t0, t1] gets the events with t <= t1. Returns false once a quit is due. A click is a
    /// press in this frame and a release in the next.
    bool Apply(double until, InputState& in);

private:
    void Click(const ScriptEvent& e, InputState& in);
    std::vector<ScriptEvent> events_;
    ClickTarget clickTarget_;
    std::size_t next_ = 0;
    bool pendingRelease_ = false;
};

}  // namespace drelk

#pragma once
// The input script of --script: JSON lines, one input event each, `t` in seconds from the
// start of the run (unscaled, so a paused game still receives its script):
//   {"t":0.5,"pointer":"down","x":540,"y":400}   (also "move", "up"; screen pixels, origin bottom-left)
//   {"t":2,"key":"back"}                          (also "c")
//   {"t":3,"click":"<object name>"}               (press and release on that UI object's centre)
//   {"t":9,"quit":true}
// Blank lines and lines starting with '#' are skipped.
#include <string>
#include <vector>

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
[[nodiscard]] bool LoadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error);

}  // namespace drelk

/*
 * Reads a script of timed input events and plays it back frame by frame. ParseScript checks each
 * line and sorts the events by time; ScriptPlayer then walks that list with one index that only
 * moves forward, so Apply must be called with rising times. A click becomes a press at the point
 * the target lookup returns, and a flag carries its release over to the next call.
 */
#include "app/script.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/file_read.h"
#include "platform/engine/log.h"

namespace drelk {

// On a bad line out still holds the events read before it, unsorted; the list is complete only
// when the result is true.
bool ParseScript(const std::string& name, const std::string& text, std::vector<ScriptEvent>& out, std::string& error) {
    using json = nlohmann::json;
    out.clear();
    std::istringstream in(text);
    std::string lineText;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = name + ":" + std::to_string(lineNo) + ": " + why;
        return false;
    };
    while (std::getline(in, lineText)) {
        ++lineNo;
        const auto first = lineText.find_first_not_of(" \t\r");
        if (first == std::string::npos || lineText[first] == '#') continue;
        // The false turns exceptions off: bad JSON comes back as a discarded value, tested next.
        const json j = json::parse(lineText, nullptr, false);
        if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
        if (!j.contains("t") || !j["t"].is_number() || !std::isfinite(j["t"].get<double>()) || j["t"].get<double>() < 0)
            return fail("needs \"t\", a time in seconds of 0 or more");
        ScriptEvent e;
        e.t = j["t"].get<double>();
        e.line = lineNo;
        int kinds = 0;
        if (j.contains("pointer")) {
            ++kinds;
            const json& p = j["pointer"];
            const std::string what = p.is_string() ? p.get<std::string>() : "";
            if (what == "down")
                e.kind = ScriptEvent::Kind::PointerDown;
            else if (what == "move")
                e.kind = ScriptEvent::Kind::PointerMove;
            else if (what == "up")
                e.kind = ScriptEvent::Kind::PointerUp;
            else
                return fail("\"pointer\" is \"down\", \"move\" or \"up\"");
            if (!j.contains("x") || !j.contains("y") || !j["x"].is_number() || !j["y"].is_number())
                return fail("a pointer event needs numbers \"x\" and \"y\" (screen pixels)");
            e.x = j["x"].get<float>();
            e.y = j["y"].get<float>();
            // Tested after the narrowing: 1e39 is finite as a double but too large for a float.
            if (!std::isfinite(e.x) || !std::isfinite(e.y)) return fail("\"x\" and \"y\" must be finite");
        }
        if (j.contains("key")) {
            ++kinds;
            const json& k = j["key"];
            const std::string what = k.is_string() ? k.get<std::string>() : "";
            if (what == "back")
                e.kind = ScriptEvent::Kind::KeyBack;
            else if (what == "c")
                e.kind = ScriptEvent::Kind::KeyC;
            else
                return fail("\"key\" is \"back\" or \"c\"");
        }
        if (j.contains("click")) {
            ++kinds;
            if (!j["click"].is_string() || j["click"].get<std::string>().empty())
                return fail("\"click\" needs the name of a UI object");
            e.kind = ScriptEvent::Kind::Click;
            e.target = j["click"].get<std::string>();
        }
        if (j.contains("quit")) {
            ++kinds;
            if (!j["quit"].is_boolean() || !j["quit"].get<bool>()) return fail("\"quit\" takes true");
            e.kind = ScriptEvent::Kind::Quit;
        }
        // A line with no kind counts 0, one with both key and click counts 2. The 0 case matters
        // because a fresh ScriptEvent is a Quit and would end the run.
        if (kinds != 1) return fail("one of \"pointer\", \"key\", \"click\" or \"quit\" per line");
        out.push_back(std::move(e));
    }
    // Apply stops at the first event not yet due, so the order must be by time. The stable sort
    // keeps a down before its up when both have the same t.
    std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) { return a.t < b.t; });
    return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error) {
    // A folder, a FIFO or /dev/zero is not a script: refused before it is read.
    std::string text, problem;
    if (ReadRegularFile(path, kMaxScriptBytes, text, problem) != FileReadResult::Ok) {
        error = path + ": " + (problem == "does not exist" ? "cannot be opened: " + problem : problem);
        return false;
    }
    return ParseScript(path, text, out, error);
}

// Feeds script events into the input of the frame whose end time reaches them.
bool ScriptPlayer::Apply(double until, InputState& in) {
    // Runs before this frame's events, so a click due now can set pointerHeld and pendingRelease_
    // again without being undone.
    if (pendingRelease_) {  // the second half of a click
        in.pointerUp = true;
        in.pointerHeld = false;
        pendingRelease_ = false;
    }
    // The slack absorbs rounding: ten steps of 0.1 add up to just under 1, and an event at t 1
    // must still fall in that frame.
    while (next_ < events_.size() && events_[next_].t <= until + 1e-9) {
        const ScriptEvent& e = events_[next_++];
        switch (e.kind) {
            case ScriptEvent::Kind::PointerDown:
                in.pointerDown = in.pointerHeld = true;
                in.pointer = {e.x, e.y};
                break;
            case ScriptEvent::Kind::PointerMove:
                in.pointer = {e.x, e.y};
                break;
            case ScriptEvent::Kind::PointerUp:
                // A down and an up due in one frame leave pointerDown and pointerUp both set and
                // pointerHeld false.
                in.pointerUp = true;
                in.pointerHeld = false;
                in.pointer = {e.x, e.y};
                break;
            case ScriptEvent::Kind::KeyBack:
                in.backDown = true;
                break;
            case ScriptEvent::Kind::KeyC:
                in.cDown = true;
                break;
            case ScriptEvent::Kind::Click:
                Click(e, in);
                break;
            case ScriptEvent::Kind::Quit:
                // next_ is already past the quit; later events due in this frame are not applied.
                return false;
        }
    }
    return true;
}

void ScriptPlayer::Click(const ScriptEvent& e, InputState& in) {
    Vector2 at;
    // An unset function is tested first, as calling it would throw. A failed lookup sets nothing
    // in the input, and the script goes on with its next event.
    if (!clickTarget_ || !clickTarget_(e.target, at)) {
        Debug::LogError("script line " + std::to_string(e.line) + ": click: no active UI object named '" + e.target +
                        "'");
        return;
    }
    in.pointerDown = in.pointerHeld = true;
    in.pointer = at;
    pendingRelease_ = true;
}

}  // namespace drelk

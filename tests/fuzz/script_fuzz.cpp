// Fuzzes the --script reader and player. Any text either reads as events or is refused with a
// message "<file>:<line>: why"; what it reads is sorted by time (equal times in file order), with
// finite times of 0 or more and finite pointer positions; playing it through ends exactly when it
// holds a quit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/script.h"
#include "engine/core/input_state.h"
#include "platform/engine/log.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "script reader broke its promise: %s (%s)\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    drelk::LogRing::SetEchoToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using drelk::ScriptEvent;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<ScriptEvent> events;
    std::string error;
    if (!drelk::ParseScript("fuzz.jsonl", text, events, error)) {
        if (error.rfind("fuzz.jsonl:", 0) != 0) Broken("a refusal does not name the file", error);
        if (error.find('\n') != std::string::npos) Broken("a refusal spans lines", error);
        return 0;
    }

    bool hasQuit = false;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ScriptEvent& e = events[i];
        if (!std::isfinite(e.t) || e.t < 0) Broken("an event time is not a finite time of 0 or more", std::to_string(e.t));
        if (!std::isfinite(e.x) || !std::isfinite(e.y)) Broken("a pointer position is not finite", "");
        if (e.kind == ScriptEvent::Kind::Click && e.target.empty()) Broken("a click has no target", "");
        if (i > 0) {
            const ScriptEvent& before = events[i - 1];
            if (before.t > e.t) Broken("events are not sorted by time", std::to_string(e.line));
            if (before.t == e.t && before.line >= e.line) Broken("equal times lost their file order", std::to_string(e.line));
        }
        hasQuit = hasQuit || e.kind == ScriptEvent::Kind::Quit;
    }

    // Every other name is on screen, so clicks take both paths.
    drelk::ScriptPlayer player(events, [](const std::string& name, drelk::Vector2& at) {
        if (name.size() % 2 != 0) return false;
        at = {1, 2};
        return true;
    });
    drelk::InputState in;
    bool running = true;
    for (const ScriptEvent& e : events) {
        running = player.Apply(e.t, in);
        in.EndFrame();
        if (!running) break;
    }
    if (running) running = player.Apply(INFINITY, in) && player.Apply(INFINITY, in);
    if (running == hasQuit) Broken(hasQuit ? "a quit did not end the run" : "the run ended without a quit", "");
    return 0;
}

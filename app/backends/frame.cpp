// The frame step every backend shares.
#include "app/backends/backend.h"
#include "app/script.h"
#include "app/session.h"
#include "platform/application.h"

namespace drelk {

bool StepFrame(Session& session, ScriptPlayer& script, double elapsed, float frameSeconds) {
    const bool go = script.Apply(elapsed, session.input());
    session.ApplyInputSource(elapsed);
    session.Frame(frameSeconds);
    // The game may ask to quit (the exit prompt's "YES").
    return go && !Application::isQuitRequested();
}

}  // namespace drelk

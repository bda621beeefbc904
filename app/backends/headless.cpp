// The headless backend: fixed frames of 1/fps, as fast as the CPU allows; an off-screen
// picture of the last frame for --screenshot.
#include <cmath>

#include "app/backends/backend.h"
#include "app/backends/graphics.h"
#include "app/script.h"
#include "app/session.h"
#include "platform/engine/log.h"

namespace drelk {

long RunHeadless(Session& session, ScriptPlayer& script, const RunPlan& plan, HeadlessPicture* picture) {
    const double dt = 1.0 / plan.fps;
    long limit = -1;
    if (plan.frames) limit = *plan.frames;
    else if (plan.seconds) limit = static_cast<long>(std::ceil(*plan.seconds * plan.fps - 1e-9));

    long frames = 0;
    bool go = true;
    while (go && (limit < 0 || frames < limit)) {
        go = StepFrame(session, script, static_cast<double>(frames + 1) * dt, static_cast<float>(dt));
        ++frames;
    }
    if (picture) {
        // Only the last frame is drawn: nothing the simulation does depends on drawing.
        std::string error;
        const bool written = picture->RenderAndWrite(plan.screenshot, error);
        if (!written) Debug::LogError("--screenshot: " + error);
        if (plan.screenshotWritten) *plan.screenshotWritten = written;
    }
    return frames;
}

}  // namespace drelk

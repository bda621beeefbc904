#pragma once
// This frame's input as the backends (or a script) set it before the frame runs.
#include "platform/math.h"

namespace drelk {

struct InputState {
    bool pointerDown = false;  // went down this frame
    bool pointerHeld = false;
    bool pointerUp = false;    // went up this frame
    Vector2 pointer{};
    bool backDown = false;
    bool cDown = false;
    int screenWidth = 1080;
    int screenHeight = 1920;

    /// Clears the edge flags (down / up / keys) for the next frame.
    void EndFrame() {
        pointerDown = pointerUp = backDown = cDown = false;
    }
};

}  // namespace drelk

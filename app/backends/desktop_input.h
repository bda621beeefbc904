#pragma once
// The desktop window's events as the game's input: the left mouse button or one finger is the
// pointer (see PointerTracker), Esc (and the system back key) is the back key, C is the C key.
#include <SDL.h>

#include "app/backends/pointer.h"
#include "app/backends/viewport.h"
#include "engine/core/input_state.h"

namespace drelk {

/// The window's shape, refreshed by the backend whenever it changes.
struct WindowGeometry {
    int windowWidth = 1, windowHeight = 1;      // window units (mouse coordinates)
    int drawableWidth = 1, drawableHeight = 1;  // pixels
    Viewport viewport{0, 0, 1, 1};              // the picture, in drawable pixels
};

class DesktopInput {
public:
    /// Applies `e` to `in`. Returns true when `e` was an input event it used.
    bool Handle(const SDL_Event& e, const WindowGeometry& window, InputState& in);
    /// The window lost focus: a held pointer is released (its release will never arrive).
    void Release(InputState& in) { pointer_.Release(in); }

private:
    PointerTracker pointer_;
};

}  // namespace drelk

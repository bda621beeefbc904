/*
 * Translates SDL window events into the frame's InputState. Mouse and finger positions are
 * converted to picture coordinates through the window geometry and handed to the shared
 * PointerTracker, which decides whether they count, while key presses set their flags directly. A
 * true result means the event was consumed here, even if the tracker then ignored it.
 */
#include "app/backends/desktop_input.h"

namespace drelk {

namespace {
ScreenPoint At(float wx, float wy, const WindowGeometry& w) {
    return WindowToScreen(wx, wy, w.windowWidth, w.windowHeight, w.drawableWidth, w.drawableHeight, w.viewport);
}
// Finger positions come normalised to the window (0..1).
ScreenPoint FingerAt(const SDL_TouchFingerEvent& f, const WindowGeometry& w) {
    // Scaled to window units first, so fingers and the mouse share one conversion: x 0.5 in a
    // 400-unit window becomes 200.
    return At(f.x * static_cast<float>(w.windowWidth), f.y * static_cast<float>(w.windowHeight), w);
}
// One id per finger across touch devices.
std::int64_t FingerId(const SDL_TouchFingerEvent& f) {
    // The large factor keeps equal finger numbers on different devices apart: finger 2 gives
    // 2000007 on device 1 and 2000011 on device 5.
    return static_cast<std::int64_t>(f.fingerId) * 1000003 + static_cast<std::int64_t>(f.touchId);
}
}  // namespace

bool DesktopInput::Handle(const SDL_Event& e, const WindowGeometry& window, InputState& in) {
    using Device = PointerTracker::Device;
    switch (e.type) {
        // Touches may also arrive as mouse events; the finger events carry them.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            pointer_.Down(Device::Mouse, 0, At(e.button.x, e.button.y, window), in);
            return true;
        case SDL_MOUSEMOTION:
            // No button test here, because an idle mouse moves the pointer too.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            pointer_.Move(Device::Mouse, 0, At(e.motion.x, e.motion.y, window), in);
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
            pointer_.Up(Device::Mouse, 0, At(e.button.x, e.button.y, window), in);
            return true;
        case SDL_FINGERDOWN:
            pointer_.Down(Device::Finger, FingerId(e.tfinger), FingerAt(e.tfinger, window), in);
            return true;
        case SDL_FINGERMOTION:
            pointer_.Move(Device::Finger, FingerId(e.tfinger), FingerAt(e.tfinger, window), in);
            return true;
        case SDL_FINGERUP:
            pointer_.Up(Device::Finger, FingerId(e.tfinger), FingerAt(e.tfinger, window), in);
            return true;
        case SDL_KEYDOWN:
            // Repeats of a held key, whichever it is, count as consumed, so the flags below mark
            // only the initial press.
            if (e.key.repeat) return true;
            // Escape is matched by scancode, the physical key, while C is matched by keycode and
            // so follows the keyboard layout.
            if (e.key.keysym.scancode == SDL_SCANCODE_ESCAPE || e.key.keysym.scancode == SDL_SCANCODE_AC_BACK)
                in.backDown = true;
            else if (e.key.keysym.sym == SDLK_c)
                in.cDown = true;
            else
                return false;
            return true;
        default:
            return false;
    }
}

}  // namespace drelk

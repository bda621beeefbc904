#pragma once
/// Input for this frame: the primary pointer (touch or mouse: one finger only) and keys.
/// Pointer positions are screen pixels, origin bottom-left, y up.
#include "platform/math.h"

namespace drelk {

enum class KeyCode { Escape, C };

namespace Input {
/// The pointer went down this frame (button 0 only: one finger).
bool GetMouseButtonDown(int button);
/// The pointer is down.
bool GetMouseButton(int button);
/// The pointer went up this frame.
bool GetMouseButtonUp(int button);
/// The pointer's position (z = 0).
Vector3 mousePosition();
/// The key went down this frame. Escape is the back key.
bool GetKeyDown(KeyCode key);
/// Screen size in pixels.
int screenWidth();
int screenHeight();

/// Whether more than one finger may be tracked. The engine only ever follows the primary
/// pointer, so this is a switch the game sets (off) to state that it steers with one finger;
/// it changes nothing about which pointer is reported.
inline bool& multiTouchEnabledFlag() {
    static bool enabled = true;
    return enabled;
}
inline bool multiTouchEnabled() { return multiTouchEnabledFlag(); }
inline void SetMultiTouchEnabled(bool on) { multiTouchEnabledFlag() = on; }
}  // namespace Input

}  // namespace drelk

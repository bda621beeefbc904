#pragma once
// The one pointer of the game, fed by a mouse or by fingers (desktop and web backends).
#include <cstdint>

#include "app/backends/viewport.h"
#include "engine/core/input_state.h"

namespace drelk {

/// Turns presses, moves and releases of any device into this frame's InputState. One pointer
/// only: while the mouse or a finger holds it, other fingers and the other device are ignored;
/// a press outside the picture (in the bars) is ignored, but a held pointer keeps following
/// outside it. A press and a release within one frame give both edges with the pointer not
/// held. An idle mouse still moves the pointer's position (hover).
class PointerTracker {
public:
    enum class Device { Mouse, Finger };

    /// `id` tells fingers apart (any value for the mouse).
    void Down(Device device, std::int64_t id, const ScreenPoint& p, InputState& in);
    void Move(Device device, std::int64_t id, const ScreenPoint& p, InputState& in);
    void Up(Device device, std::int64_t id, const ScreenPoint& p, InputState& in);
    /// The window lost focus or the touch was cancelled: a held pointer is released where it is.
    void Release(InputState& in);
    bool held() const { return holder_ != Holder::None; }

private:
    enum class Holder { None, Mouse, Finger };
    bool Owns(Device device, std::int64_t id) const;
    Holder holder_ = Holder::None;
    std::int64_t finger_ = 0;
};

}  // namespace drelk

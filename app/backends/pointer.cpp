/*
 * Keeps one holder for the pointer and turns device events into edges and a held flag in
 * InputState. Down claims a free pointer, Move follows it, and Up or Release frees it again;
 * events from a non-holder change nothing, apart from a mouse hovering while nobody holds.
 */
#include "app/backends/pointer.h"

namespace drelk {

bool PointerTracker::Owns(Device device, std::int64_t id) const {
    if (device == Device::Mouse) return holder_ == Holder::Mouse;
    // Fingers must also match by id, since several can touch at once.
    return holder_ == Holder::Finger && finger_ == id;
}

void PointerTracker::Down(Device device, std::int64_t id, const ScreenPoint& p, InputState& in) {
    if (holder_ != Holder::None || !p.inside) return;
    holder_ = device == Device::Mouse ? Holder::Mouse : Holder::Finger;
    finger_ = id;
    in.pointer = {p.x, p.y};
    in.pointerDown = in.pointerHeld = true;
}

void PointerTracker::Move(Device device, std::int64_t id, const ScreenPoint& p, InputState& in) {
    const bool hover = device == Device::Mouse && holder_ == Holder::None;
    if (hover || Owns(device, id)) in.pointer = {p.x, p.y};
}

void PointerTracker::Up(Device device, std::int64_t id, const ScreenPoint& p, InputState& in) {
    if (!Owns(device, id)) return;
    holder_ = Holder::None;
    in.pointer = {p.x, p.y};
    in.pointerUp = true;
    in.pointerHeld = false;
}

void PointerTracker::Release(InputState& in) {
    if (holder_ == Holder::None) return;
    holder_ = Holder::None;
    in.pointerUp = true;
    in.pointerHeld = false;
}

}  // namespace drelk

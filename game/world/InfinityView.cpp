#include "game/world/InfinityView.h"

#include "platform/engine/time.h"

namespace drelk {
namespace {
constexpr float kSettle = 0.2f;  // seconds a tile must stay put before its move is announced

// Positions are only ever written by the floor's layout; a tolerance keeps a tile under a
// moving parent from reading as moved through float noise in the world-space round trip.
bool Same(Vector3 a, Vector3 b) { return Vector3::Near(a, b, 1e-4f); }
}  // namespace

void InfinityView::Check() {
    dt = 0;
    check = false;
}

void InfinityView::Update() {
    const Vector3 pos = transform()->position();
    const bool neverPlaced = firstTime && lastPosition == Vector3::zero();
    const bool moved = neverPlaced || !Same(pos, lastPosition);
    if (!check) {
        if (!moved) return;
        check = true;
        dt = 0;
    }
    if (dt < 1) {
        dt += Time::deltaTime() / kSettle;
        return;
    }
    // Moved away and back again within the count: nothing to announce, stay armed.
    if (!neverPlaced && Same(pos, lastPosition)) return;

    lastVect = lastPosition;
    currentVect = lastPosition = pos;
    check = false;
    firstTime = false;
    dt = 0;
    OnChange.Invoke(this);
}

}  // namespace drelk

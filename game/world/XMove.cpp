#include "game/world/XMove.h"

#include "platform/engine/random.h"
#include "platform/engine/time.h"

namespace drelk {

void XMove::Start() {
    // Only a draw of 0 starts toward -x.
    if (randomDirection) moveDirection = Random::Range(0, 5) != 0 ? 1 : -1;
}

void XMove::Update() {
    Transform* t = transform();
    Vector3 p = t->localPosition();
    p.x += static_cast<float>(moveDirection) * Time::deltaTime() / moveDuration;
    t->SetLocalPosition(p);
    // The position is not clamped: an overshoot stays for this frame and the new direction applies
    // from the next.
    if (p.x >= maxX) moveDirection = -1;
    if (p.x <= minX) moveDirection = 1;
}

}  // namespace drelk

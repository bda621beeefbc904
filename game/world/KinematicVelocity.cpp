#include "game/world/KinematicVelocity.h"

#include "platform/engine/time.h"

namespace drelk {

void KinematicVelocity::Start() { oldpos = transform()->position(); }

void KinematicVelocity::Update() {
    newpos = transform()->position();
    const float dt = Time::deltaTime();
    // Only the direction is kept; a frame without time has no movement to speak of.
    velocity = dt > 0 ? ((newpos - oldpos) / dt).normalized() : Vector3::zero();
    oldpos = newpos;
}

}  // namespace drelk

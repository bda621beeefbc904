/*
 * Turns a held object into one driven by physics. Throw frees it from its parent, hands its body
 * to the simulation and arms `inFlight`; the next collision disarms that flag and invokes
 * onLanded, so later bounces do nothing.
 */
#include "game/enemies/RbThrowable.h"

#include "game/enemies/EnemyLinks.h"
#include "game/foundation/Constants.h"
#include "platform/engine/random.h"

namespace drelk {

void RbThrowable::Describe(TypeBuilder<RbThrowable>& t) {
    t.Field("moveAwayMaxSpeed", &RbThrowable::moveAwayMaxSpeed)
        .Field("moveAwayMinSpeed", &RbThrowable::moveAwayMinSpeed)
        .Field("moveUpMaxSpeed", &RbThrowable::moveUpMaxSpeed)
        .Field("moveUpMinSpeed", &RbThrowable::moveUpMinSpeed)
        .Field("rotateMaxSpeed", &RbThrowable::rotateMaxSpeed)
        .Field("rotateMinSpeed", &RbThrowable::rotateMinSpeed)
        .Field("onLanded", &RbThrowable::onLanded)
        .Op("Throw", &RbThrowable::Throw);
}

void RbThrowable::Start() { rb = GetComponent<Rigidbody>(); }

void RbThrowable::Throw() {
    if (!rb) rb = GetComponent<Rigidbody>();  // thrown before its first frame
    transform()->SetParent(nullptr, true);
    // Without a body the object is still detached, but this throw does not arm it, so it cannot
    // raise onLanded.
    if (!rb) return;
    rb->SetKinematic(false);
    inFlight = true;
    const Vector3 direction = (transform()->position() - EnemyLinks::PlayerPosition()).normalized();
    const float away = Random::Range(moveAwayMaxSpeed, moveAwayMinSpeed);
    const float up = Random::Range(moveUpMaxSpeed, moveUpMinSpeed);
    const float spin = Random::Range(rotateMaxSpeed, rotateMinSpeed);
    rb->maxAngularVelocity = 10000;
    rb->AddForce(direction * away, ForceMode::Impulse);
    rb->AddForce(Vect::up * up, ForceMode::Impulse);
    const float sx = EnemyLinks::RandomSign();
    const float sz = EnemyLinks::RandomSign();
    // With y at 0 the spin axis lies flat, so the throw tumbles the object instead of spinning it
    // like a top.
    rb->AddTorque({sx * spin, 0, sz * spin}, ForceMode::Force);
}

void RbThrowable::OnCollisionEnter(const Collision&) {
    if (!inFlight) return;
    // Cleared before the handlers run, so a contact they cause cannot raise the event again.
    inFlight = false;
    onLanded.Invoke();
}

}  // namespace drelk

// Member functions of the physics components (platform/physics.h): they join and leave the
// world's PhysicsWorld and read or queue work on their records there.
#include "engine/physics/bullet_convert.h"
#include "engine/physics/physics_world.h"

namespace drelk {

using namespace physics_detail;

// --- Collider ---------------------------------------------------------------------------------

void Collider::OnEnable() {
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->Join(*this);
}
void Collider::OnDisable() {
    // Of finds the world this collider joined, which need not be the current one. A collider that
    // never joined gets null and nothing happens.
    if (PhysicsWorld* const physics = PhysicsWorld::Of(*this)) physics->Leave(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    if (physics) return physics->AttachedBody(*this);
    // Before joining there is no record to ask, so the nearest body is searched for up the
    // hierarchy instead.
    return gameObject() ? gameObject()->GetComponentInParent<Rigidbody>() : nullptr;
}

Bounds Collider::bounds() const {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    if (physics) return physics->BoundsOf(*this);
    // Without a record there is no shape to measure: the answer is a box of no size at the
    // object's position.
    return {transform()->position(), {}};
}

// --- Rigidbody --------------------------------------------------------------------------------

void Rigidbody::OnEnable() {
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->Join(*this);
}
void Rigidbody::OnDisable() {
    if (PhysicsWorld* const physics = PhysicsWorld::Of(*this)) physics->Leave(*this);
}

void Rigidbody::SetKinematic(bool on) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    // The field is written even without a record, because Join reads it later. With a record,
    // Refresh passes the change to Bullet at once rather than at the next sync.
    isKinematic = on;
    if (physics) physics->Refresh(*this);
}
void Rigidbody::SetUseGravity(bool on) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    useGravity = on;
    if (physics) physics->Refresh(*this);
}
void Rigidbody::SetMass(float kg) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    mass = kg;
    if (physics) physics->Refresh(*this);
}

Vector3 Rigidbody::velocity() const {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    // Forces queued by AddForce are not in this value yet; ApplyForces adds them at the next step.
    return physics ? FromBt(physics->body(*this).body->getLinearVelocity()) : Vector3{};
}

void Rigidbody::SetVelocity(Vector3 v) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    // A kinematic body gets its velocity from its moves, so a velocity set here is ignored.
    if (!physics || isKinematic) return;
    btRigidBody& body = *physics->body(*this).body;
    body.setLinearVelocity(ToBt(v));
    // Bullet does not move a sleeping body even if its velocity is set, so it has to be woken.
    body.activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    return physics ? FromBt(physics->body(*this).body->getAngularVelocity()) : Vector3{};
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    if (!physics || isKinematic) return;
    btRigidBody& body = *physics->body(*this).body;
    // Clamped here as well as in the step, so reading the value back never shows more than the
    // limit. A negative limit counts as 0.
    body.setAngularVelocity(ToBt(Vector3::ClampMagnitude(w, std::max(maxAngularVelocity, 0.0f))));
    body.activate(true);
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    if (!physics || isKinematic) return;
    BodyRecord& b = physics->body(*this);
    // Calls add up per mode until ApplyForces turns the sums into one velocity change. With mass 2
    // and a 0.02 s step, 100 gives 1 m/s as Force, 2 as Acceleration, 50 as Impulse and 100 as
    // VelocityChange.
    switch (mode) {
        case ForceMode::Force:
            b.force += force;
            break;
        case ForceMode::Acceleration:
            b.acceleration += force;
            break;
        case ForceMode::Impulse:
            b.impulse += force;
            break;
        case ForceMode::VelocityChange:
            b.velocityChange += force;
            break;
    }
    b.hasForces = true;
}

// The force is turned by the rotation at the time of the call; a turn made before the step does
// not turn it again.
void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(rotation() * force, mode); }

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    if (!physics || isKinematic) return;
    BodyRecord& b = physics->body(*this);
    // Force and Impulse sums go through the inverse inertia tensor in ApplyForces; the other two
    // change the spin directly.
    switch (mode) {
        case ForceMode::Force:
            b.torque += torque;
            break;
        case ForceMode::Acceleration:
            b.angularAcceleration += torque;
            break;
        case ForceMode::Impulse:
            b.angularImpulse += torque;
            break;
        case ForceMode::VelocityChange:
            b.angularVelocityChange += torque;
            break;
    }
    b.hasForces = true;
}

void Rigidbody::AddRelativeTorque(Vector3 torque, ForceMode mode) { AddTorque(rotation() * torque, mode); }

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
    AddForce(force, mode);
    // The lever arm runs from the body's origin, which is Bullet's centre of mass. A force
    // (0,0,10) applied 2 to the right gives the torque (0,-20,0).
    AddTorque(Vector3::Cross(worldPoint - position(), force), mode);
}

void Rigidbody::AddExplosionForce(float force, Vector3 center, float radius, float upwardsModifier, ForceMode mode) {
    const Vector3 at = position();
    const float distance = Vector3::Distance(at, center);
    if (radius > 0 && distance > radius) return;
    // Linear falloff: force 100 at distance 2 with radius 8 pushes with 75. A radius of 0 or less
    // means no limit and no falloff.
    const float falloff = radius > 0 ? 1 - distance / radius : 1;
    // The centre is lowered for the direction only, which tilts the push upwards; the falloff
    // keeps the true distance.
    Vector3 direction = (at - (center - Vector3::up() * upwardsModifier)).normalized();
    // A body exactly at the lowered centre has no direction away from it and is pushed straight
    // up.
    if (direction == Vector3{}) direction = Vector3::up();
    AddForce(direction * (force * falloff), mode);
}

void Rigidbody::MovePosition(Vector3 p) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    if (!physics) return;
    BodyRecord& b = physics->body(*this);
    // The first move since the last step starts from the current pose, so MovePosition keeps the
    // rotation, and MovePosition and MoveRotation together combine into one target. The step
    // applies it.
    if (!b.hasMove) b.moveTarget = b.body->getWorldTransform();
    b.hasMove = true;
    b.moveTarget.setOrigin(ToBt(p));
}

void Rigidbody::MoveRotation(Quaternion r) {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    if (!physics) return;
    BodyRecord& b = physics->body(*this);
    if (!b.hasMove) b.moveTarget = b.body->getWorldTransform();
    b.hasMove = true;
    b.moveTarget.setRotation(ToBt(r.normalized()));
}

Vector3 Rigidbody::position() const {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    // This is Bullet's pose. A transform moved by other code shows here only after the next sync
    // teleports the body.
    return physics ? FromBt(physics->body(*this).body->getWorldTransform().getOrigin()) : transform()->position();
}

Quaternion Rigidbody::rotation() const {
    PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    return physics ? FromBt(physics->body(*this).body->getWorldTransform().getRotation()) : transform()->rotation();
}

void Rigidbody::WakeUp() {
    if (PhysicsWorld* const physics = PhysicsWorld::Of(*this)) physics->body(*this).body->activate(true);
}

// --- CharacterJoint ---------------------------------------------------------------------------

void CharacterJoint::OnEnable() {
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->Join(*this);
}
void CharacterJoint::OnDisable() {
    if (PhysicsWorld* const physics = PhysicsWorld::Of(*this)) physics->Leave(*this);
}

bool CharacterJoint::connected() const {
    const PhysicsWorld* const physics = PhysicsWorld::Of(*this);
    // Joining is not enough: this stays false until BuildJoints has made the constraint, which
    // waits for the bodies to join.
    return physics && physics->Connected(*this);
}

}  // namespace drelk

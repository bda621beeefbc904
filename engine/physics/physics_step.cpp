// The fixed step: forces in, one Bullet step, poses out, then contacts found and delivered.
//
// Sections: the step · contacts.
#include <algorithm>

#include "engine/physics/bullet_convert.h"
#include "engine/physics/physics_world.h"

namespace drelk {

using namespace physics_detail;

namespace {
// A solid pair counts as a begun contact once its closest points are this near. Bullet keeps
// points a little before shapes touch; a pair that touched stays touching while it has any.
constexpr float kContactSlop = 0.005f;
}  // namespace

// --- the step ---------------------------------------------------------------------------------

void PhysicsWorld::Step(float seconds) {
    if (seconds <= 0) return;
    SyncForStep();
    ApplyForces(seconds);                   // triggers ride along with this step's moves there
    dynamics_->stepSimulation(seconds, 0);  // no substeps: exactly one step of `seconds`
    WriteBack();
    CollectContacts();
    Deliver();
}

namespace {
void ClampSpin(btRigidBody& body, float maxSpeed) {
    const btVector3 w = body.getAngularVelocity();
    const float max = std::max(maxSpeed, 0.0f);
    if (w.length2() > max * max) body.setAngularVelocity(w * (max / w.length()));
}
}  // namespace

void PhysicsWorld::ApplyForces(float dt) {
    for (BodyRecord& b : bodies_) {
        if (!b.component || !b.inWorld) continue;
        btRigidBody& body = *b.body;
        if (b.hasMove) {
            b.hasMove = false;
            body.setWorldTransform(b.moveTarget);
            if (b.kinematic) {
                b.moved = true;  // Bullet gives it the velocity of the move during the step
            } else {
                body.setInterpolationWorldTransform(b.moveTarget);
                body.activate(true);
            }
            FollowBody(b);
        }
        if (b.hasForces) {
            b.hasForces = false;
            if (!b.kinematic) {
                // Velocity changes equal to what Bullet's own force integration would give.
                const float invMass = body.getInvMass();
                const Vector3 dv = (b.force * invMass + b.acceleration) * dt + b.impulse * invMass + b.velocityChange;
                const btVector3 dw = body.getInvInertiaTensorWorld() * ToBt(b.torque * dt + b.angularImpulse) +
                                     ToBt(b.angularAcceleration * dt + b.angularVelocityChange);
                body.setLinearVelocity(body.getLinearVelocity() + ToBt(dv));
                if (!b.freezeRotation) body.setAngularVelocity(body.getAngularVelocity() + dw);
                ClampSpin(body, b.component->maxAngularVelocity);
                body.activate(true);
            }
            b.force = b.acceleration = b.impulse = b.velocityChange = Vector3{};
            b.torque = b.angularAcceleration = b.angularImpulse = b.angularVelocityChange = Vector3{};
        }
        b.stepVelocity = body.getLinearVelocity();
    }
}

void PhysicsWorld::WriteBack() {
    for (BodyRecord& b : bodies_) {
        if (!b.component || !b.inWorld) continue;
        btRigidBody& body = *b.body;
        if (b.kinematic) {
            b.stepVelocity = body.getLinearVelocity();  // of this step's move
            if (!b.moved) continue;
            b.moved = false;
        } else {
            const bool active = body.isActive();
            if (!active && !b.wasActive) continue;  // asleep: nothing moved
            b.wasActive = active;
            ClampSpin(body, b.component->maxAngularVelocity);
        }
        const btTransform& pose = body.getWorldTransform();
        Transform& t = *b.component->transform();
        t.SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()));
        b.version = ChainVersion(&t, nullptr);
    }
}

// --- contacts ---------------------------------------------------------------------------------

int PhysicsWorld::ColliderOf(const btCollisionObject* object, int childIndex) const {
    if (object->getUserIndex() >= 0) return object->getUserIndex();
    const int owner = object->getUserIndex2() - 1;
    if (owner < 0 || owner >= static_cast<int>(bodies_.size())) return -1;
    const BodyRecord& b = bodies_[static_cast<std::size_t>(owner)];
    if (b.solids.empty()) return -1;
    if (!b.compound) return b.solids[0];
    return childIndex >= 0 && childIndex < static_cast<int>(b.solids.size())
               ? b.solids[static_cast<std::size_t>(childIndex)]
               : -1;
}

bool PhysicsWorld::Alive(int slot, std::uint32_t serial) const {
    return slot >= 0 && slot < static_cast<int>(colliders_.size()) &&
           colliders_[static_cast<std::size_t>(slot)].component &&
           colliders_[static_cast<std::size_t>(slot)].serial == serial;
}

void PhysicsWorld::CollectContacts() {
    contacts_.Begin();
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        const btManifoldPoint* closest = &m->getContactPoint(0);
        for (int k = 1; k < points; ++k)
            if (m->getContactPoint(k).getDistance() < closest->getDistance()) closest = &m->getContactPoint(k);
        // Compound children are told apart by the point's child index on each side.
        const int a = ColliderOf(m->getBody0(), closest->m_index0);
        const int b = ColliderOf(m->getBody1(), closest->m_index1);
        if (a < 0 || b < 0) continue;
        const ColliderRecord& ra = colliders_[static_cast<std::size_t>(a)];
        const ColliderRecord& rb = colliders_[static_cast<std::size_t>(b)];
        const bool trigger = ra.trigger || rb.trigger;
        const bool begins = closest->getDistance() < (trigger ? 0.0f : kContactSlop);
        const btVector3 point = (closest->getPositionWorldOnA() + closest->getPositionWorldOnB()) * 0.5f;
        contacts_.Add(a, ra.serial, b, rb.serial, trigger, begins, FromBt(point));
    }
    events_.clear();
    contacts_.Finish(events_);
}

void PhysicsWorld::Deliver() {
    // Callbacks may add, move, deactivate or destroy anything: every record is looked up again
    // by slot and serial before each call, and no reference into the records is held across one.
    auto velocityOf = [this](int slot) {
        const int body = colliders_[static_cast<std::size_t>(slot)].body;
        return body >= 0 ? FromBt(bodies_[static_cast<std::size_t>(body)].stepVelocity) : Vector3{};
    };
    auto notify = [this](int self, std::uint32_t selfSerial, int other, std::uint32_t otherSerial,
                         ContactEvent::Kind kind, const Collision& collision) {
        // The collider's object hears of it, then its body's object if that is another one.
        GameObject* receivers[2] = {nullptr, nullptr};
        {
            const ColliderRecord& r = colliders_[static_cast<std::size_t>(self)];
            receivers[0] = r.component->gameObject();
            if (r.body >= 0) {
                GameObject* bodyObject = bodies_[static_cast<std::size_t>(r.body)].component->gameObject();
                if (bodyObject != receivers[0]) receivers[1] = bodyObject;
            }
        }
        for (GameObject* g : receivers) {
            if (!g) continue;
            const RefBase handle = g->handle();
            for (std::size_t k = 0;; ++k) {
                if (!Alive(self, selfSerial) || !Alive(other, otherSerial) || handle.Resolve() == nullptr) return;
                if (k >= g->components().size()) break;
                Component* c = g->components()[k].get();
                if (c->IsDestroyRequested()) continue;
                Collider* otherCollider = colliders_[static_cast<std::size_t>(other)].component;
                switch (kind) {
                    case ContactEvent::Kind::TriggerEnter:
                        c->OnTriggerEnter(otherCollider);
                        break;
                    case ContactEvent::Kind::TriggerExit:
                        c->OnTriggerExit(otherCollider);
                        break;
                    case ContactEvent::Kind::CollisionEnter:
                        c->OnCollisionEnter(collision);
                        break;
                }
            }
        }
    };
    for (std::size_t i = 0; i < events_.size(); ++i) {
        const ContactEvent e = events_[i];
        if (!Alive(e.slotA, e.serialA) || !Alive(e.slotB, e.serialB)) continue;
        Collision toA, toB;
        if (e.kind == ContactEvent::Kind::CollisionEnter) {
            const Vector3 relative = velocityOf(e.slotB) - velocityOf(e.slotA);
            toA = {colliders_[static_cast<std::size_t>(e.slotB)].component, relative, e.point};
            toB = {colliders_[static_cast<std::size_t>(e.slotA)].component, -relative, e.point};
        }
        notify(e.slotA, e.serialA, e.slotB, e.serialB, e.kind, toA);
        if (Alive(e.slotA, e.serialA) && Alive(e.slotB, e.serialB))
            notify(e.slotB, e.serialB, e.slotA, e.serialA, e.kind, toB);
    }
}

}  // namespace drelk

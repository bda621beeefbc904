#pragma once
// What the physics tests share: a world with its physics, builders for bodies and colliders,
// and a probe that records contacts as "<object>.<Callback>(<other object>)".
#include <string>
#include <string_view>

#include "engine/engine_fixture.h"
#include "engine/physics/physics_world.h"
#include "platform/physics.h"

namespace drelk::test {

class ContactProbe : public Component {
    DRELK_COMPONENT(ContactProbe, Component)
public:
    Collision lastCollision;
    void OnTriggerEnter(Collider* other) override { Note(name() + ".TriggerEnter(" + other->name() + ")"); }
    void OnTriggerExit(Collider* other) override { Note(name() + ".TriggerExit(" + other->name() + ")"); }
    void OnCollisionEnter(const Collision& c) override {
        Note(name() + ".CollisionEnter(" + c.collider->name() + ")");
        lastCollision = c;
    }
};

class PhysicsTest : public EngineTest {
protected:
    static constexpr float kStep = 0.02f;

    /// An inactive object (components added now join when it is activated).
    GameObject* Object(std::string_view name, Vector3 position, int layer = 0, Transform* parent = nullptr) {
        GameObject* g = world.NewObject(name, parent);
        g->SetLayer(layer);
        if (parent)
            g->transform()->SetLocalPosition(position);
        else
            g->transform()->SetPosition(position);
        g->AddComponent<ContactProbe>();
        return g;
    }
    static BoxCollider* AddBox(GameObject* g, Vector3 size = Vector3::one(), bool trigger = false) {
        auto* box = g->AddComponent<BoxCollider>();
        box->size = size;
        box->isTrigger = trigger;
        return box;
    }
    static Rigidbody* AddBody(GameObject* g, bool kinematic = false, bool gravity = true, float mass = 1) {
        auto* rb = g->AddComponent<Rigidbody>();
        rb->isKinematic = kinematic;
        rb->useGravity = gravity;
        rb->mass = mass;
        return rb;
    }
    void Activate(GameObject* g) { world.Activate(*g); }
    /// A static floor whose top face is at y = 0.
    GameObject* Floor(int layer = 0, Vector3 at = {}) {
        GameObject* floor = Object("Floor", at + Vector3{0, -0.5f, 0}, layer);
        AddBox(floor, {8, 1, 8});
        Activate(floor);
        return floor;
    }

    /// Runs `n` frames of one fixed step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kStep);
    }

    PhysicsWorld& physics() { return world.System<PhysicsWorld>(); }
};

}  // namespace drelk::test

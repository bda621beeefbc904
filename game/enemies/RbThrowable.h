#pragma once
// A physical throwable: on "Throw" it is flung away from the player, upward and spinning. The
// first thing it hits after the throw raises `onLanded` once, which content binds to the blast
// it makes there.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/physics.h"

namespace drelk {

class RbThrowable : public Component {
    DRELK_COMPONENT(RbThrowable, Component)
public:
    // Bounds of the uniform draws (MaxSpeed: lower, MinSpeed: upper).
    float moveAwayMaxSpeed = 2;
    float moveAwayMinSpeed = 5;
    float moveUpMaxSpeed = 1;
    float moveUpMinSpeed = 7;
    float rotateMaxSpeed = 15;
    float rotateMinSpeed = 55;
    /// Found on its own object at the first frame.
    Ref<Rigidbody> rb;
    /// Handlers run once, at the first contact after the throw.
    EventList onLanded;
    /// Thrown and not yet landed.
    bool inFlight = false;

    void Start() override;
    void Throw();
    void OnCollisionEnter(const Collision& collision) override;

    static void Describe(TypeBuilder<RbThrowable>& t);
};

}  // namespace drelk

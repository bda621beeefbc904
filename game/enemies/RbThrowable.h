#pragma once
// A physical throwable: on "Throw" it is flung away from the player, upward and spinning.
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

    void Start() override;
    void Throw();

    static void Describe(TypeBuilder<RbThrowable>& t);
};

}  // namespace drelk

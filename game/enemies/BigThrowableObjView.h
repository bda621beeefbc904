#pragma once
// A big object in an enemy's hand: on "Throw" it flies a 2-second arc onto the spot where the
// player stood at release, dangerous only during the flight; on "Dead" (holder killed, or the
// object cut) it drops where it is, harmless. Landing at the end of its flight raises `onLanded`,
// which content binds to the blast it makes there.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/physics.h"

namespace drelk {

class BigThrowableObjView : public Component {
    DRELK_COMPONENT(BigThrowableObjView, Component)
public:
    static constexpr float kJumpDuration = 2;
    static constexpr float kJumpHeight = 2;

    /// Kinematic while held and while flying.
    Ref<Rigidbody> rb;
    /// Dropped for good.
    bool IsDead = false;
    /// The flight in progress (reads as not running otherwise).
    SequenceHandle throwEnumerator;
    /// Dangerous collider, active only during the flight.
    Ref<GameObject> deadCollider;
    /// Handlers run once the flight has landed (not when the object is dropped).
    EventList onLanded;

    /// A held object is harmless.
    void Start() override;

    void Throw();
    void Dead();

    static void Describe(TypeBuilder<BigThrowableObjView>& t);

private:
    Sequence Flight();
};

}  // namespace drelk

/*
 * Runs a throw as a sequence: Throw detaches the object from its holder and starts Flight, which
 * arms the collider, awaits the jump, then restores physics and raises onLanded. Dead can
 * interrupt this, and onLanded is then not raised.
 */
#include "game/enemies/BigThrowableObjView.h"

#include "game/enemies/EnemyLinks.h"
#include "game/foundation/Actions.h"

namespace drelk {

void BigThrowableObjView::Describe(TypeBuilder<BigThrowableObjView>& t) {
    t.Field("rb", &BigThrowableObjView::rb)
        .Field("IsDead", &BigThrowableObjView::IsDead)
        .Field("deadCollider", &BigThrowableObjView::deadCollider)
        .Field("onLanded", &BigThrowableObjView::onLanded)
        .Op("Throw", &BigThrowableObjView::Throw)
        .Op("Dead", &BigThrowableObjView::Dead);
}

void BigThrowableObjView::Start() {
    if (deadCollider) deadCollider->SetActive(false);
}

void BigThrowableObjView::Throw() {
    transform()->SetParent(nullptr, true);
    throwEnumerator = StartSequence(Flight());
}

Sequence BigThrowableObjView::Flight() {
    // Kinematic, so physics does not fight the jump that moves the transform.
    if (rb) rb->SetKinematic(true);
    if (deadCollider) deadCollider->SetActive(true);
    // Where the player stands now: a player who runs on is missed.
    const Vector3 target = EnemyLinks::PlayerPosition();
    co_await Actions::Jump(transform(), transform()->position(), target, kJumpDuration, kJumpHeight);
    if (rb) rb->SetKinematic(false);
    if (deadCollider) deadCollider->SetActive(false);
    onLanded.Invoke();
}

void BigThrowableObjView::Dead() {
    // A stopped Flight never reaches its own closing lines, so Dead has to disarm the collider and
    // restore physics itself.
    if (deadCollider) deadCollider->SetActive(false);
    // The flight and the arc it runs both live on this component.
    StopSequence(throwEnumerator);
    StopAllSequences();
    throwEnumerator = {};
    IsDead = true;
    transform()->SetParent(nullptr, true);
    if (rb) rb->SetKinematic(false);
}

}  // namespace drelk

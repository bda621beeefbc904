/*
 * Replaces a dying enemy's animated body with its physical copy in a single call.
 * ResetToDynamicJoint messages the held object, holds the copy's bodies kinematic while the bone
 * pose is copied over, and releases them only after the copy is active and the animated object is
 * off. A sword kill adds two passes over the same leading entries of removableRbs, one that
 * removes joints before the swap and one that pushes the limbs after it.
 */
#include "game/enemies/EnemyMeshView.h"

#include <algorithm>

#include "game/enemies/EnemyAnimEvent.h"
#include "game/enemies/EnemyLinks.h"
#include "game/foundation/Constants.h"
#include "platform/engine/random.h"
#include "platform/tween.h"

namespace drelk {

namespace {
constexpr float kSettleDuration = 1;
constexpr float kLimbMaxAngularVelocity = 10000;
// The third limb (the head, in our bodies) gets a smaller, whole-number push so it stays in view.
constexpr std::size_t kHeadIndex = 2;
}  // namespace

void EnemyMeshView::Describe(TypeBuilder<EnemyMeshView>& t) {
    t.Field("enemyAnimEvent", &EnemyMeshView::enemyAnimEvent)
        .Field("joints", &EnemyMeshView::joints)
        .Field("jointsStatic", &EnemyMeshView::jointsStatic)
        .Field("removableRbs", &EnemyMeshView::removableRbs)
        .Field("jointRbs", &EnemyMeshView::jointRbs)
        .Field("staticParent", &EnemyMeshView::staticParent)
        .Field("moveAwayMaxSpeed", &EnemyMeshView::moveAwayMaxSpeed)
        .Field("moveAwayMinSpeed", &EnemyMeshView::moveAwayMinSpeed)
        .Field("moveUpMaxSpeed", &EnemyMeshView::moveUpMaxSpeed)
        .Field("moveUpMinSpeed", &EnemyMeshView::moveUpMinSpeed)
        .Field("rotateMaxSpeed", &EnemyMeshView::rotateMaxSpeed)
        .Field("rotateMinSpeed", &EnemyMeshView::rotateMinSpeed)
        .Op("ResetToDynamicJoint", &EnemyMeshView::ResetToDynamicJoint);
}

void EnemyMeshView::Start() { Tween::LocalMoveY(transform(), 0, kSettleDuration); }

void EnemyMeshView::ResetToDynamicJoint(bool withSword) {
    // Sent before the swap: EnemyWeaponView::Dead answers by unparenting the gun, and a gun still
    // held under this object would be hidden with it below.
    if (enemyAnimEvent && enemyAnimEvent->spawnedObject)
        enemyAnimEvent->spawnedObject->SendMessage("Dead", SendMessageOptions::DontRequireReceiver);

    for (const Ref<Rigidbody>& rb : jointRbs)
        if (rb) rb->SetKinematic(true);

    // The shorter list sets the limit, so 12 bones against 10 copy bones poses the first 10.
    const std::size_t posed = std::min(joints.size(), jointsStatic.size());
    for (std::size_t i = 0; i < posed; ++i) {
        if (!joints[i] || !jointsStatic[i]) continue;
        jointsStatic[i]->SetPositionAndRotation(joints[i]->position(), joints[i]->rotation());
    }

    // A tornado throw takes every limb; a normal kill the first two.
    const std::size_t cut =
        withSword ? (EnemyLinks::IsInSwordTornadoMode() ? removableRbs.size() : std::min<std::size_t>(2, removableRbs.size()))
                  : 0;
    // With five removable limbs, cut is 5 in a tornado throw, 2 for another sword kill and 0
    // without a sword; a copy with one limb gives 1.
    if (withSword) {
        EnemyLinks::IncreaseSwordProgress();
        for (std::size_t i = 0; i < cut; ++i) {
            if (!removableRbs[i]) continue;
            if (auto* joint = removableRbs[i]->GetComponent<CharacterJoint>()) {
                joint->SetEnabled(false);
                Destroy(joint);
            }
        }
    }

    // Detaching comes before this object is switched off, since a copy still parented under it
    // would stay hidden.
    if (staticParent) {
        staticParent->SetParent(nullptr, true);
        staticParent->gameObject()->SetActive(true);
    }
    gameObject()->SetActive(false);

    for (const Ref<Rigidbody>& rb : jointRbs)
        if (rb) rb->SetKinematic(false);

    if (!withSword) return;
    const Vector3 player = EnemyLinks::PlayerPosition();
    for (std::size_t i = 0; i < cut; ++i) {
        Rigidbody* limb = removableRbs[i].get();
        if (!limb) continue;
        limb->transform()->SetParent(nullptr, true);
        const Vector3 direction = (limb->transform()->position() - player).normalized();
        float away = Random::Range(moveAwayMaxSpeed, moveAwayMinSpeed);
        float up = Random::Range(moveUpMaxSpeed, moveUpMinSpeed);
        const float spin = Random::Range(rotateMaxSpeed, rotateMinSpeed);
        // Reached only in a tornado throw, as other sword kills stop before index 2; the away and
        // up draws are replaced, the spin is kept.
        if (i == kHeadIndex) {
            away = static_cast<float>(Random::Range(2, 5));
            up = static_cast<float>(Random::Range(2, 5));
        }
        limb->maxAngularVelocity = kLimbMaxAngularVelocity;
        limb->AddForce(direction * away, ForceMode::Impulse);
        limb->AddForce(Vect::up * up, ForceMode::Impulse);
        const float sx = EnemyLinks::RandomSign();
        const float sz = EnemyLinks::RandomSign();
        // Separate signs and a zero y turn the limb about a level axis: spin 20 with signs 1 and
        // -1 gives (20, 0, -20).
        limb->AddTorque({sx * spin, 0, sz * spin}, ForceMode::Force);
    }
}

}  // namespace drelk

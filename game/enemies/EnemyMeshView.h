#pragma once
// Owns an enemy's animated body and its posed physical copy (a ragdoll of bodies and joints,
// inactive until death) and swaps one for the other when the enemy dies.
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/physics.h"

namespace drelk {

class EnemyAnimEvent;

class EnemyMeshView : public Component {
    DRELK_COMPONENT(EnemyMeshView, Component)
public:
    /// Reaches the object the enemy holds.
    Ref<EnemyAnimEvent> enemyAnimEvent;
    /// Bones of the animated body and of the physical copy, index for index.
    std::vector<Ref<Transform>> joints;
    std::vector<Ref<Transform>> jointsStatic;
    /// Limbs of the copy that a sword kill cuts off, in cutting order (0 and 1 normally, all
    /// of them in a tornado throw).
    std::vector<Ref<Rigidbody>> removableRbs;
    /// Every body of the copy.
    std::vector<Ref<Rigidbody>> jointRbs;
    /// Root of the physical copy.
    Ref<Transform> staticParent;
    // Bounds of the uniform draws that fling a cut limb (the MaxSpeed fields hold the lower
    // bound, the MinSpeed fields the upper one).
    float moveAwayMaxSpeed = 2;
    float moveAwayMinSpeed = 5;
    float moveUpMaxSpeed = 1;
    float moveUpMinSpeed = 7;
    float rotateMaxSpeed = 15;
    float rotateMinSpeed = 55;

    /// Lets a body placed above its spot settle: local height to 0 over one second.
    void Start() override;

    /// The body swap, called by EnemyView::Die: the held object gets "Dead", the copy takes
    /// the animated pose and goes limp in its place; with `withSword` the sword gauge grows and
    /// the cut limbs come off and fly away from the player.
    void ResetToDynamicJoint(bool withSword);

    static void Describe(TypeBuilder<EnemyMeshView>& t);
};

}  // namespace drelk

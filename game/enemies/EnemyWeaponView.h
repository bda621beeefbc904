#pragma once
// A gun in an enemy's hand: fires pooled projectiles when the "Shoot" message comes and drops
// to the ground when its holder dies or it is cut ("Dead").
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/physics.h"

namespace drelk {

class EnemyWeaponView : public Component {
    DRELK_COMPONENT(EnemyWeaponView, Component)
public:
    /// Muzzle: where projectiles appear and which way they face.
    Ref<Transform> spawner;
    /// Index of the projectile template in the projectile pool.
    int weaponIndex = 0;
    /// The gun's body, kinematic while held.
    Ref<Rigidbody> rb;
    bool IsDead = false;
    /// Speed of its shots (0: the projectile's own); a holder's EnemyView.shotSpeed, when set,
    /// goes first, so a level can make its gunners fire faster.
    float shotSpeed = 0;

    /// During play, a live gun launches one projectile from the muzzle.
    void Shoot();
    /// The gun is let go: detached, and its body falls.
    void Dead();

    static void Describe(TypeBuilder<EnemyWeaponView>& t);
};

}  // namespace drelk

#pragma once
// A turret, a tank's gun or a helicopter: turns toward the player and fires pooled projectiles
// every `interval` seconds while the player is on the ground within `minDistance` during play.
// The first shot leaves as soon as the player comes in range; the timer holds meanwhile.
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/physics.h"

namespace drelk {

class ShooterObj : public Component {
    DRELK_COMPONENT(ShooterObj, Component)
public:
    /// A dead shooter stops aiming and firing.
    bool isDead = false;
    /// The part that turns to face the player.
    Ref<Transform> rotateTransform;
    /// Muzzle: where projectiles appear.
    Ref<Transform> spawner;
    /// Fire timer 0..1, starting full.
    float dt = 1;
    /// Parts that drop when the shooter dies.
    std::vector<Ref<Rigidbody>> rbs;
    /// Active while the player is nearer than this.
    float minDistance = 20;
    /// Seconds between shots.
    float interval = 3;
    /// Index of the projectile template in the projectile pool.
    int poolIndex = 0;
    bool IsToRotate = true;
    /// Speed of its shots (0: the projectile's own): later levels' guns fire faster.
    float shotSpeed = 0;

    void Update() override;

    /// Fires one projectile now, from the muzzle.
    void Shoot();
    /// Kills the shooter: its parts drop (content binds it, to the cutting of the vehicle say).
    void Dead();

    static void Describe(TypeBuilder<ShooterObj>& t);
};

}  // namespace drelk

#pragma once
// A sliceable projectile from the projectile pool: aims itself at the player when activated,
// flies straight (at the player's chest height when `levelPlayerHeight`) for at most 25 s,
// and is dangerous through its dead collider while flying. The sword cuts it and takes it out
// of the pool; a timed-out one goes back to the pool idle.
//
// It is aimed with a lead (ShotAim): at where the running hero will be when it gets there,
// with a small shake of the gunner's hand. With `damage` set, reaching the hero costs it that
// much health and the shot goes back to the pool (its dead collider then carries a layer that
// is harmless by itself); with 0 the dead collider's layer alone decides what a touch does.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/particles.h"

namespace drelk {

class ProjectileView : public Component {
    DRELK_COMPONENT(ProjectileView, Component)
public:
    /// Seconds a projectile flies before it gives up.
    static constexpr float kLifetime = 25;
    /// Fastest turn of the flight toward `dir`, radians per second.
    static constexpr float kTurnSpeed = 15;

    /// Flight direction, fixed at launch.
    Vector3 dir{};
    /// Flight speed, drawn at launch.
    float speed = 0;
    /// Life timer 0..1 over 25 s.
    float dt = 0;
    Ref<TrailRenderer> trailRenderer;
    /// Height above the player's position.
    float yOffset = 0.5f;
    /// No longer flying.
    bool Dead = false;
    /// The dangerous collider, active while flying.
    Ref<GameObject> deadCollider;
    float minProjectileSpeed = 2;
    float maxProjectileSpeed = 3;
    /// Keep to the player's height (plus yOffset) on every frame.
    bool levelPlayerHeight = true;
    /// How far ahead the gunner leads the running hero, at most, seconds (0: no lead).
    float maxLead = 1.5f;
    /// The gunner's hand: the shot leaves up to this many degrees either side of its aim.
    float spread = 2;
    /// Health a hit costs the hero (0: the dead collider's layer decides).
    int damage = 0;
    /// The speed the gun fires this one at, set just before its launch and used up by it (0:
    /// drawn between the two bounds). Later levels' gunners fire faster shots.
    float launchSpeed = 0;

    /// Launch: re-armed, aimed at the player, speed drawn, body kinematic.
    void OnEnable() override;
    void Update() override;
    /// Reaching the hero while flying, with `damage` set: the hit, then back to the pool.
    void OnTriggerEnter(Collider* other) override;

    /// Stops the projectile: with `forceRemove` (cut by the sword) it leaves the pool for good
    /// and stays in the scene for the slicer's pieces; otherwise it goes back to the pool idle.
    void Disable(bool forceRemove);

    static void Describe(TypeBuilder<ProjectileView>& t);
};

}  // namespace drelk

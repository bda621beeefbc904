#pragma once
// A pre-split projectile (a tank's shell): two halves held together that fly straight at the
// player's chest and fall apart (effect, sound, halves tumbling) on touching layer 13 (the
// levels' walls carry it), on meeting a sword (a shell can be cut like the sliceable bullet) or
// after 25 s. Used once: breaking takes it out of the projectile pool. Breaking raises
// `onBreak`, which content binds to the blast the shell makes where it breaks. Like the bullet it
// is aimed with a lead (ShotAim); a shell that reaches the hero breaks on it, costing `damage`
// health before its blast.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/particles.h"
#include "platform/physics.h"

namespace drelk {

class ProjectileView1 : public Component {
    DRELK_COMPONENT(ProjectileView1, Component)
public:
    /// What breaks it on contact.
    static constexpr int kBreakLayer = 13;

    Vector3 dir{};
    float speed = 0;
    float dt = 0;
    Ref<TrailRenderer> trailRenderer;
    float yOffset = 0.5f;
    bool Dead = false;
    /// Unused by this kind (kept so both kinds read alike in content).
    Ref<GameObject> deadCollider;
    float minProjectileSpeed = 2;
    float maxProjectileSpeed = 3;
    /// The whole projectile's body and its two halves.
    Ref<Rigidbody> rb;
    Ref<Rigidbody> rb1;
    Ref<Rigidbody> rb2;
    /// Handlers run when the shell breaks (once per launch).
    EventList onBreak;
    /// As ProjectileView's: the lead (seconds at most), the hand's shake (degrees) and what a
    /// direct hit costs the hero (0: a hero it reaches does not break it).
    float maxLead = 1.5f;
    float spread = 2;
    int damage = 0;
    float launchSpeed = 0;

    /// Launch: aimed at the player's chest (led and shaken), speed drawn, body kinematic.
    void OnEnable() override;
    void Update() override;
    void OnTriggerEnter(Collider* other) override;

    /// Breaks apart where it is; the argument changes nothing.
    void Disable(bool forceRemove);

    static void Describe(TypeBuilder<ProjectileView1>& t);
};

}  // namespace drelk

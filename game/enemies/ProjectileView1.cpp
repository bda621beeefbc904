/*
 * Flies a shell along a fixed line and breaks it into two halves. OnEnable aims it and sets `dir`
 * and `speed`, Update steps the flight, and OnTriggerEnter sorts contacts into break layer, sword
 * and hero. These contacts and the timeout all end in Disable, which plays the effect, takes the
 * shell out of the pool and throws the halves with the same `dir` and `speed`, so both must still
 * hold the flight's values then.
 */
#include "game/enemies/ProjectileView1.h"

#include "game/enemies/EnemyLinks.h"
#include "game/enemies/ProjectileView.h"
#include "game/enemies/ShotAim.h"
#include "game/foundation/Constants.h"
#include "game/player/SwordColliderView.h"
#include "game/player/SwordView.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"

namespace drelk {

namespace {
constexpr Vector3 kChest{0, 0.5f, 0};
constexpr float kHalfTumble = 50;

// A sword's collider: on its own object or on the body it belongs to (the blade's slicers hang
// under the sword's body).
bool IsSword(const Collider& c) {
    if (c.gameObject()->GetComponent<SwordColliderView>()) return true;
    const Rigidbody* body = c.attachedRigidbody();
    return body && body->gameObject()->GetComponent<SwordColliderView>();
}
}  // namespace

void ProjectileView1::Describe(TypeBuilder<ProjectileView1>& t) {
    t.Field("dir", &ProjectileView1::dir)
        .Field("speed", &ProjectileView1::speed)
        .Field("dt", &ProjectileView1::dt)
        .Field("trailRenderer", &ProjectileView1::trailRenderer)
        .Field("yOffset", &ProjectileView1::yOffset)
        .Field("Dead", &ProjectileView1::Dead)
        .Field("deadCollider", &ProjectileView1::deadCollider)
        .Field("minProjectileSpeed", &ProjectileView1::minProjectileSpeed)
        .Field("maxProjectileSpeed", &ProjectileView1::maxProjectileSpeed)
        .Field("rb", &ProjectileView1::rb)
        .Field("rb1", &ProjectileView1::rb1)
        .Field("rb2", &ProjectileView1::rb2)
        .Field("onBreak", &ProjectileView1::onBreak)
        .Field("maxLead", &ProjectileView1::maxLead)
        .Field("spread", &ProjectileView1::spread)
        .Field("damage", &ProjectileView1::damage)
        .Field("launchSpeed", &ProjectileView1::launchSpeed)
        .Op("Disable", &ProjectileView1::Disable);
}

void ProjectileView1::OnEnable() {
    Dead = false;
    dt = 0;
    if (trailRenderer) {
        trailRenderer->Clear();
        trailRenderer->SetEnabled(true);
    }
    speed = Random::Range(minProjectileSpeed, maxProjectileSpeed);
    if (launchSpeed > 0) speed = launchSpeed;
    launchSpeed = 0;
    const Vector3 from = transform()->position();
    const Vector3 aim = ShotAim::LeadPoint(from, EnemyLinks::PlayerPosition(), EnemyLinks::PlayerVelocity(), speed, maxLead);
    // LeadPoint keeps the player's own height, so kChest lifts the aim to the chest. From a muzzle
    // 2 above the player and 10 away, the shell heads 1.5 down over those 10. Update never
    // corrects this, so the height is settled at launch.
    dir = ShotAim::Shake((aim + kChest - from).normalized(), spread);
    transform()->SetRotation(Quaternion::LookRotation(dir));
    if (auto* own = GetComponent<Rigidbody>()) own->SetKinematic(true);
}

void ProjectileView1::Update() {
    if (Dead) return;
    const float frame = Time::deltaTime();
    Transform* t = transform();
    t->SetPosition(t->position() + dir * (speed * frame));
    t->SetRotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(dir),
                                             ProjectileView::kTurnSpeed * frame * Mathf::Rad2Deg));
    if (dt >= 1) {
        Disable(false);
        return;
    }
    dt += frame / ProjectileView::kLifetime;
}

void ProjectileView1::OnTriggerEnter(Collider* other) {
    if (!other || Dead) return;
    // The first match wins, so a collider on the break layer or a sword ends the shell without
    // costing health, even if it also belongs to the hero.
    if (other->gameObject()->layer() == kBreakLayer) {
        Disable(false);
    } else if (IsSword(*other)) {
        Disable(true);
    } else if (damage > 0 && EnemyLinks::IsHero(*other)) {
        EnemyLinks::HurtPlayer(damage, transform()->position());
        Disable(false);
    }
}

void ProjectileView1::Disable(bool) {
    // Read before `Dead` is set below; it tells the breaking of a flying shell from a repeated
    // call, so onBreak runs once per launch.
    const bool wasFlying = !Dead;
    const Vector3 position = transform()->position();
    if (ObjectPool* particles = EnemyLinks::SwordParticlePool()) {
        if (GameObject* effect = particles->PoolFirstPrefab()) {
            Transform* e = effect->transform();
            e->SetPosition(position);
            e->SetLocalScale(Vect::one);
            e->SetLocalRotation(Quaternion::Euler(Vect::zero));
            effect->SetActive(true);
        }
    }
    Dead = true;
    if (trailRenderer) {
        trailRenderer->Clear();
        trailRenderer->SetEnabled(false);
    }
    EnemyLinks::PlayCue(&SoundManager::objectSlice);
    // Broken for good: the pool makes a fresh one for the next shot.
    if (ObjectPool* pool = EnemyLinks::ProjectilePool()) pool->Remove(gameObject());

    // Members are still read from here on, so Remove has to leave this component alive until
    // Disable returns.
    if (rb) {
        rb->SetKinematic(false);
        rb->gameObject()->SetActive(false);
    }
    const auto release = [&](Rigidbody* half, float tumble) {
        if (!half) return;
        // The half leaves its parent first: one hanging below the object just switched off would
        // otherwise stay inactive with it.
        half->transform()->SetParent(nullptr, true);
        half->SetKinematic(false);
        // Each half draws its own factor, so the two usually separate along the flight line: at
        // speed 3 the impulses lie between 4.5 and 9.
        half->AddForce(dir * speed * Random::Range(1.5f, 3.0f), ForceMode::Impulse);
        half->AddRelativeTorque(Vect::right * tumble, ForceMode::Impulse);
    };
    // Opposite signs make the halves tumble in opposite senses about their own right axes.
    release(rb1.get(), -kHalfTumble);
    release(rb2.get(), kHalfTumble);
    if (wasFlying) onBreak.Invoke();
}

}  // namespace drelk

/*
 * Flies a pooled shot that aims itself. Activation is the launch: OnEnable starts from the
 * position the object already has, gets a lead on the player from ShotAim and fixes `dir`, so the
 * shot must be placed before it is activated. Update then moves it until a timeout, a hit on the
 * hero or a cut ends the flight through Disable, which sets the `Dead` flag that Update and
 * OnTriggerEnter check.
 */
#include "game/enemies/ProjectileView.h"

#include "game/enemies/EnemyLinks.h"
#include "game/enemies/ShotAim.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics.h"

namespace drelk {

void ProjectileView::Describe(TypeBuilder<ProjectileView>& t) {
    t.Field("dir", &ProjectileView::dir)
        .Field("speed", &ProjectileView::speed)
        .Field("dt", &ProjectileView::dt)
        .Field("trailRenderer", &ProjectileView::trailRenderer)
        .Field("yOffset", &ProjectileView::yOffset)
        .Field("Dead", &ProjectileView::Dead)
        .Field("deadCollider", &ProjectileView::deadCollider)
        .Field("minProjectileSpeed", &ProjectileView::minProjectileSpeed)
        .Field("maxProjectileSpeed", &ProjectileView::maxProjectileSpeed)
        .Field("levelPlayerHeight", &ProjectileView::levelPlayerHeight)
        .Field("maxLead", &ProjectileView::maxLead)
        .Field("spread", &ProjectileView::spread)
        .Field("damage", &ProjectileView::damage)
        .Field("launchSpeed", &ProjectileView::launchSpeed)
        .Op("Disable", &ProjectileView::Disable);
}

void ProjectileView::OnEnable() {
    Dead = false;
    dt = 0;
    if (trailRenderer) {
        trailRenderer->Clear();
        trailRenderer->SetEnabled(true);
    }
    if (deadCollider) deadCollider->SetActive(true);

    // The speed first: the lead depends on how soon the shot gets there.
    speed = Random::Range(minProjectileSpeed, maxProjectileSpeed);
    if (launchSpeed > 0) speed = launchSpeed;
    // Cleared at once because the pool reuses the object: a later launch that sets no speed must
    // get a drawn one, not this gun's.
    launchSpeed = 0;
    const Vector3 from = transform()->position();
    const Vector3 aim = ShotAim::LeadPoint(from, EnemyLinks::PlayerPosition(), EnemyLinks::PlayerVelocity(), speed, maxLead);
    dir = aim - from;
    // Replaces the height difference, so a muzzle far above the player does not pitch the shot
    // down; Update sets the height itself. With the aim point 10 away and yOffset 0.5, the nose
    // tilts up by about 3 degrees.
    if (levelPlayerHeight) dir.y = yOffset;
    dir = ShotAim::Shake(dir.normalized(), spread);
    transform()->SetRotation(Quaternion::LookRotation(dir));
    if (auto* rb = GetComponent<Rigidbody>()) rb->SetKinematic(true);
}

void ProjectileView::Update() {
    if (Dead) return;
    const float frame = Time::deltaTime();
    Transform* t = transform();
    if (levelPlayerHeight) {
        Vector3 p = t->position() + t->forward() * (speed * frame);
        // Chest height of the player as it is now, even while it jumps or falls.
        p.y = EnemyLinks::PlayerPosition().y + yOffset;
        t->SetPosition(p);
    } else {
        t->SetPosition(t->position() + dir * (speed * frame));
    }
    t->SetRotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(dir), kTurnSpeed * frame * Mathf::Rad2Deg));

    // Tested after the move and before the timer grows, so the shot still makes one step in the
    // frame that ends it.
    if (dt >= 1) {
        Disable(false);
        return;
    }
    dt += frame / kLifetime;
}

void ProjectileView::OnTriggerEnter(Collider* other) {
    // `Dead` keeps one shot from hurting the hero twice, since Disable sets it right after the
    // damage.
    if (!other || Dead || damage <= 0 || !EnemyLinks::IsHero(*other)) return;
    EnemyLinks::HurtPlayer(damage, transform()->position());
    Disable(false);
}

void ProjectileView::Disable(bool forceRemove) {
    if (deadCollider) deadCollider->SetActive(false);
    Dead = true;
    if (trailRenderer) {
        trailRenderer->Clear();
        trailRenderer->SetEnabled(false);
    }
    if (forceRemove) {
        // Cut: the slicer's pieces replace it, so it must never be handed out again.
        if (ObjectPool* pool = EnemyLinks::ProjectilePool()) pool->Remove(gameObject());
    } else {
        gameObject()->SetActive(false);
    }
}

}  // namespace drelk

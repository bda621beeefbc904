/*
 * Each activation is a fresh launch: the flag, timer and trail are reset, then direction and speed
 * are worked out from where the object stands. Whoever activates it must therefore place it first.
 * Update moves it until the timer fills, and Disable marks it dead, so further frames do nothing
 * even if the object stays active.
 */
#include "game/enemies/ProjectileView.h"

#include "game/enemies/EnemyLinks.h"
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
        .Op("Disable", &ProjectileView::Disable);
}

void ProjectileView::OnEnable() {
    Dead = false;
    dt = 0;
    if (trailRenderer) {
        // A reused object may still hold the trail of its last flight, which would streak across
        // to the new launch point.
        trailRenderer->Clear();
        trailRenderer->SetEnabled(true);
    }
    if (deadCollider) deadCollider->SetActive(true);

    dir = EnemyLinks::PlayerPosition() - transform()->position();
    // The real height difference is dropped, because Update sets the height itself; the horizontal
    // heading still comes from the player's position.
    if (levelPlayerHeight) dir.y = yOffset;
    dir = dir.normalized();
    speed = Random::Range(minProjectileSpeed, maxProjectileSpeed);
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
    // The turn is capped per frame: at 0.02 s, 15 * 0.02 rad is 0.3 rad, or about 17 degrees.
    t->SetRotation(Quaternion::RotateTowards(t->rotation(), Quaternion::LookRotation(dir), kTurnSpeed * frame * Mathf::Rad2Deg));

    // Tested before the timer advances, so the stop comes on the frame after it fills. Frames of
    // 0.02 s add 0.0008 each, about 1250 in all.
    if (dt >= 1) {
        Disable(false);
        return;
    }
    dt += frame / kLifetime;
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

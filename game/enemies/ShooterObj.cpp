/*
 * Aims and fires on a timer while its conditions hold. Update checks life, distance, game state
 * and the player's footing, turns the mount and calls Shoot when `dt` is full; Shoot takes a
 * projectile from the shared pool, places it and launches it.
 */
#include "game/enemies/ShooterObj.h"

#include "game/enemies/EnemyLinks.h"
#include "game/foundation/GameBehaviour.h"
#include "platform/engine/time.h"

namespace drelk {

namespace {
// Time constant of the turret's turn toward the player, seconds.
constexpr float kTurnDuration = 0.1f;
}  // namespace

void ShooterObj::Describe(TypeBuilder<ShooterObj>& t) {
    t.Field("isDead", &ShooterObj::isDead)
        .Field("rotateTransform", &ShooterObj::rotateTransform)
        .Field("spawner", &ShooterObj::spawner)
        .Field("dt", &ShooterObj::dt)
        .Field("rbs", &ShooterObj::rbs)
        .Field("minDistance", &ShooterObj::minDistance)
        .Field("interval", &ShooterObj::interval)
        .Field("poolIndex", &ShooterObj::poolIndex)
        .Field("IsToRotate", &ShooterObj::IsToRotate)
        .Field("shotSpeed", &ShooterObj::shotSpeed)
        .Op("Shoot", &ShooterObj::Shoot)
        .Op("Dead", &ShooterObj::Dead);
}

void ShooterObj::Update() {
    const Vector3 player = EnemyLinks::PlayerPosition();
    const Vector3 position = transform()->position();
    const float d = Vector3::Distance(player, position);
    if (isDead || d >= minDistance || !EnemyLinks::IsInGamePlay() || !EnemyLinks::PlayerOnGround()) return;

    const float frame = Time::deltaTime();
    if (IsToRotate && rotateTransform) {
        const Quaternion target = GameBehaviour::LookAt(position, player);
        // Covers a share of the remaining angle each frame, so the turn eases out: at 60 frames
        // per second the share is about 1/6.
        rotateTransform->SetRotation(Quaternion::Slerp(rotateTransform->rotation(), target, frame / kTurnDuration));
    }
    if (dt >= 1) {
        dt = 0;
        Shoot();
    } else {
        // Reached only when the checks above pass, so losing the player freezes the timer without
        // resetting it: at interval 3 and dt 0.5, about 1.5 s remain once the player is back.
        dt += frame / interval;
    }
}

void ShooterObj::Shoot() {
    ObjectPool* pool = EnemyLinks::ProjectilePool();
    GameObject* shot = pool ? pool->Pool(poolIndex) : nullptr;
    if (!shot) return;
    // Placed before Launch, because the projectiles' OnEnable takes their current position as the
    // point to aim from.
    shot->transform()->SetPosition((spawner ? spawner.get() : transform())->position());
    EnemyLinks::Launch(*shot, shotSpeed);
}

void ShooterObj::Dead() {
    if (isDead) return;
    isDead = true;
    for (const Ref<Rigidbody>& rb : rbs)
        if (rb) rb->SetKinematic(false);
}

}  // namespace drelk

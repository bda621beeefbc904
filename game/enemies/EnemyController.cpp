/*
 * Measures how fast the hero moves along the ground and relays the spawn signal. Update compares
 * the hero's position with the one kept from the last measured frame, and PlayerVelocity hands out
 * the smoothed result. Frames without a hero, or with no time passed, change nothing.
 */
#include "game/enemies/EnemyController.h"

#include "game/flow/Controller.h"
#include "game/player/PlayerController.h"
#include "platform/engine/time.h"

namespace drelk {

void EnemyController::Describe(TypeBuilder<EnemyController>& t) {
    t.Field("projectilePool", &EnemyController::projectilePool).Op("SpawnEnemy", &EnemyController::SpawnEnemy);
}

namespace {
// Time constant of the smoothing of the hero's measured speed, seconds.
constexpr float kVelocitySmoothing = 0.1f;
// Faster than any run or fall: the hero was put somewhere else.
constexpr float kTeleportSpeed = 60;
}  // namespace

void EnemyController::Update() {
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    const Transform* hero = pc ? pc->playerTransform.get() : nullptr;
    const float frame = Time::deltaTime();
    if (!hero || frame <= 0) return;
    const Vector3 now = hero->position();
    if (seen_) {
        Vector3 step = (now - lastPlayer_) / frame;
        step.y = 0;
        if (step.magnitude() > kTeleportSpeed) {
            playerVelocity_ = {};
        } else {
            // A 0.02 s frame gives k = 0.2 and closes a fifth of the gap; a frame of 0.1 s or
            // longer takes the new speed whole, so the blend cannot overshoot.
            const float k = frame / kVelocitySmoothing;
            playerVelocity_ = k >= 1 ? step : playerVelocity_ + (step - playerVelocity_) * k;
        }
    }
    lastPlayer_ = now;
    seen_ = true;
}

void EnemyController::SpawnEnemy() {
    if (OnSpawnTriggered.subscriberCount() > 0) OnSpawnTriggered.Invoke();
}

}  // namespace drelk

/*
 * Turns hits, kills and blasts into camera shakes, haptics, time effects and a colour flash on the
 * hero. The camera rig and the hero are looked up through the Controller on each call, so a
 * missing one costs only the effects that need it. HitFlash is added to the hero on first need and
 * holds the tinted materials with their original colours until its time runs out or it is
 * disabled.
 */
#include "game/player/HitFeedback.h"

#include <algorithm>

#include "game/audio/SoundManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/foundation/TimeScale.h"
#include "game/player/CameraController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "platform/engine/time.h"
#include "platform/physics.h"

namespace drelk {

namespace {

CameraController* Camera() {
    Controller* hub = Controller::self();
    return hub ? hub->cameraController.get() : nullptr;
}

PlayerView* Hero() {
    Controller* hub = Controller::self();
    PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    return pc ? pc->playerView.get() : nullptr;
}

void Shake(float seconds, float magnitude) {
    if (CameraController* cam = Camera()) cam->Shake(seconds, magnitude);
}

// The kill that won the level ended the game with a success on the spot.
bool LevelJustWon() {
    Controller* hub = Controller::self();
    return GlobalData::isGameOver && hub && hub->levelController && hub->levelController->isSuccess;
}

}  // namespace

void HitFeedback::HeroHit(const Vector3* from) {
    PlayerView* hero = Hero();
    // Shake and haptic come before the hero check, so they happen even without a hero.
    Shake(kHeroShakeSeconds, kHeroShake);
    SoundManager::HapticMedium();
    if (!hero) return;
    HitFlash* flash = hero->GetComponent<HitFlash>();
    if (!flash) flash = hero->gameObject()->AddComponent<HitFlash>();
    if (flash) flash->Flash();
    // Knocked only away from a known source: a loss with no source gives no push to guess at.
    if (Rigidbody* body = hero->rb.get(); from && body && !body->isKinematic) {
        Vector3 away = hero->transform()->position() - *from;
        away.y = 0;
        // Within about 0.001 units horizontally there is no usable direction to normalise, so the
        // hero is pushed backward.
        if (away.sqrMagnitude() < 1e-6f) away = -hero->transform()->forward();
        away.y = 0;
        body->AddForce(away.normalized() * kHeroKnock + Vector3::up() * kHeroKnockUp, ForceMode::Impulse);
    }
}

void HitFeedback::HeroKilled() {
    Shake(kBossKillShakeSeconds, kBossKillShake);
    SoundManager::HapticFail();
    if (PlayerView* hero = Hero()) {
        HitFlash* flash = hero->GetComponent<HitFlash>();
        if (!flash) flash = hero->gameObject()->AddComponent<HitFlash>();
        if (flash) flash->Flash();
    }
}

void HitFeedback::EnemyKilled(bool boss) {
    TimeScale::HitStop(kKillStop);
    if (boss) {
        Shake(kBossKillShakeSeconds, kBossKillShake);
        SoundManager::HapticHeavy();
    }
    // The win must already be recorded when this runs, or a final kill that is no boss gets only
    // the hit-stop.
    if (boss || LevelJustWon()) TimeScale::SlowMotion(kFinalSlowScale, kFinalSlowSeconds);
}

void HitFeedback::BossHit() {
    TimeScale::HitStop(kBossHitStop);
    Shake(kBossHitShakeSeconds, kBossHitShake);
    SoundManager::HapticMedium();
}

float HitFeedback::BlastShare(float distance) {
    // The negated test also gives a NaN distance the full share. Midway between near and far the
    // result is 0.5.
    if (!(distance > kBlastNear)) return 1.0f;
    if (distance >= kBlastFar) return 0.0f;
    return 1.0f - (distance - kBlastNear) / (kBlastFar - kBlastNear);
}

void HitFeedback::Explosion(Vector3 at) {
    const PlayerView* hero = Hero();
    const float share = hero ? BlastShare(Vector3::Distance(hero->transform()->position(), at)) : 1.0f;
    if (share > 0) Shake(kBlastShakeSeconds, kBlastShake * share);
}

// --- the flash --------------------------------------------------------------------------------

void HitFlash::Flash() {
    // Restoring first matters when flashes overlap: otherwise the tinted colour would be stored as
    // the original and stay.
    PutBack();
    for (MeshRenderer* r : gameObject()->GetComponentsInChildren<MeshRenderer>()) {
        // Only the lit body: gauges, glows and see-through faces keep their look.
        const std::shared_ptr<Material> shared = r->sharedMaterial();
        // Tested on the shared material, because asking for the renderer's own would create a copy
        // even for renderers that are skipped.
        if (!r->enabled() || (shared && shared->shader() != Shader::Find("Standard"))) continue;
        std::shared_ptr<Material> m = r->material();  // this renderer's own copy
        if (!m) continue;
        tinted_.push_back({m, m->color});
    }
    left_ = kSeconds;
    // Tints at once rather than at the next update.
    Update();
}

void HitFlash::Update() {
    if (left_ <= 0) return;
    // Real time: a hit-stop must not hold the hero red.
    left_ -= Time::unscaledDeltaTime();
    if (left_ <= 0) {
        PutBack();
        return;
    }
    // Blending from the stored original keeps frames from adding up; with half the time left, k is
    // 0.5.
    const float k = left_ / kSeconds;  // 1 at the blow, fading to 0
    for (const Tinted& t : tinted_) t.material->color = Color::Lerp(t.original, kHot, k);
}

// A disabled component gets no more updates, so the tint would otherwise remain.
void HitFlash::OnDisable() { PutBack(); }

void HitFlash::PutBack() {
    for (const Tinted& t : tinted_) t.material->color = t.original;
    tinted_.clear();
    left_ = 0;
}

}  // namespace drelk

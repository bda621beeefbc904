#pragma once
// How the enemies, hazards and effects reach the rest of the game: the player (through the
// hub), the gameplay flag, the pools and the sound cues. One place, so that every component
// treats a missing player or pool the same way: as nothing to aim at or nothing to draw from.
#include "game/audio/SoundManager.h"
#include "game/enemies/EnemyController.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "platform/audio.h"
#include "platform/engine/object.h"
#include "platform/engine/random.h"
#include "platform/math.h"
#include "platform/physics.h"

namespace drelk::EnemyLinks {

inline PlayerController* Player() {
    Controller* hub = Controller::self();
    return hub ? hub->playerController.get() : nullptr;
}

/// The player's root, or nullptr while there is no player.
inline Transform* PlayerTransform() {
    PlayerController* p = Player();
    return p ? p->playerTransform.get() : nullptr;
}

/// The player's position (the origin while there is no player, so distances stay finite).
inline Vector3 PlayerPosition() {
    const Transform* t = PlayerTransform();
    return t ? t->position() : Vector3{};
}

inline bool IsInGamePlay() { return GlobalData::isInGamePlay; }

inline bool PlayerOnGround() {
    PlayerController* p = Player();
    return p && p->playerView && p->playerView->isInGround;
}

/// The live hero, or nullptr.
inline PlayerView* Hero() {
    PlayerController* p = Player();
    return p ? p->playerView.get() : nullptr;
}

/// The collider is the hero's (on its object or on its body).
inline bool IsHero(const Collider& c) {
    const PlayerView* hero = Hero();
    if (!hero) return false;
    if (c.gameObject() == hero->gameObject()) return true;
    const Rigidbody* body = c.attachedRigidbody();
    return body && body->gameObject() == hero->gameObject();
}

/// Costs the hero `amount` health (the bar shows it; at 0 the level is lost), the blow coming
/// from `from` (the hero is knocked away from it). Nothing while the hero is already dead or no
/// game runs: the hero's own health rules say so.
inline void HurtPlayer(int amount, Vector3 from) {
    if (PlayerView* hero = Hero())
        if (hero->life > 0) hero->DecreaseLifeFrom(amount, from);
}

/// The hero's speed over the ground (y = 0), as the enemy hub measures it each frame: what a
/// gunner leads its shots by. Zero while there is no hub or hero.
inline Vector3 PlayerVelocity() {
    Controller* hub = Controller::self();
    const EnemyController* ec = hub ? hub->enemyController.get() : nullptr;
    return ec ? ec->PlayerVelocity() : Vector3{};
}

inline bool IsInSwordTornadoMode() {
    PlayerController* p = Player();
    return p && p->isInSwordTornadoMode;
}

inline void IncreaseSwordProgress() {
    if (PlayerController* p = Player()) p->IncreaseSwordProgress();
}

inline ObjectPool* ProjectilePool() {
    Controller* hub = Controller::self();
    EnemyController* ec = hub ? hub->enemyController.get() : nullptr;
    return ec ? ec->projectilePool.get() : nullptr;
}

inline ObjectPool* ExplosivePool() {
    PlayerController* p = Player();
    return p ? p->explosivePool.get() : nullptr;
}

inline ObjectPool* SwordParticlePool() {
    PlayerController* p = Player();
    return p ? p->swordParticlePool.get() : nullptr;
}

/// Fires the pooled shot `shot` (placed by the caller) at `speed` (0: its own speed): the
/// speed is handed over just before the launch, which uses it up.
void Launch(GameObject& shot, float speed);

/// A pooled one-shot of the cue `cue` of the sound manager, with a light haptic when `light`
/// (a failure haptic otherwise). The haptic is felt even with sound off or no manager.
inline void PlayCue(Ref<AudioSource> SoundManager::*cue, bool light = true) {
    if (SoundManager* sm = SoundManager::Instance()) {
        if (AudioSource* s = (sm->*cue).get()) sm->PoolAndPlay(s->gameObject());
    }
    if (light) SoundManager::HapticLight();
    else SoundManager::HapticFail();
}

/// + with probability 2/3: an integer drawn from {0, 1, 2} is not 0.
inline float RandomSign() { return Random::Range(0, 3) != 0 ? 1.0f : -1.0f; }

}  // namespace drelk::EnemyLinks

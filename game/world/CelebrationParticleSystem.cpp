/*
 * Runs a small pool of particle systems in which an inactive object marks a free one. Each Update
 * first frees the stopped systems, then launches a burst or advances the timer, and after Disable
 * waits for the pool to empty before switching its own object off.
 */
#include "game/world/CelebrationParticleSystem.h"

#include "platform/engine/random.h"
#include "platform/engine/time.h"

namespace drelk {

void CelebrationParticleSystem::Describe(TypeBuilder<CelebrationParticleSystem>& t) {
    t.Field("particleSystems", &CelebrationParticleSystem::particleSystems)
        .Field("maxWaitForNextParticle", &CelebrationParticleSystem::maxWaitForNextParticle)
        .Field("minRandomXRange", &CelebrationParticleSystem::minRandomXRange)
        .Field("maxRandomXRange", &CelebrationParticleSystem::maxRandomXRange)
        .Field("minRandomYRange", &CelebrationParticleSystem::minRandomYRange)
        .Field("maxRandomYRange", &CelebrationParticleSystem::maxRandomYRange)
        .Field("time", &CelebrationParticleSystem::time)
        .Field("isDisable", &CelebrationParticleSystem::isDisable)
        .Op("Disable", &CelebrationParticleSystem::Disable)
        .Op("PlayParticle", &CelebrationParticleSystem::PlayParticle);
}

void CelebrationParticleSystem::Update() {
    for (const Ref<ParticleSystem>& p : particleSystems)
        if (p && p->gameObject()->activeSelf() && p->isStopped()) p->gameObject()->SetActive(false);

    // The timer resets even when no system was free, so that burst is skipped, not queued. With a
    // wait of 1 and frames of 0.25 s, a launch comes every sixth frame, as 1.0 does not yet exceed
    // 1.
    if (time > 1 && !isDisable) {
        PlayParticle();
        time = 0;
    } else {
        time += Time::deltaTime() / maxWaitForNextParticle;
    }

    if (!isDisable) return;
    // Null entries don't hold the shutdown back; an empty list ends it at once.
    for (const Ref<ParticleSystem>& p : particleSystems)
        if (p && p->gameObject()->activeSelf()) return;
    gameObject()->SetActive(false);
}

void CelebrationParticleSystem::Disable() { isDisable = true; }

void CelebrationParticleSystem::PlayParticle() {
    ParticleSystem* p = GetInactiveParticle();
    if (!p) return;
    // Activating the object also takes it out of GetInactiveParticle's choice.
    p->gameObject()->SetActive(true);
    p->transform()->SetLocalPosition(
        {Random::Range(minRandomXRange, maxRandomXRange), Random::Range(minRandomYRange, maxRandomYRange), 0});
    p->Play();
}

ParticleSystem* CelebrationParticleSystem::GetInactiveParticle() const {
    for (const Ref<ParticleSystem>& p : particleSystems)
        if (p && !p->gameObject()->activeSelf()) return p.get();
    return nullptr;
}

}  // namespace drelk

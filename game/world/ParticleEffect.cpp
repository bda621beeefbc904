/*
 * Finds the particle system on its own object at Start and deactivates that object once the system
 * has stopped.
 */
#include "game/world/ParticleEffect.h"

namespace drelk {

void ParticleEffect::Describe(TypeBuilder<ParticleEffect>& t) { t.Field("ps", &ParticleEffect::ps); }

void ParticleEffect::Start() { ps = GetComponent<ParticleSystem>(); }

void ParticleEffect::Update() {
    if (ps && ps->isStopped()) gameObject()->SetActive(false);
}

}  // namespace drelk

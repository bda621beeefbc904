/*
 * Starts a group of particle systems together and deactivates the object when none is still
 * running. Null entries are ignored, so an empty list ends at the first Update.
 */
#include "game/world/ParticleEffects.h"

namespace drelk {

void ParticleEffects::Describe(TypeBuilder<ParticleEffects>& t) {
    t.Field("ps", &ParticleEffects::ps).Field("isToDisable", &ParticleEffects::isToDisable);
}

void ParticleEffects::OnEnable() {
    for (const Ref<ParticleSystem>& p : ps)
        if (p) p->Play();
}

void ParticleEffects::Update() {
    for (const Ref<ParticleSystem>& p : ps)
        if (p && !p->isStopped()) return;
    gameObject()->SetActive(false);
}

}  // namespace drelk

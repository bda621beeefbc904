#pragma once
// The level-win celebration: keeps launching bursts from a set of particle systems at random
// spots a little over once a second until Disable, then switches itself off once the last
// running burst has finished.
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/particles.h"

namespace drelk {

class CelebrationParticleSystem : public Component {
    DRELK_COMPONENT(CelebrationParticleSystem, Component)
public:
    /// The burst systems; an idle one has its object inactive.
    std::vector<Ref<ParticleSystem>> particleSystems;
    /// Seconds between bursts.
    float maxWaitForNextParticle = 1;
    /// Range of a burst's local position (x, y, 0).
    float minRandomXRange = -1;
    float maxRandomXRange = 1;
    float minRandomYRange = 0;
    float maxRandomYRange = 2;
    /// Burst timer, 0..1.
    float time = 0;
    bool isDisable = false;

    void Update() override;

    /// No more bursts; the object switches off once every burst has finished.
    void Disable();
    /// Launches one burst from the first idle system; none idle: no burst.
    void PlayParticle();
    /// The first system in order whose object is inactive, or nullptr.
    ParticleSystem* GetInactiveParticle() const;

    static void Describe(TypeBuilder<CelebrationParticleSystem>& t);
};

}  // namespace drelk

#pragma once
// An effect made of several particle systems: all start when the object is enabled, and the
// object switches off once every one of them has stopped (the longest decides).
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/particles.h"

namespace drelk {

class ParticleEffects : public Component {
    DRELK_COMPONENT(ParticleEffects, Component)
public:
    std::vector<Ref<ParticleSystem>> ps;
    /// Content flag kept for effects that are switched off from outside; the self-tidying
    /// happens either way.
    bool isToDisable = false;

    void OnEnable() override;
    void Update() override;

    static void Describe(TypeBuilder<ParticleEffects>& t);
};

}  // namespace drelk

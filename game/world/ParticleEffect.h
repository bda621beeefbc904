#pragma once
// A pooled or pre-placed particle effect that switches its object off once its particle system
// has stopped, which hands it back to its pool.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/particles.h"

namespace drelk {

class ParticleEffect : public Component {
    DRELK_COMPONENT(ParticleEffect, Component)
public:
    /// Taken from its own object at the first frame.
    Ref<ParticleSystem> ps;

    void Start() override;
    void Update() override;

    static void Describe(TypeBuilder<ParticleEffect>& t);
};

}  // namespace drelk

#pragma once
// An expanding ring that fades out in half a second and then switches itself off.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/particles.h"
#include "platform/renderers.h"

namespace drelk {

class PerfectCircle : public Component {
    DRELK_COMPONENT(PerfectCircle, Component)
public:
    static constexpr float kFadeDuration = 0.5f;

    Ref<SpriteRenderer> sprite;
    /// Growth of the ring's scale, units per second on each axis.
    float scaleSpeed = 5;
    Ref<ParticleSystem> ps;

    void OnEnable() override;
    void Update() override;

    static void Describe(TypeBuilder<PerfectCircle>& t);
};

}  // namespace drelk

#pragma once
// A puff of dust under the hero's feet at each step while it runs on the ground: a few particles
// emitted by a system beside the feet, left and right foot in turn. The particles live in world
// space, so they stay where the foot came down while the hero runs on.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/particles.h"

namespace drelk {

class PlayerView;

class FootDust : public Component {
    DRELK_COMPONENT(FootDust, Component)
public:
    Ref<PlayerView> view;        ///< content: the hero whose steps raise the dust
    Ref<ParticleSystem> ps;      ///< content: the dust, on this object (emits only when told)
    float stepSeconds = 0.25f;   ///< time between two steps of the run
    int puff = 5;                ///< particles per step
    float footApart = 0.18f;     ///< metres from the middle to each foot

    void Update() override;

    /// Steps that raised dust since the start.
    int steps() const { return steps_; }

    static void Describe(TypeBuilder<FootDust>& t);

private:
    float t_ = 0;
    int steps_ = 0;
};

}  // namespace drelk

#pragma once
// Sits on the finish spot's trigger (layer 15) and holds its celebration effect; the player
// activates that effect's object when it reaches the spot.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/particles.h"

namespace drelk {

class FinishSpotView : public Component {
    DRELK_COMPONENT(FinishSpotView, Component)
public:
    Ref<ParticleSystem> particleSystem;

    static void Describe(TypeBuilder<FinishSpotView>& t) { t.Field("particleSystem", &FinishSpotView::particleSystem); }
};

}  // namespace drelk

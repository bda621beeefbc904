#pragma once
// Sits on the animated character model and turns the run animation's marked frames into sword
// throws, so the swords fly out in the rhythm of the run.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class PlayerAnimEvent : public Component {
    DRELK_COMPONENT(PlayerAnimEvent, Component)
public:
    /// `Controller::self->playerController->ThrowSword()`.
    void ThrowSword();

    static void Describe(TypeBuilder<PlayerAnimEvent>& t) { t.Op("ThrowSword", &PlayerAnimEvent::ThrowSword); }
};

}  // namespace drelk

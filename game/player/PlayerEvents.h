#pragma once
// What hazard and pick-up content binds its event lists to for the player's health: a blast at
// a position (`PlayerController::CheckToDecreaseLife`) and a health pick-up
// (`PlayerView::IncreaseLife`).
//
// Templates (a barrel, a shell, a thrown rock, a pick-up) cannot point at the game scene's
// player (a template's references stay inside it), so a template carries one of these and binds
// to it, giving the blast's position as {"positionOf": ...}; each call goes on to the live
// hub's player. With no live player (a template, a test without a scene) the calls do nothing.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class PlayerEvents : public Component {
    DRELK_COMPONENT(PlayerEvents, Component)
public:
    /// PlayerController::CheckToDecreaseLife on the live player: 10 health when the player is
    /// within 3.5 units of `pos`.
    void CheckToDecreaseLife(Vector3 pos, bool destroyVehicle);
    /// PlayerView::IncreaseLife on the live player: 20 health, at most 100.
    void IncreaseLife();

    static void Describe(TypeBuilder<PlayerEvents>& t);
};

}  // namespace drelk

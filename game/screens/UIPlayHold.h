#pragma once
// On the menu's play button: "HOLD TO RUN" taken at its word. A press on the button starts the
// game at once (with the button cue) and hands the finger to the on-screen joystick, so the
// same touch keeps the hero running while it is held and steers it when it drags, as a touch
// anywhere else on the menu does. A tap still starts the game; it no longer waits for the
// release. Where play cannot start (a game runs or is over, the shop is open) or the joystick
// would not start it (the boss introduction) the press is left to the button.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIPlayHold : public Component, public IPointerDownHandler {
    DRELK_COMPONENT(UIPlayHold, Component)
public:
    void OnPointerDown(PointerEventData& e) override;

    static void Describe(TypeBuilder<UIPlayHold>&) {}
};

}  // namespace drelk

#include "game/screens/UIPlayHold.h"

#include "game/audio/SoundManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/player/PlayerController.h"
#include "game/player/VirtualJoystick.h"
#include "game/screens/UIPurchase.h"

namespace drelk {

void UIPlayHold::OnPointerDown(PointerEventData&) {
    // The same guard as the button's own Play: only from the menu, once.
    if (GlobalData::isInGamePlay || GlobalData::isToMove || GlobalData::isGameOver || UIPurchase::Instance()) return;
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    VirtualJoystick* joystick = pc ? pc->virtualJoystick.get() : nullptr;
    // The joystick starts no game while the camera introduces a boss; the button's own Play
    // (on release) still does.
    if (!joystick || !joystick->isActiveAndEnabled() || pc->isBossFocusing) return;
    if (SoundManager* sound = SoundManager::Instance()) SoundManager::PlaySound(sound->button.get());
    // The joystick's press starts the game (it does so from the menu) and keeps the finger.
    Ui::HandOverPointer(joystick->gameObject());
}

}  // namespace drelk

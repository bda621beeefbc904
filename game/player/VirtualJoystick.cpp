#include "game/player/VirtualJoystick.h"

#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/player/InputDirection.h"
#include "game/player/PlayerController.h"
#include "game/screens/UIPurchase.h"
#include "platform/input.h"

namespace drelk {

void VirtualJoystick::Describe(TypeBuilder<VirtualJoystick>& t) {
    t.Field("bgImg", &VirtualJoystick::bgImg)
        .Field("jsImg", &VirtualJoystick::jsImg)
        .Field("jstick", &VirtualJoystick::jstick)
        .Field("distance", &VirtualJoystick::distance)
        .Field("startPosition", &VirtualJoystick::startPosition);
}

void VirtualJoystick::Start() {
    mainCam = Camera::main();
    InputDirection = Vector3::zero();
    Input::SetMultiTouchEnabled(false);
    ShowRing(false);
}

void VirtualJoystick::OnPointerDown(PointerEventData& e) {
    touchDown = true;
    Step(e.position);
}

void VirtualJoystick::OnDrag(PointerEventData& e) { Step(e.position); }

void VirtualJoystick::OnPointerUp(PointerEventData& e) {
    touchDown = false;
    InputDirection = Vector3::zero();
    if (RectTransform* knob = jsImg ? jsImg->rectTransform() : nullptr) knob->anchoredPosition = {0, 0};
    ShowRing(false);
}

void VirtualJoystick::ShowRing(bool on) {
    for (Image* image : {bgImg.get(), jsImg.get()})
        if (image && image->enabled() != on) image->SetEnabled(on);
}

namespace {

// A game starts from the joystick only from the menu: not while one runs or has ended, not
// over the shop, not while the camera introduces a boss, and only once per touch (play start
// sets isToMove before the HUD raises isInGamePlay).
bool MayStartGame() {
    if (GlobalData::isInGamePlay || GlobalData::isGameOver || GlobalData::isToMove) return false;
    if (UIPurchase::Instance()) return false;
    const Controller* hub = Controller::self();
    if (!hub) return false;
    if (const PlayerController* pc = hub->playerController.get(); pc && pc->isBossFocusing) return false;
    return hub->gameController.get() != nullptr;
}

}  // namespace

void VirtualJoystick::OnDisable() { touchDown = false; }

void VirtualJoystick::Update() {
    if (GlobalData::isGameOver) ShowRing(false);
    // A touch that came down while no game could start (the boss introduction) starts one as
    // soon as it may, without waiting for the finger to move.
    if (touchDown && Input::GetMouseButton(0) && MayStartGame()) Controller::self()->gameController->DoPlay();
}

void VirtualJoystick::Step(Vector2 screenPosition) {
    RectTransform* knob = jsImg ? jsImg->rectTransform() : nullptr;
    if (Input::GetMouseButtonDown(0)) {
        PlaceAt(screenPosition);
        ShowRing(!GlobalData::isGameOver);
        if (knob) startPosition = knob->anchoredPosition;
    }
    // Measured before the knob moves for this event: the strength trails the finger by one event.
    if (knob) distance = InputDirection::Strength(startPosition, knob->anchoredPosition);

    if (MayStartGame()) Controller::self()->gameController->DoPlay();

    RectTransform* base = bgImg ? bgImg->rectTransform() : nullptr;
    Vector2 local;
    if (!base || !base->ScreenPointToLocalPoint(screenPosition, local)) return;
    const Vector2 size = base->rect().size();
    InputDirection = InputDirection::FromLocalPoint(local, size);
    if (knob) knob->anchoredPosition = InputDirection::KnobPosition(InputDirection, size);
}

void VirtualJoystick::PlaceAt(Vector2 screenPosition) {
    Transform* root = jstick.get();
    if (!root) return;
    if (auto* rt = root->gameObject()->GetComponent<RectTransform>()) {
        // A UI object is placed by its rectangle, not its transform: move its pivot onto the
        // finger. The offset is measured in its own space, which differs from its parent's only
        // by its own scale (the joystick is never rotated).
        Vector2 offset;
        if (!rt->ScreenPointToLocalPoint(screenPosition, offset)) return;
        const Vector3 s = root->localScale();
        rt->anchoredPosition += Vector2{offset.x * s.x, offset.y * s.y};
        return;
    }
    if (Camera* cam = mainCam.get()) root->SetPosition(cam->ScreenToWorldPoint({screenPosition.x, screenPosition.y, 1}));
}

}  // namespace drelk

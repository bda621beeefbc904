/*
 * Drives one canvas that holds two windows, a reward window and a coin offer. Open and
 * OpenCoinPopUp both lead to OpenSequence, while Close, ButtonAction and Cancel lead to
 * CloseSequence, and a bool picks the window each time. A closing needs the same bool as its
 * opening, because it zooms only that window. The callback given to Open stays in isSubmitClicked,
 * and closings receive a copy, so it remains until the next Open replaces it.
 */
#include "game/screens/IncentivePopUp.h"

#include <utility>

#include "game/audio/SoundManager.h"
#include "game/foundation/Actions.h"
#include "game/screens/DialogMotion.h"
#include "game/services/AdService.h"
#include "platform/camera.h"
#include "platform/engine.h"

namespace drelk {

namespace {
using dialog::kAnimSeconds;
using dialog::kGone;
using dialog::kOvershoot;
using dialog::kPanelAlpha;
using dialog::PlayCue;
using dialog::SetShown;
constexpr Vector3 kRest{1, 1, 1};
}  // namespace

// The strings are the names content uses, so they must stay as they are when a member is renamed.
// "Close" is bound to CloseOp because Close itself takes a callback.
void IncentivePopUp::Describe(TypeBuilder<IncentivePopUp>& t) {
    t.Field("canvas", &IncentivePopUp::canvas)
        .Field("panel", &IncentivePopUp::panel)
        .Field("popUpBox", &IncentivePopUp::popUpBox)
        .Field("coinPopUpBox", &IncentivePopUp::coinPopUpBox)
        .Field("buttonTextValue", &IncentivePopUp::buttonTextValue)
        .Field("details", &IncentivePopUp::details)
        .Field("characterHolder", &IncentivePopUp::characterHolder)
        .Field("characterImage", &IncentivePopUp::characterImage)
        .Field("watchAd", &IncentivePopUp::watchAd)
        .Field("showedCharacter", &IncentivePopUp::showedCharacter)
        .Field("cancelAnimation", &IncentivePopUp::cancelAnimation)
        .Op("OpenCoinPopUp", &IncentivePopUp::OpenCoinPopUp)
        .Op("ActiveCharacterHolder", &IncentivePopUp::ActiveCharacterHolder)
        .Op("ButtonAction", &IncentivePopUp::ButtonAction)
        .Op("Close", &IncentivePopUp::CloseOp)
        .Op("Cancel", &IncentivePopUp::Cancel)
        .Op("FadePanel", &IncentivePopUp::FadePanel);
}

void IncentivePopUp::Awake() {
    // A later dialog stops here while the first lives, so its canvas is neither hidden nor pointed
    // at the camera.
    if (instance_) return;
    instance_ = this;
    SetCanvasShown(false);
    PointAtMainCamera();
}

void IncentivePopUp::Update() {
    if (Input::GetKeyDown(KeyCode::C)) OpenCoinPopUp();
}

void IncentivePopUp::SetCanvasShown(bool on) {
    // The canvas component, not its object: this component keeps its sequences and its Update.
    if (canvas) canvas->SetEnabled(on);
}

// Repeated at each opening, since the main camera may have changed since Awake. Without a main
// camera the canvas link is cleared.
void IncentivePopUp::PointAtMainCamera() {
    if (!canvas) return;
    const Camera* main = Camera::main();
    canvas->worldCamera = main ? main->gameObject() : nullptr;
}

void IncentivePopUp::Open(std::string_view detailsText, std::string_view buttonText, bool isToActiveCharacterHolder,
                          Callback isButtonClicked) {
    if (characterImage) SetShown(characterImage->gameObject(), false);
    PointAtMainCamera();
    PlayCue(&SoundManager::popUp);

    isSubmitClicked = std::move(isButtonClicked);
    if (details) {
        details->SetText(detailsText);
        SetShown(details->gameObject(), true);
    }
    // Resets the holder that an earlier Open may have shown. This has to come before
    // ActiveCharacterHolder, which swaps text for holder; the other way round the reset would undo
    // the swap.
    SetShown(characterHolder.get(), false);
    if (isToActiveCharacterHolder) ActiveCharacterHolder();
    // An empty caption keeps the one the button has.
    if (!buttonText.empty() && buttonTextValue) buttonTextValue->SetText(buttonText);

    StartSequence(OpenSequence(false));
}

void IncentivePopUp::ActiveCharacterHolder() {
    SetShown(characterHolder.get(), true);
    if (details) SetShown(details->gameObject(), false);
}

void IncentivePopUp::OpenCoinPopUp() {
    PointAtMainCamera();
    StartSequence(OpenSequence(true));
}

void IncentivePopUp::ButtonAction() {
    if (cancelAnimation) {
        // The callback has already run here, so the closing gets none; passing it on would call it
        // twice.
        if (isSubmitClicked) isSubmitClicked(true);
        Close(nullptr);
    } else {
        Close(isSubmitClicked);
    }
}

void IncentivePopUp::Close(Callback isClicked) { StartSequence(CloseSequence(std::move(isClicked), false)); }

// Also hands over the kept callback for the coin offer, although OpenCoinPopUp never sets one: it
// is whatever the last Open stored.
void IncentivePopUp::Cancel(bool isCoinPopUp) { StartSequence(CloseSequence(isSubmitClicked, isCoinPopUp)); }

void IncentivePopUp::FadePanel(float alpha) {
    if (!panel) return;
    if (alpha == 1.0f) {
        Color c = panel->color;
        c.a = 0;
        panel->color = c;
    }
    StartSequence(Actions::FadeTo(ColorTarget::Field(panel.get()), alpha, kAnimSeconds));
}

Sequence IncentivePopUp::OpenSequence(bool isCoinPopUp) {
    SetCanvasShown(true);
    StartSequence(Actions::FadeTo(ColorTarget::Field(panel.get()), kPanelAlpha, kAnimSeconds));
    // Both windows shrink to nothing before either is activated, so neither flashes at its old
    // size before the zoom starts.
    if (popUpBox) popUpBox->transform()->SetLocalScale(kGone);
    if (coinPopUpBox) coinPopUpBox->transform()->SetLocalScale(kGone);
    if (isCoinPopUp) {
        SetShown(popUpBox.get(), false);
        SetShown(coinPopUpBox.get(), true);
        // Video availability is read once per opening; the button does not follow later changes
        // while the window is up.
        SetShown(watchAd.get(), AdService::IsVideoAvailable());
    } else {
        SetShown(popUpBox.get(), true);
        SetShown(coinPopUpBox.get(), false);
    }
    const Ref<GameObject> window = Window(isCoinPopUp);
    co_await Actions::ZoomTo(window.get(), kOvershoot, kAnimSeconds);
    // Not awaited: isOpen turns true about 0.2 s after the start, while the window still settles
    // from 1.1 to 1 until about 0.4 s.
    StartSequence(Actions::ZoomTo(window.get(), kRest, kAnimSeconds));
    isOpen = true;
}

Sequence IncentivePopUp::CloseSequence(Callback isClicked, bool isCoinPopUp) {
    const Ref<GameObject> window = Window(isCoinPopUp);
    StartSequence(Actions::FadeTo(ColorTarget::Field(panel.get()), 0, kAnimSeconds));
    co_await Actions::ZoomTo(window.get(), kOvershoot, kAnimSeconds);
    co_await Actions::ZoomTo(window.get(), kGone, kAnimSeconds);
    SetCanvasShown(false);
    isOpen = false;
    // Runs after the canvas is hidden and isOpen cleared, so the callback sees a closed dialog.
    // The shown character is destroyed only afterwards and still exists during the call.
    if (isClicked) isClicked(true);
    if (showedCharacter) Destroy(showedCharacter.get());
}

}  // namespace drelk

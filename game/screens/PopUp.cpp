/*
 * Runs one canvas with two windows: a message window, opened with a zoom or at once, and a revive
 * window that comes and goes without animation. A request arrives through ShowRequest or a direct
 * Open, which stores both callbacks and fills in the texts; Submit and Cancel then pass the
 * matching callback to Close. The flags opening_, isOpen and closing_ follow the message window
 * through its sequences, so a change that starts or stops a sequence must keep them in step.
 */
#include "game/screens/PopUp.h"

#include <utility>

#include "game/audio/SoundManager.h"
#include "game/screens/DialogMotion.h"
#include "game/foundation/Actions.h"
#include "platform/engine.h"

namespace drelk {

namespace {
using dialog::kAnimSeconds;
using dialog::kGone;
using dialog::kOvershoot;
using dialog::kPanelAlpha;
using dialog::PlayCue;
using dialog::SetShown;
constexpr Vector3 kRest{1, 1, 0};
}  // namespace

// "Close" and "OpenRevivePopUp" go through wrappers that pass null callbacks, so a revive window
// opened from content closes without calling anything.
void PopUp::Describe(TypeBuilder<PopUp>& t) {
    t.Field("canvas", &PopUp::canvas)
        .Field("panel", &PopUp::panel)
        .Field("popUpBox", &PopUp::popUpBox)
        .Field("revivePopUp", &PopUp::revivePopUp)
        .Field("submit", &PopUp::submit)
        .Field("cancel", &PopUp::cancel)
        .Field("submitTextValue", &PopUp::submitTextValue)
        .Field("cancelTextValue", &PopUp::cancelTextValue)
        .Field("details", &PopUp::details)
        .Field("cancelAnimation", &PopUp::cancelAnimation)
        .Op("Submit", &PopUp::Submit)
        .Op("Cancel", &PopUp::Cancel)
        .Op("Close", &PopUp::CloseOp)
        .Op("OpenRevivePopUp", &PopUp::OpenRevivePopUpOp)
        .Op("FadePanel", &PopUp::FadePanel);
}

void PopUp::Awake() {
    // Set even by a later dialog that does not become Instance. This does no harm to the requests,
    // since ShowRequest is static and looks up the live instance each time.
    Dialog::SetShower(&PopUp::ShowRequest);
    if (instance_) return;
    instance_ = this;
    SetCanvasShown(false);
}

bool PopUp::ShowRequest(DialogRequest request) {
    PopUp* popUp = Instance();
    // False tells the caller that no dialog took the question; neither of its callbacks will be
    // called.
    if (!popUp) return false;
    popUp->Open(request.title, request.details, request.submitText, request.cancelText, request.cancelAnimation,
                std::move(request.onSubmit), std::move(request.onCancel));
    return true;
}

void PopUp::SetCanvasShown(bool on) {
    // The canvas component, not its object: this component's sequences must keep running.
    if (canvas) canvas->SetEnabled(on);
}

void PopUp::Open(std::string_view title, std::string_view detailsText, std::string_view submitText,
                 std::string_view cancelText, bool atOnce, Callback onSubmit, Callback onCancel) {
    (void)title;  // dialogs have no title line
    SetShown(revivePopUp.get(), false);
    SetShown(popUpBox.get(), true);
    PlayCue(&SoundManager::popUp);

    isSubmitClicked = std::move(onSubmit);
    isCancelClicked = std::move(onCancel);
    // Stored as well as used below, because Submit reads it later to decide whether the callback
    // runs before or after the closing.
    cancelAnimation = atOnce;
    if (details) details->SetText(detailsText);

    // Both buttons start hidden, so one left visible by an earlier Open does not stay when its new
    // caption is empty.
    SetShown(submit.get(), false);
    SetShown(cancel.get(), false);
    if (!submitText.empty()) {
        SetShown(submit.get(), true);
        if (submitTextValue) submitTextValue->SetText(submitText);
    }
    if (!cancelText.empty()) {
        SetShown(cancel.get(), true);
        if (cancelTextValue) cancelTextValue->SetText(cancelText);
    }

    if (cancelAnimation) OpenAtOnce();
    else StartSequence(OpenSequence());
}

// Closing is covered too, since isOpen stays true until CloseSequence ends.
bool PopUp::IsShowing() const { return opening_ || isOpen; }

// Sets directly what OpenSequence reaches by animation: panel alpha 0.7, window at rest scale,
// isOpen true. It never sets opening_, so a Close right after it goes straight to the closing
// animation.
void PopUp::OpenAtOnce() {
    SetCanvasShown(true);
    if (panel) {
        Color c = panel->color;
        c.a = kPanelAlpha;
        panel->color = c;
    }
    if (popUpBox) popUpBox->transform()->SetLocalScale(kRest);
    isOpen = true;
}

Sequence PopUp::OpenSequence() {
    opening_ = true;
    SetCanvasShown(true);
    StartSequence(Actions::FadeTo(ColorTarget::Field(panel.get()), kPanelAlpha, kAnimSeconds));
    if (popUpBox) popUpBox->transform()->SetLocalScale(kGone);
    co_await Actions::ZoomTo(popUpBox.get(), kOvershoot, kAnimSeconds);
    // The settling zoom runs on its own, so the dialog counts as open after about 0.2 s instead of
    // 0.4 s.
    StartSequence(Actions::ZoomTo(popUpBox.get(), kRest, kAnimSeconds));
    opening_ = false;
    isOpen = true;
}

void PopUp::OpenRevivePopUp(Callback onSubmit, Callback onCancel) {
    SetShown(popUpBox.get(), false);
    SetCanvasShown(true);
    SetShown(revivePopUp.get(), true);
    isSubmitClicked = std::move(onSubmit);
    isCancelClicked = std::move(onCancel);
    isOpen = true;
}

void PopUp::Submit() {
    PlayCue(&SoundManager::button);
    if (cancelAnimation) {
        if (isSubmitClicked) isSubmitClicked(true);
        Close(nullptr);
    } else {
        Close(isSubmitClicked);
    }
}

void PopUp::Cancel() {
    PlayCue(&SoundManager::button);
    Close(isCancelClicked);
}

void PopUp::Close(Callback isClicked) {
    // The revive window's own active state selects this path, which is why Open hides that window
    // first; otherwise closing a message would skip its animation.
    if (revivePopUp && revivePopUp->activeSelf()) {
        SetShown(revivePopUp.get(), false);
        SetCanvasShown(false);
        isOpen = false;
        if (isClicked) isClicked(true);
        return;
    }
    if (opening_) {
        // Closed while still zooming in: the opening must not finish over the closing (and
        // mark the dialog open again once it has gone).
        StopAllSequences();
        opening_ = false;
        isOpen = true;  // until the closing ends, as for an open dialog
    }
    StartSequence(CloseSequence(std::move(isClicked)));
}

Sequence PopUp::CloseSequence(Callback isClicked) {
    closing_ = true;
    StartSequence(Actions::FadeTo(ColorTarget::Field(panel.get()), 0, kAnimSeconds));
    co_await Actions::ZoomTo(popUpBox.get(), kOvershoot, kAnimSeconds);
    co_await Actions::ZoomTo(popUpBox.get(), kGone, kAnimSeconds);
    SetCanvasShown(false);
    isOpen = false;
    closing_ = false;
    // Called last, with the canvas hidden and the flags cleared, so a callback that opens the
    // dialog again is not overwritten by the end of this closing.
    if (isClicked) isClicked(true);
}

void PopUp::FadePanel(float alpha) {
    if (!panel) return;
    // Exactly 1 restarts from transparent, giving a full 0 to 1 fade; other values start from the
    // current alpha, for example 0.7 to 0.
    if (alpha == 1.0f) {
        Color c = panel->color;
        c.a = 0;
        panel->color = c;
    }
    StartSequence(Actions::FadeTo(ColorTarget::Field(panel.get()), alpha, kAnimSeconds));
}

}  // namespace drelk

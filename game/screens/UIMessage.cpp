/*
 * Show switches an object on and restarts the timer; Update runs that timer down and switches the
 * object off.
 */
#include "game/screens/UIMessage.h"

#include "platform/engine.h"

namespace drelk {

void UIMessage::Describe(TypeBuilder<UIMessage>& t) { t.Op("Show", &UIMessage::Show); }

void UIMessage::Awake() {
    if (!instance_) instance_ = this;
}

void UIMessage::Show(GameObject* g) {
    currentMessageOb = g;
    if (g) g->SetActive(true);
    dt = 0;
    isShowing = true;
}

void UIMessage::Update() {
    if (!isShowing) return;
    // Hiding waits for the frame after dt reaches 1.
    if (dt < 1) {
        dt += Time::deltaTime() / kShowSeconds;
        return;
    }
    if (currentMessageOb) currentMessageOb->SetActive(false);
    isShowing = false;
}

}  // namespace drelk

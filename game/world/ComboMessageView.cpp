#include "game/world/ComboMessageView.h"

#include <utility>

#include "game/flow/GlobalData.h"
#include "platform/engine/time.h"

namespace drelk {

void ComboMessageView::Describe(TypeBuilder<ComboMessageView>& t) {
    t.Field("anim", &ComboMessageView::anim)
        .Field("message", &ComboMessageView::message)
        .Field("dt", &ComboMessageView::dt)
        .Op("Show", &ComboMessageView::Show)
        .Op("Hide", &ComboMessageView::Hide);
}

void ComboMessageView::Show(std::string msg) {
    // A kill that lands after the level ended (a ragdoll rolling into another) scores no banner
    // over the results.
    if (GlobalData::isGameOver) return;
    dt = 0;
    if (message) message->SetText(msg);
    gameObject()->SetActive(true);
    if (anim) anim->SetTrigger("Action");
}

void ComboMessageView::Update() {
    if (GlobalData::isGameOver) Hide();  // the banner belongs to play, not to its results
    else if (dt < 1) dt += Time::deltaTime() / kShowDuration;
    else Hide();
}

void ComboMessageView::Hide() {
    dt = 0;
    gameObject()->SetActive(false);
}

}  // namespace drelk

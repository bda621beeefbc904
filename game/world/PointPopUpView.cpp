/*
 * Lets a pop-up be switched off by a bound content call, or by its own per-frame check for game
 * over.
 */
#include "game/world/PointPopUpView.h"

#include "game/flow/GlobalData.h"

namespace drelk {

void PointPopUpView::Describe(TypeBuilder<PointPopUpView>& t) {
    t.Field("text", &PointPopUpView::text).Op("Disable", &PointPopUpView::Disable);
}

void PointPopUpView::Disable() { gameObject()->SetActive(false); }

void PointPopUpView::Update() {
    if (GlobalData::isGameOver) Disable();
}

}  // namespace drelk

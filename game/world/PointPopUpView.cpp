/*
 * Exposes a text reference and a Disable operation that deactivates the pop-up's object.
 */
#include "game/world/PointPopUpView.h"

namespace drelk {

void PointPopUpView::Describe(TypeBuilder<PointPopUpView>& t) {
    t.Field("text", &PointPopUpView::text).Op("Disable", &PointPopUpView::Disable);
}

void PointPopUpView::Disable() { gameObject()->SetActive(false); }

}  // namespace drelk

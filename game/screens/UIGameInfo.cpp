/*
 * Keeps the first live information panel reachable through Instance and lets content hide it.
 */
#include "game/screens/UIGameInfo.h"

namespace drelk {

void UIGameInfo::Describe(TypeBuilder<UIGameInfo>& t) { t.Op("Hide", &UIGameInfo::Hide); }

void UIGameInfo::Awake() {
    if (!instance_) instance_ = this;
}

void UIGameInfo::Hide() { gameObject()->SetActive(false); }

}  // namespace drelk

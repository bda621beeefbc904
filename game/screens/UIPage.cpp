/*
 * Finds the components on the page's object that implement a handler interface and passes them the
 * page's start or hide, skipping those already being destroyed.
 */
#include "game/screens/UIPage.h"

#include <vector>

namespace drelk {

void UIPage::Start() {
    // Collected first: a handler may add or remove components on this object.
    std::vector<Ref<Component>> targets;
    for (const auto& c : gameObject()->components())
        if (dynamic_cast<IUIEnableHandler*>(c.get()) && !c->IsDestroyRequested()) targets.emplace_back(c.get());
    for (const Ref<Component>& c : targets)
        if (auto* h = dynamic_cast<IUIEnableHandler*>(c.get())) h->OnUIEnable();
}

void UIPage::Hide(PageCallback isFinished) {
    std::vector<Ref<Component>> targets;
    for (const auto& c : gameObject()->components())
        if (dynamic_cast<IUIDisablingHandler*>(c.get()) && !c->IsDestroyRequested()) targets.emplace_back(c.get());
    // A handler may destroy others, or the page itself through the callback; an emptied Ref casts
    // to null and is skipped. Each handler receives its own copy of isFinished.
    for (const Ref<Component>& c : targets)
        if (auto* h = dynamic_cast<IUIDisablingHandler*>(c.get())) h->OnUIDisabling(isFinished);
}

int UIPage::disablingHandlerCount() const {
    int n = 0;
    for (const auto& c : gameObject()->components())
        if (dynamic_cast<IUIDisablingHandler*>(c.get()) && !c->IsDestroyRequested()) ++n;
    return n;
}

}  // namespace drelk

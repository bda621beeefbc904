#pragma once
// Holder of a remove-ads button (the menu's NO ADS, the shop's): it shows or hides its button
// each time the ad service checks whether ad removal has been bought (AdService::OnRemoveAdChecked), and the holder hides its button on its own
// first frame when ad removal is owned, so a bought ad removal never shows a button to buy it
// again, in this run or a later one.
//
// `instance()` is the first holder created while it lives. The show / hide operations reach
// every live holder: a page swap creates the new page's holder before the old page's is
// destroyed, so "the first one" alone would leave the newcomer's button out.
#include <vector>

#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class UIRemoveAd : public Component {
    DRELK_COMPONENT(UIRemoveAd, Component)
public:
    static UIRemoveAd* instance() { return instance_.get(); }

    /// The remove-ads button.
    Ref<GameObject> button;

    void Awake() override;
    /// Hides `button` when ad removal is owned.
    void Start() override;

    /// Hides / shows the button of every live holder.
    static void RemoveButton();
    static void ShowButton();

    static void Describe(TypeBuilder<UIRemoveAd>& t);

private:
    static void SetButtons(bool shown);
    static inline GameStatic<Ref<UIRemoveAd>> instance_;
    static inline GameStatic<std::vector<Ref<UIRemoveAd>>> holders_;
    EventConnection removeAdChecked_;
};

}  // namespace drelk

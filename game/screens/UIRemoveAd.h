#pragma once
// Holder of the shop's remove-ads button; the ad service shows or hides it once it knows whether
// ad removal has been bought. The first one created takes the slot.
#include "game/foundation/GameStatic.h"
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

    /// Hides / shows `button` (when a live holder exists).
    static void RemoveButton();
    static void ShowButton();

    static void Describe(TypeBuilder<UIRemoveAd>& t);

private:
    static inline GameStatic<Ref<UIRemoveAd>> instance_;
};

}  // namespace drelk

#pragma once
// The shop page's coin balance label. The first one created takes the slot; nothing is written
// while none lives.
#include "game/foundation/GameStatic.h"
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIPurchasePageCurrency : public Component {
    DRELK_COMPONENT(UIPurchasePageCurrency, Component)
public:
    static UIPurchasePageCurrency* Instance() { return instance_.get(); }

    Ref<Text> currencyText;
    Ref<Animator> anim;

    void Awake() override;

    /// `currencyText` shows `balance` in plain decimal (when a live label exists).
    static void UpdateCurrency(int balance);
    /// Sets the animation trigger "triggerNotEnoughRuby" (when a live label exists).
    static void NotEnoughCurrency();

    static void Describe(TypeBuilder<UIPurchasePageCurrency>& t);

private:
    static inline GameStatic<Ref<UIPurchasePageCurrency>> instance_;
};

}  // namespace drelk

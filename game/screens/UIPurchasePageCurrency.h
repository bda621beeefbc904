#pragma once
// The shop page's coin balance label; it follows the store's balance by itself. The first one
// created takes the slot that UpdateCurrency writes; nothing is written while none lives.
#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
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

    /// While enabled the label follows the store: it shows the stored "VIRTUAL_CURRENCY" balance
    /// when it is enabled and every new one the store raises (StoreManager::OnBalanceChanged).
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<UIPurchasePageCurrency>& t);

private:
    static inline GameStatic<Ref<UIPurchasePageCurrency>> instance_;
    void Show(int balance);
    EventConnection balanceChanged_;
};

}  // namespace drelk

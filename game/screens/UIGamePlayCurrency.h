#pragma once
// The coin balance label, on the menu, the HUD and the game-over page. Each label follows the
// store's balance by itself; the newest one created takes the slot that UpdateCurrency writes
// (each page brings its own), and nothing is written while none lives.
#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIGamePlayCurrency : public Component {
    DRELK_COMPONENT(UIGamePlayCurrency, Component)
public:
    static UIGamePlayCurrency* Instance() { return instance_.get(); }

    Ref<Text> currencyText;

    /// Always takes the slot, replacing an earlier widget.
    void Awake() override;

    /// `currencyText` shows `balance` in plain decimal.
    static void UpdateCurrency(int balance);

    /// While enabled the label follows the store: it shows the stored "VIRTUAL_CURRENCY" balance
    /// when it is enabled and every new one the store raises (StoreManager::OnBalanceChanged).
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<UIGamePlayCurrency>& t);

private:
    static inline GameStatic<Ref<UIGamePlayCurrency>> instance_;
    void Show(int balance);
    EventConnection balanceChanged_;
};

}  // namespace drelk

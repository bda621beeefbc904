#pragma once
// The coin balance label, on the menu, the HUD and the game-over page. The newest one created
// takes the slot (each page brings its own); nothing is written while none lives.
#include "game/foundation/GameStatic.h"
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

    static void Describe(TypeBuilder<UIGamePlayCurrency>& t);

private:
    static inline GameStatic<Ref<UIGamePlayCurrency>> instance_;
};

}  // namespace drelk

#pragma once
// An information panel that content can hide (its close control binds Hide).
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class UIGameInfo : public Component {
    DRELK_COMPONENT(UIGameInfo, Component)
public:
    static UIGameInfo* Instance() { return instance_.get(); }

    void Awake() override;
    /// Deactivates the panel's own object.
    void Hide();

    static void Describe(TypeBuilder<UIGameInfo>& t);

private:
    static inline GameStatic<Ref<UIGameInfo>> instance_;
};

}  // namespace drelk

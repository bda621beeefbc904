#pragma once
// Keeps one services object alive across every reload of the game scene: the first one created
// registers and is kept; the copy each reload brings destroys its own object on creation.
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class DontDestroy : public Component {
    DRELK_COMPONENT(DontDestroy, Component)
public:
    /// The kept one, while it lives.
    static DontDestroy* Instance() { return instance_.get(); }

    /// Another live instance: destroys this object. Otherwise registers and keeps this object
    /// (it must be a root object) across scene loads.
    void Awake() override;

private:
    static inline GameStatic<Ref<DontDestroy>> instance_;
};

}  // namespace drelk

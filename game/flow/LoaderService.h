#pragma once
// A busy overlay shown while the store works.
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class LoaderService : public Component {
    DRELK_COMPONENT(LoaderService, Component)
public:
    /// The first one created, while it is alive.
    static LoaderService* Instance() { return instance_.get(); }

    /// The overlay's object.
    Ref<GameObject> loader;

    void Awake() override;
    /// Activates the overlay.
    void Show();
    /// Deactivates the overlay.
    void Hide();

    static void Describe(TypeBuilder<LoaderService>& t) {
        t.Field("loader", &LoaderService::loader).Op("Show", &LoaderService::Show).Op("Hide", &LoaderService::Hide);
    }

private:
    static inline GameStatic<Ref<LoaderService>> instance_;
};

}  // namespace drelk

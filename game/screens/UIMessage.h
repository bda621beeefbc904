#pragma once
// A timed message: shows a given message object for about three seconds, then hides it. The
// content binds `Show` to its controls with the message object as argument. Showing another
// message before the first one has gone takes over the timer and leaves the first one shown.
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class UIMessage : public Component {
    DRELK_COMPONENT(UIMessage, Component)
public:
    /// Seconds a message stays.
    static constexpr float kShowSeconds = 3.0f;

    /// The first message component created, while it lives.
    static UIMessage* Instance() { return instance_.get(); }

    Ref<GameObject> currentMessageOb;
    /// Progress of the message's time, 0 to 1.
    float dt = 0;
    bool isShowing = false;

    void Awake() override;
    void Update() override;

    /// Shows `g` and starts its timer.
    void Show(GameObject* g);

    static void Describe(TypeBuilder<UIMessage>& t);

private:
    static inline GameStatic<Ref<UIMessage>> instance_;
};

}  // namespace drelk

#pragma once
// Runs content handlers each time its object is shown: a screen part that only some outcomes
// show (the won level's banner) starts what belongs to that outcome (the confetti and the win
// cue) without the screen's code knowing of it.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class OnEnableEvent : public Component {
    DRELK_COMPONENT(OnEnableEvent, Component)
public:
    /// Handlers run on every enable.
    EventList onEnable;

    void OnEnable() override { onEnable.Invoke(); }

    static void Describe(TypeBuilder<OnEnableEvent>& t) { t.Field("onEnable", &OnEnableEvent::onEnable); }
};

}  // namespace drelk

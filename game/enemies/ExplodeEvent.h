#pragma once
// Makes an object explode once: two pooled explosion effects, the explosion sound and a
// failure haptic. The pieces of a cut explosive carry a copy with `exploded` set, so they
// never explode. The blast's other effects (the health it costs a player nearby) are content:
// handlers bound to `onExplode`.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ExplodeEvent : public Component {
    DRELK_COMPONENT(ExplodeEvent, Component)
public:
    /// Once set the object never explodes.
    bool exploded = false;
    /// Handlers run once, when the object explodes.
    EventList onExplode;

    /// Explodes now (content binds it); does nothing the second time.
    void Explode();

    static void Describe(TypeBuilder<ExplodeEvent>& t);
};

}  // namespace drelk

#pragma once
// Marks an object as grass: the sword picks the grass-cut sound by it. While a level is being
// authored (never in play) it also varies hand-placed grass in height and turn.
#include "game/foundation/GameStatic.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class GrassView : public Component {
    DRELK_COMPONENT(GrassView, Component)
public:
    /// True only in the level-authoring tools; the game never sets it.
    static inline GameStatic<bool> isAuthoring = false;

    void OnEnable() override;

    static void Describe(TypeBuilder<GrassView>& t);
};

}  // namespace drelk

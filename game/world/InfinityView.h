#pragma once
// One tile of the endless floor. It notices when the floor has moved it and announces the move
// (OnChange) once it has stayed in its new place for 0.2 s, so listeners that redecorate a tile
// are not woken for every intermediate jump while the player hovers over a tile edge.
// It also announces once, 0.2 s after it starts.
#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class InfinityView : public Component {
    DRELK_COMPONENT(InfinityView, Component)
public:
    /// Listeners receive the tile whose move is announced (`currentVect` new, `lastVect` old).
    using Change = Event<InfinityView*>;
    static inline GameStatic<Change> OnChange;

    bool check = true;         ///< a move has been noticed and is being timed
    bool firstTime = true;     ///< no move has been announced yet
    float dt = 0;              ///< timer, 0 to 1 over 0.2 s
    Vector3 currentVect{};     ///< position at the last announcement
    Vector3 lastVect{};        ///< position before the last announcement
    Vector3 lastPosition{};    ///< position at the last announcement (compared each frame)

    /// Restarts the move timer: dt = 0, check = false.
    void Check();

    void Update() override;

    static void Describe(TypeBuilder<InfinityView>& t) {
        t.Field("check", &InfinityView::check)
            .Field("firstTime", &InfinityView::firstTime)
            .Field("dt", &InfinityView::dt)
            .Field("currentVect", &InfinityView::currentVect)
            .Field("lastVect", &InfinityView::lastVect)
            .Field("lastPosition", &InfinityView::lastPosition)
            .Op("Check", &InfinityView::Check);
    }
};

}  // namespace drelk

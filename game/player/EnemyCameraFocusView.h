#pragma once
// On a boss: its first frame holds the camera on the boss for three seconds (zoomed in, the
// boss taunting, the game not startable from the joystick), then hands the camera back to
// the player. A revived game (GlobalData::isReviveTaken) is already in play: no introduction.
// A touch held on the joystick through the introduction starts the game when it ends (the
// joystick does that).
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class EnemyView;

class EnemyCameraFocusView : public Component {
    DRELK_COMPONENT(EnemyCameraFocusView, Component)
public:
    Ref<EnemyView> enemyView;

    void Start() override;
    /// The introduction: focus on the boss, wait 3 s, focus back on the player.
    Sequence Focus();

    static void Describe(TypeBuilder<EnemyCameraFocusView>& t);
};

}  // namespace drelk

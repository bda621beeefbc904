#pragma once
// The small health bar over the player: it pops up when health changes and hides itself two
// seconds later, except while health is low (below 40), when it stays up and its animator
// makes it blink.
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class PlayerLifeView : public Component {
    DRELK_COMPONENT(PlayerLifeView, Component)
public:
    /// The object holding the bar (shown and hidden).
    Ref<GameObject> playerLifeHolder;
    /// The fill, scaled along x from 0 to 1.
    Ref<Transform> playerLifeFill;
    bool lowLife = false;
    /// The bar's blink; enabled only while health is low.
    Ref<Animator> anim;
    /// Display timer: 0 when shown, 1 after two seconds.
    float dt = 0;

    /// Hides the bar and its blink.
    void Start() override;
    /// Follows the player; hides a bar that is not low two seconds after it was shown.
    void Update() override;
    /// Shows `life` (0..100) on the bar and starts its two seconds again.
    void Show(int life);

    static void Describe(TypeBuilder<PlayerLifeView>& t);
};

}  // namespace drelk

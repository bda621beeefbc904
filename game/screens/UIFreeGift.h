#pragma once
// The free-gift screen: a gift box drops in; a tap opens it after a second and grants a random
// amount of coins from `giftvalues`. The content opens and closes the panel; everything here
// starts when the panel is enabled.
//
// One box grants one gift: a tap while the box is opening does nothing. A free gift is offered
// once a day: when the last one (its stamp under "DAILY_OFFER_TIME") is less than a day old the
// box stays shut and `comeBackLater` shows instead.
#include <vector>

#include "game/foundation/GameStatic.h"
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/particles.h"
#include "platform/ui.h"

namespace drelk {

class UIFreeGift : public Component {
    DRELK_COMPONENT(UIFreeGift, Component)
public:
    /// Where the box starts its drop, above its resting place (canvas units).
    static constexpr Vector3 kDropStart{0, 530, 0};
    /// Seconds the box's opening animation takes before the gift shows.
    static constexpr float kOpenSeconds = 1.0f;

    /// The enabled panel, or nullptr.
    static UIFreeGift* Instance() { return instance_.get(); }

    // Content.
    Ref<GameObject> backButton;
    Ref<GameObject> tutorial;
    Ref<GameObject> UIGiftBox;
    Ref<GameObject> UIGiftBoxHolder;
    Ref<Text> UIGiftValue;
    Ref<ParticleSystem> coinParticleSystem;
    Ref<Animator> UIGiftBoxAnimator;
    /// Shown in place of the box while today's gift has been taken (optional).
    Ref<GameObject> comeBackLater;
    /// False while the box is opening.
    bool isToClose = true;
    /// The possible amounts, drawn uniformly.
    std::vector<int> giftvalues{20, 20};

    /// Becomes Instance, drops the box in (or shows `comeBackLater`), hides the HUD group.
    void OnEnable() override;
    /// Clears Instance and shows the HUD group again.
    void OnDisable() override;

    /// The tap on the box: plays the box's opening, then grants the gift and records its time.
    /// Ignored while an opening runs, once the box has opened, and while the daily gift is taken.
    void OpenGiftBox();
    /// True while the box waits for its tap (not opening, not opened, today's gift not taken).
    bool IsGiftWaiting() const { return isToClose && !opened_; }
    /// Draws an amount, gives it and shows it; returns it.
    int GetRandomGiftValue();
    /// The back button's cue, only while the box is not opening (the content closes the panel).
    void Back();

    /// The content's open and close controls: switch the panel's own object on or off (an
    /// inactive panel's operations still run, so a button elsewhere can open it).
    void OpenPanel() { gameObject()->SetActive(true); }
    void ClosePanel() { gameObject()->SetActive(false); }

    static void Describe(TypeBuilder<UIFreeGift>& t);

private:
    Sequence DropIn();
    Sequence Opening();
    // Records the day's gift and gives its coins, together.
    void GrantGift();
    bool opened_ = false;  // this box has been opened (or is opening)
    static inline GameStatic<Ref<UIFreeGift>> instance_;
};

}  // namespace drelk

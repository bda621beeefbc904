#pragma once
// The character-gift screen: a car drives in with a gift box, bounces, and on a tap drives off
// while the box moves to the centre, grows and opens. The content opens and closes the panel;
// the sequences start when it is enabled. A tap while the box is opening does nothing.
#include "game/foundation/GameStatic.h"
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/render.h"

namespace drelk {

class ItemInfo;

class UICharacterGift : public Component {
    DRELK_COMPONENT(UICharacterGift, Component)
public:
    /// Seconds the box's opening animation takes.
    static constexpr float kOpenSeconds = 1.0f;

    /// The enabled panel, or nullptr.
    static UICharacterGift* Instance() { return instance_.get(); }

    // Content.
    Ref<GameObject> UIBackButton, UIUseCoinButton;
    Ref<GameObject> UICar;
    Ref<GameObject> UIGiftBox;
    Ref<GameObject> UIGiftBoxHolder;
    Ref<Animator> UIGiftBoxAnimator;
    Ref<ParticleSystem> particle;
    /// False while the box is opening.
    bool isToClose = true;
    /// Set once the opening has ended.
    bool isFinished = false;
    /// The item selected when the panel is left (nothing sets it yet).
    Ref<ItemInfo> info;

    /// Becomes Instance, drives the car in, hides the HUD group.
    void OnEnable() override;
    /// Clears Instance (Back shows the HUD group again).
    void OnDisable() override;

    /// The tap on the box; ignored while an opening runs.
    void OpenGiftBox();
    /// The back button, only while the box is not opening: the cue, the gift item selected
    /// (when set), the HUD group shown.
    void Back();
    /// Reserved for showing the won character; shows nothing yet.
    void ShowcaseCharacter() {}

    /// The content's open and close controls: switch the panel's own object on or off (an
    /// inactive panel's operations still run, so a button elsewhere can open it).
    void OpenPanel() { gameObject()->SetActive(true); }
    void ClosePanel() { gameObject()->SetActive(false); }

    static void Describe(TypeBuilder<UICharacterGift>& t);

private:
    Sequence DriveIn();
    Sequence Opening();
    static inline GameStatic<Ref<UICharacterGift>> instance_;
};

}  // namespace drelk

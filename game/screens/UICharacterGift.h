#pragma once
// The character-gift screen: a car drives in with a gift box, bounces, and on a tap drives off
// while the box moves to the centre, grows and opens. The content opens and closes the panel;
// the sequences start when it is enabled. A tap while the box is opening does nothing.
//
// The gift is a character the player does not own yet, drawn at random from the shop's coin-priced
// characters and bought for its price in coins (the box's "USE 100 COINS"); leaving the screen
// puts the new character on the hero. The game-over menu offers the screen only while such a gift
// can be paid for (`IsGiftAvailable`).
#include <string>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/particles.h"
#include "platform/ui.h"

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
    /// The screen's line of text (optional): it names what the box gave once it has opened.
    Ref<Text> giftMessage;
    static constexpr std::string_view kGiftGiven = "NEW HERO UNLOCKED!";
    static constexpr std::string_view kNothingGiven = "EVERY HERO IS YOURS ALREADY";
    /// False while the box is opening.
    bool isToClose = true;
    /// Set once the opening has ended.
    bool isFinished = false;
    /// The item selected when the panel is left (content may set it; otherwise the character
    /// the box gave is selected).
    Ref<ItemInfo> info;

    /// The shop's characters are the catalogue items with a hero template of this prefix.
    static constexpr std::string_view kCharacterPrefix = "Hero_";
    /// Whether the box can give something now: the coins for an item and a coin-priced
    /// character not owned yet.
    static bool IsGiftAvailable();
    /// The character the box gave in this opening ("" before the box opens, or when nothing
    /// could be given).
    const std::string& giftedId() const { return giftedId_; }

    /// Becomes Instance, drives the car in, hides the HUD group.
    void OnEnable() override;
    /// Clears Instance (Back shows the HUD group again).
    void OnDisable() override;

    /// The tap on the box (or on the use-coins button): buys a random character not owned and
    /// opens the box. Ignored while an opening runs and once this box has been opened.
    void OpenGiftBox();
    /// The back button, only while the box is not opening: the cue, the gift selected (`info`
    /// when set, else the character the box gave), the HUD group shown.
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
    /// Draws and buys the gift; returns its id, or "" when nothing can be given.
    static std::string GrantCharacter();
    std::string giftedId_;
    bool opened_ = false;  // this box has been opened (or is opening)
    static inline GameStatic<Ref<UICharacterGift>> instance_;
};

}  // namespace drelk

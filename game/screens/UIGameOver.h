#pragma once
// The page shown when a level ends: result banner, level number, score and best score, the
// revive or coin-video offer, and the buttons to go on.
//
// First frame: everything optional is hidden, then on success "LEVEL n" of the level just won
// with the next button and the finished banner, on failure the current level with the retry
// button and the failed banner. When a rewarded video is ready and ads were not removed, the
// page first offers coins (success) or a revive (failure, once per game) and waits for the
// player; otherwise (or when the content's controls call it) ShowGameOverMenu stores the best
// score, writes the score labels, decides the rating prompt / interstitial and the offers.
//
// Animator parameter of the page's controller: bool "isToShow" (the menu part slides in).
#include "game/foundation/GameStatic.h"
#include "game/screens/UIPage.h"
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIGameOver : public Component, public IUIDisablingHandler {
    DRELK_COMPONENT(UIGameOver, Component)
public:
    /// The game-over page while it lives (taken on creation when absent).
    static UIGameOver* Instance() { return instance_.get(); }

    // Content.
    Ref<GameObject> winParticle;        ///< celebration particles, hidden at start
    Ref<GameObject> reviveButton;       ///< revive offer after a failure
    Ref<GameObject> coinVideoButtonl;   ///< coin-video offer after a success
    Ref<GameObject> nextButton, retryButton;
    Ref<GameObject> finished, failed;   ///< result banners
    Ref<Text> score, level;
    /// Offer buttons whose visibility comes from the content; the button handlers hide
    /// `watchAd` and `freeGift` when used.
    Ref<GameObject> watchAd, freeGift, unlockItem, fbLike;
    /// The menu's entry to the video-offer screen (optional); shown by the menu while a
    /// rewarded video is ready and ads were not removed.
    Ref<GameObject> videoOffer;

    /// The page's own animator (looked up on the first frame).
    Ref<Animator> anim;

    void Awake() override;
    /// The start sequence (see the file comment).
    void Start() override;

    /// Clears the revive flag, sets "isToShow", stores a new best score, writes both score
    /// labels, updates the shop's coin label, then the rating prompt or interstitial pacing
    /// and the incentive offer check. Last it shows the menu's own offers: `freeGift` when
    /// today's free gift is still to be taken, `unlockItem` when a character gift can be paid
    /// for, `videoOffer` when a video can be offered (it never hides them: otherwise their
    /// visibility stays the content's).
    void ShowGameOverMenu();
    /// `win` cue and the win particles (bound by the success animation).
    void WinParticle();
    /// Resets the interstitial pacing (bound by content).
    void ResetAdservice();
    /// The page leaves at once.
    void OnUIDisabling(PageCallback isFinished) override;

    static void Describe(TypeBuilder<UIGameOver>& t);

private:
    static inline GameStatic<Ref<UIGameOver>> instance_;
};

}  // namespace drelk

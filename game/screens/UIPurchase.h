#pragma once
// The shop page: two snapping carousels (characters and swords) and the coin balance.
//
// Scrolling an owned item to the centre makes it the category's chosen item; buying happens when
// the player picks an item (ItemInfo's button, through PurchaseManager). An item picked (bought or
// owned) glides to the middle of its carousel, so the shop shows what was chosen at once. When a
// pick fails for lack of coins, the page opens the coin offer, shakes the coin display and plays
// `notEnoughVC`.
//
// Content keeps both carousels' objects inactive until the page's first frame: the page first
// asks each to open on the category's stored item (ScrollSnapLayoutGroup::MoveTo), then activates
// them, so they build their layout with that start position.
#include "game/foundation/GameStatic.h"
#include "game/screens/ScrollSnapLayoutGroup.h"
#include "game/screens/UIPage.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace drelk {

class ItemInfo;

class UIPurchase : public Component, public IUIDisablingHandler {
    DRELK_COMPONENT(UIPurchase, Component)
public:
    /// The first shop page created, while it lives.
    static UIPurchase* Instance() { return instance_.get(); }

    Ref<ScrollSnapLayoutGroup> playerGroup;  ///< characters
    Ref<ScrollSnapLayoutGroup> stickGroup;   ///< swords
    /// The coin display that shakes (its anchored x moves).
    Ref<RectTransform> coinRoot;
    /// The last shake, or none.
    TweenSequence notEnoughCurrencySequence;

    void Awake() override;
    /// Reports "purchase_scene" and listens for selection results.
    void OnEnable() override;
    void OnDisable() override;
    /// Ad check, coin labels, carousel start positions, carousels on, carousel listeners.
    void Start() override;
    void OnDestroy() override;

    /// Opens `slg` on the item whose id is stored under its first item's category key (when one
    /// of its items has that id).
    void SetPositions(ScrollSnapLayoutGroup* slg);
    /// Seconds a picked item takes to glide to the middle of its carousel.
    static constexpr float kGlideToChosen = 0.25f;

    /// A selection result: shakes and offers coins when `notEnoughCurrency`; otherwise shows the
    /// chosen item in the middle of its carousel.
    void OnSelectItem(ItemInfo* info, bool notEnoughCurrency);
    /// Glides the carousel that holds `item` until `item` is in its middle (nothing when it is
    /// there already or no carousel holds it).
    void ShowChosen(GameObject* item);
    /// The not-enough-coins reaction: coin offer, shake (the previous one stopped where it is),
    /// `notEnoughVC` cue.
    void NotEnoughVC();
    /// The page hides at once.
    void OnUIDisabling(PageCallback isFinished) override;

    static void Describe(TypeBuilder<UIPurchase>& t);

private:
    // The carousels' selection: an owned item becomes the chosen one.
    void OnCarouselSelect(GameObject* item);
    static inline GameStatic<Ref<UIPurchase>> instance_;
    EventConnection selectItem_;
    EventConnection playerSelect_;
    EventConnection stickSelect_;
};

}  // namespace drelk

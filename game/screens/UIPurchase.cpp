/*
 * Runs the shop's two carousels and reacts to the results of picking an item. Start places each
 * carousel on its category's stored item, switches it on and then listens to its selections; a
 * centred item that is owned is passed to PurchaseManager::Select. Results heard through
 * PurchaseManager::OnSelectItem either glide the chosen item to the middle or set off the
 * not-enough-coins reaction. That connection lasts while the page is enabled, whereas the carousel
 * connections last from Start until the page is destroyed.
 */
#include "game/screens/UIPurchase.h"

#include <algorithm>

#include "game/audio/SoundManager.h"
#include "game/economy/ItemInfo.h"
#include "game/economy/PurchaseManager.h"
#include "game/economy/StoreManager.h"
#include "game/screens/IncentivePopUp.h"
#include "game/services/AdService.h"
#include "game/services/AnalyticsService.h"
#include "platform/engine.h"

namespace drelk {

namespace {

// The carousel's items as content lists them, or its content's children before it has built
// its own list.
std::vector<GameObject*> ItemsOf(const ScrollSnapLayoutGroup& slg) {
    std::vector<GameObject*> out;
    for (const Ref<GameObject>& item : slg.items)
        if (item) out.push_back(item.get());
    if (out.empty() && slg.putItemsUnderThisObject) {
        Transform* content = slg.putItemsUnderThisObject->transform();
        for (int i = 0; i < content->childCount(); ++i) out.push_back(content->GetChild(i)->gameObject());
    }
    return out;
}

// The anchored x (or, for a column, y) of `rect` to `to`: a step of the shake, a carousel's
// glide to the chosen item.
TweenHandle MoveAnchored(RectTransform* rect, bool alongX, float to, float duration) {
    // The tween's closures hold a Ref, not the raw pointer, so once the rectangle is destroyed
    // they read 0 and write nothing.
    const Ref<RectTransform> r = rect;
    return Tween::Float([r, alongX] { return r ? (alongX ? r->anchoredPosition.x : r->anchoredPosition.y) : 0.0f; },
                        [r, alongX](float v) {
                            if (r) (alongX ? r->anchoredPosition.x : r->anchoredPosition.y) = v;
                        },
                        to, duration)
        .SetLink(rect);
}

TweenHandle MoveAnchoredX(RectTransform* rect, float to, float duration) { return MoveAnchored(rect, true, to, duration); }

}  // namespace

void UIPurchase::Describe(TypeBuilder<UIPurchase>& t) {
    t.Field("playerGroup", &UIPurchase::playerGroup)
        .Field("stickGroup", &UIPurchase::stickGroup)
        .Field("coinRoot", &UIPurchase::coinRoot)
        .Op("NotEnoughVC", &UIPurchase::NotEnoughVC);
}

void UIPurchase::Awake() {
    if (!instance_) instance_ = this;
}

void UIPurchase::OnEnable() {
    AnalyticsService::Report(AnalyticsService::PURCHASE_SCENE);
    // The handler captures a raw `this`, so OnDisable has to drop this connection before the page
    // can go away; enabling the page again makes a new one.
    selectItem_ = PurchaseManager::OnSelectItem.Subscribe(
        [this](ItemInfo* info, bool notEnoughCurrency) { OnSelectItem(info, notEnoughCurrency); });
}

void UIPurchase::OnDisable() { selectItem_.Reset(); }

void UIPurchase::Start() {
    // Also raises OnRemoveAdChecked, which makes every listening UIRemoveAd show or hide its
    // button to match ownership.
    AdService::CheckToRemoveAd();

    // Start positions first: each carousel builds its layout when it is switched on below.
    SetPositions(playerGroup.get());
    SetPositions(stickGroup.get());
    if (playerGroup) playerGroup->gameObject()->SetActive(true);
    if (stickGroup) stickGroup->gameObject()->SetActive(true);

    // Connected only after both carousels are switched on, so a selection raised during their
    // activation does not reach OnCarouselSelect.
    const auto onSelect = [this](GameObject* item) { OnCarouselSelect(item); };
    if (playerGroup) playerSelect_ = playerGroup->OnSelect.Subscribe(onSelect);
    if (stickGroup) stickSelect_ = stickGroup->OnSelect.Subscribe(onSelect);
}

void UIPurchase::OnDestroy() {
    playerSelect_.Reset();
    stickSelect_.Reset();
}

void UIPurchase::SetPositions(ScrollSnapLayoutGroup* slg) {
    if (!slg) return;
    const std::vector<GameObject*> items = ItemsOf(*slg);
    if (items.empty()) return;
    // The category key comes from the first item alone, so all items of one carousel must share
    // it. Without an ItemInfo there, the carousel keeps its own start position.
    const ItemInfo* first = items.front()->GetComponent<ItemInfo>();
    if (!first) return;
    const std::string stored = Settings().GetString(first->key);
    for (GameObject* item : items) {
        if (item->name() == stored) {
            slg->MoveTo(item);
            return;
        }
    }
}

void UIPurchase::OnCarouselSelect(GameObject* item) {
    // The object's name serves as the store's product id here, and as the stored choice in
    // SetPositions, so renaming an item in content changes what it is matched with.
    if (!item || !StoreManager::IsPurchased(item->name())) return;
    PurchaseManager* manager = PurchaseManager::Instance();
    ItemInfo* info = item->GetComponent<ItemInfo>();
    if (manager && info) manager->Select(info, true);
}

void UIPurchase::OnSelectItem(ItemInfo* info, bool notEnoughCurrency) {
    if (notEnoughCurrency) {
        NotEnoughVC();
        return;
    }
    if (info) ShowChosen(info->gameObject());
}

void UIPurchase::ShowChosen(GameObject* item) {
    for (ScrollSnapLayoutGroup* slg : {playerGroup.get(), stickGroup.get()}) {
        // A carousel that has not finished building is passed over, since the index and distance
        // used below come from its finished layout.
        if (!slg || !slg->initializeDone) continue;
        const auto found = std::find_if(slg->items.begin(), slg->items.end(),
                                        [item](const Ref<GameObject>& i) { return i.get() == item; });
        if (found == slg->items.end()) continue;
        const int index = static_cast<int>(found - slg->items.begin());
        // An item the player scrolled to the centre ends here, so its own selection result starts
        // no second glide.
        if (index == slg->minItemNum) return;  // already in the middle
        RectTransform* content =
            slg->putItemsUnderThisObject ? slg->putItemsUnderThisObject->GetComponent<RectTransform>() : nullptr;
        if (!content) return;
        // The carousel's own snap target for that item; once there, its snapping holds it.
        const float target = static_cast<float>(slg->spacing >= 0 ? -slg->itemDistance * index : slg->itemDistance * index);
        // With an itemDistance of 200 and index 3 the target is -600 when spacing is zero or more,
        // and 600 when it is negative.
        MoveAnchored(content, slg->scrollType == ScrollType::Horizontal, target, kGlideToChosen);
        return;
    }
}

void UIPurchase::NotEnoughVC() {
    if (IncentivePopUp* popUp = IncentivePopUp::Instance()) popUp->OpenCoinPopUp();
    // A new shake starts from wherever the previous one is now.
    if (notEnoughCurrencySequence.IsActive()) notEnoughCurrencySequence.Kill();
    if (RectTransform* root = coinRoot.get()) {
        // Three steps of 0.1 s: to -9, to 9, then to 0. The values are absolute, so the display
        // rests at x = 0 even when the previous shake was cut off elsewhere.
        notEnoughCurrencySequence = Tween::Sequence()
                                        .Append(MoveAnchoredX(root, -9, 0.1f))
                                        .Append(MoveAnchoredX(root, 9, 0.1f))
                                        .Append(MoveAnchoredX(root, 0, 0.1f));
        notEnoughCurrencySequence.SetLink(root);
    }
    if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->notEnoughVC.get());
}

void UIPurchase::OnUIDisabling(PageCallback isFinished) {
    // Calling an empty std::function throws, hence the test.
    if (isFinished) isFinished(true);
}

}  // namespace drelk

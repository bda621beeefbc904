#pragma once
// The shop's unlockable items: the default character and sword are always owned, a locked item
// is bought for coins when the player picks it, each category remembers its selected item, and
// every selection is announced through `OnSelectItem` (the shop page shakes its coin display when
// the coins were short). Once the purchasing service is ready, this is also where the default
// items are granted and the ads are started, so a bought ad removal is known before any ad loads.
//
// How play reads the choice: the selected item id of a category is the string stored under the
// category's key, "SKIN_PREFAB_KEY" for characters and "STICK_PREFAB_KEY" for swords (the keys
// the shop's ItemInfo objects carry). Read it with
//   PurchaseManager::GetLastSelectedItem(PurchaseManager::kCharacterKey, PurchaseManager::kDefaultCharacter)
//   PurchaseManager::GetLastSelectedItem(PurchaseManager::kSwordKey, PurchaseManager::kDefaultSword)
// which give "char0" / "stick0" on a fresh install; the ids are the shop items' names. Play
// dresses the hero with GetChosenItem, which also refuses a selection that is not owned.
#include <string>
#include <string_view>
#include <vector>

#include "game/economy/ItemInfo.h"
#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/render_assets.h"

namespace drelk {

class PurchaseManager : public Component {
    DRELK_COMPONENT(PurchaseManager, Component)
public:
    /// The free default items.
    static constexpr std::string_view kDefaultCharacter = "char0";
    static constexpr std::string_view kDefaultSword = "stick0";
    /// The categories' selected-item keys.
    static constexpr std::string_view kCharacterKey = "SKIN_PREFAB_KEY";
    static constexpr std::string_view kSwordKey = "STICK_PREFAB_KEY";
    /// The coins IsCharacterAvailable asks for (the shipped catalogue's price of every item sold
    /// for coins). Picking an item checks the item's own catalogue price.
    static constexpr int kItemPrice = 100;

    /// The first manager created, while it lives (a later one does not replace it).
    static PurchaseManager* Instance() { return instance_.get(); }

    /// `OnSelect(info, notEnoughCurrency)`: an item was selected (false), or picking a locked item
    /// failed for lack of coins (true).
    static inline GameStatic<Event<ItemInfo*, bool>> OnSelectItem;

    /// Scratch list of the catalogue ids not owned (the random unlock).
    std::vector<std::string> notPurchasedItemList;
    /// Object templates the catalogue helpers load by name (`path` + item id); content.
    std::vector<Ref<GameObject>> resources;

    void Awake() override;
    /// Grants "char0" and "stick0" where not owned.
    void Start() override;
    /// Subscribes to the store's initialisation (left again on disable or destruction), and to
    /// its purchase results at once when the purchasing service is already up (a reloaded scene).
    void OnEnable() override;
    void OnDisable() override;

    // --- store handlers -------------------------------------------------------------------------
    /// Subscribes to the store's purchase results, grants "char0" then "stick0" where not owned,
    /// starts the ads and checks the ad removal, and logs "OnStoreInitialized".
    void OnStoreInitialized();
    /// After every purchase and grant: the ad-removal check (the gameplay and shop coin labels
    /// have already followed the store's OnBalanceChanged).
    void OnPurchaseComplete(const std::string& id, bool success);

    // --- selection and locks --------------------------------------------------------------------
    /// Owned: unlock, select, announce (false). Not owned and `ignoreBuying`: nothing. Not owned
    /// and the balance covers the item's catalogue price: buy, and only when the purchase went
    /// through unlock, select, "celebrate" cue, announce (false). Too few coins: announce (true).
    /// An item with no coin price in the catalogue is left alone. Announcements only reach
    /// subscribers.
    void Select(ItemInfo* info, bool ignoreBuying);
    void Lock(ItemInfo* info);
    void Unlock(ItemInfo* info);
    /// Stores the item's id under its `key` and logs `key` + " item name " + id.
    void SetLastSelectedItem(ItemInfo* info);
    /// Locks or unlocks each object's ItemInfo by whether its id is owned.
    void CheckLockUnlock(const std::vector<GameObject*>& items);

    // --- forwarding (the shop's restore and remove-ads buttons) ---------------------------------
    void RestorePurchase();
    void RemoveAd();

    // --- catalogue helpers ----------------------------------------------------------------------
    /// The string stored under `key`, or `defaultItem` when it is absent or empty.
    static std::string GetLastSelectedItem(std::string_view key, std::string_view defaultItem);
    /// The first entry whose object is named as stored under `key`; the first entry when none is
    /// (nullptr for an empty list).
    static ItemInfo* GetLastSelectedItem(const std::vector<ItemInfo*>& infos, std::string_view key);
    /// Logs "ITEM ID " + the stored string; stores and returns `defaultItem` when it is empty.
    static std::string GetCurrentItemId(std::string_view key, std::string_view defaultItem);
    /// Like GetCurrentItemId without storing the default; the template `path` + id, or nullptr.
    GameObject* GetCurrentItemInfo(std::string_view path, std::string_view key, std::string_view defaultItem) const;
    /// The template named `path` + `itemId` among `resources`, or nullptr (`key` is not used).
    GameObject* GetGameObjectFromResource(std::string_view path, std::string_view key, std::string_view itemId) const;
    GameObject* GetItemInfo(std::string_view path, std::string_view itemId, std::string_view key) const;
    /// The built-in sprite named `path` + `itemId`, or nullptr.
    static std::shared_ptr<Sprite> GetTextureFromResource(std::string_view path, std::string_view key,
                                                          std::string_view itemId);
    /// What play uses for a category: the selected item when it is owned, `defaultItem` when
    /// nothing is selected or the selection is not owned (a choice is never worn unbought).
    static std::string GetChosenItem(std::string_view key, std::string_view defaultItem);
    /// False below kItemPrice coins; else whether some catalogue non-consumable is not owned.
    static bool IsCharacterAvailable();
    /// Buys a random catalogue non-consumable that is not owned (the caller checks
    /// IsCharacterAvailable first) and returns the ItemInfo of the template `path` + its id
    /// (nullptr when there is none).
    ItemInfo* UnlockRandomCharacter(std::string_view path, std::string_view key);

    static void Describe(TypeBuilder<PurchaseManager>& t);

private:
    void SelectOp(GameObject* item);
    void GrantDefaultItems();
    void SubscribePurchaseResults();
    static inline GameStatic<Ref<PurchaseManager>> instance_;
    EventConnection storeInitialized_;
    EventConnection purchaseComplete_;
};

}  // namespace drelk

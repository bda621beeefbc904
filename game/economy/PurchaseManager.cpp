/*
 * Handles picking, buying and remembering shop items; ownership, prices and the coin balance are
 * asked of StoreManager, and the chosen ids live in the settings store. A pick runs through
 * Select, which buys if needed, hides the lock, stores the id and raises OnSelectItem. OnEnable
 * hooks the store's events, and the store becoming ready leads on to the purchase results, the
 * default items and the ads. The remaining helpers read a stored choice back, or join a path and
 * an id to find a template or sprite.
 */
#include "game/economy/PurchaseManager.h"

#include "game/audio/SoundManager.h"
#include "game/economy/StoreManager.h"
#include "game/services/AdService.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {

void PurchaseManager::Describe(TypeBuilder<PurchaseManager>& t) {
    t.Field("notPurchasedItemList", &PurchaseManager::notPurchasedItemList)
        .Field("resources", &PurchaseManager::resources)
        .Op("Select", &PurchaseManager::SelectOp)
        .Op("RestorePurchase", &PurchaseManager::RestorePurchase)
        .Op("RemoveAd", &PurchaseManager::RemoveAd);
}

void PurchaseManager::Awake() {
    if (!instance_) instance_ = this;
}

void PurchaseManager::Start() {
    // Both free items are owned from the first frame, whether or not the purchasing service
    // ever answers: a fresh install never meets its own sword locked behind a price.
    GrantDefaultItems();
}

void PurchaseManager::GrantDefaultItems() {
    // Runs from both Start and OnStoreInitialized, so the ownership tests keep the later run from
    // giving an item that is already owned.
    if (!StoreManager::IsPurchased(kDefaultCharacter)) StoreManager::GiveProduct(kDefaultCharacter, 1);
    if (!StoreManager::IsPurchased(kDefaultSword)) StoreManager::GiveProduct(kDefaultSword, 1);
}

void PurchaseManager::OnEnable() {
    storeInitialized_ = StoreManager::OnStoreInitialized.Subscribe([this] { OnStoreInitialized(); });
    // The service initialises once per run: a manager of a reloaded scene never hears that, so it
    // follows the purchase results from the start.
    if (StoreManager::storeController()) SubscribePurchaseResults();
}

void PurchaseManager::SubscribePurchaseResults() {
    purchaseComplete_ = StoreManager::OnPurchaseComplete.Subscribe(
        [this](const std::string& id, bool success) { OnPurchaseComplete(id, success); });
}

void PurchaseManager::OnDisable() {
    // Both callbacks capture `this`, so neither may stay subscribed while the component is off.
    storeInitialized_.Reset();
    purchaseComplete_.Reset();
}

// ---------------------------------------------------------------------------------------------
// Store handlers

void PurchaseManager::OnStoreInitialized() {
    // One subscription, however often the store reports being ready.
    SubscribePurchaseResults();
    // Comes after the subscription, so that purchase results raised by these grants can reach
    // OnPurchaseComplete.
    GrantDefaultItems();
    if (AdService* ads = AdService::Instance()) ads->Init();
    AdService::CheckToRemoveAd();
    Debug::Log("OnStoreInitialized");
}

void PurchaseManager::OnPurchaseComplete(const std::string&, bool) {
    // The coin labels follow the store's balance themselves.
    AdService::CheckToRemoveAd();
}

// ---------------------------------------------------------------------------------------------
// Selection and locks

void PurchaseManager::Select(ItemInfo* info, bool ignoreBuying) {
    if (!info) return;
    const std::string name = info->itemId();
    if (StoreManager::IsPurchased(name)) {
        Unlock(info);
        // Stored before the event is raised, so a subscriber that reads the settings already finds
        // the new id.
        SetLastSelectedItem(info);
        if (OnSelectItem.subscriberCount() > 0) OnSelectItem.Invoke(info, false);
        return;
    }
    // From here on the item is not owned; a caller that only wants to reselect stops before any
    // coins are touched.
    if (ignoreBuying) return;
    // Tested before CanAfford, so that an item without a coin price is never announced as one the
    // player is too poor for.
    if (!StoreManager::FindCoinItem(name)) {
        // Not sold for coins: there is nothing to buy here and no coins would help.
        Debug::LogWarning("Select: '" + name + "' has no coin price in the store's catalogue");
        return;
    }
    if (StoreManager::CanAfford(name)) {
        StoreManager::Buy(name);
        // Only a purchase that went through (charged and recorded) unlocks and celebrates.
        if (!StoreManager::IsPurchased(name)) return;
        Unlock(info);
        SetLastSelectedItem(info);
        if (SoundManager* sm = SoundManager::Instance()) SoundManager::PlaySound(sm->celebrate.get());
        if (OnSelectItem.subscriberCount() > 0) OnSelectItem.Invoke(info, false);
        return;
    }
    // Reached only for an unowned item with a coin price that the balance does not cover; the lock
    // and the stored selection stay as they were.
    if (OnSelectItem.subscriberCount() > 0) OnSelectItem.Invoke(info, true);
}

void PurchaseManager::SelectOp(GameObject* item) {
    // An object without an ItemInfo needs no test here, because Select returns at once on null.
    if (item) Select(item->GetComponent<ItemInfo>(), false);
}

void PurchaseManager::Lock(ItemInfo* info) {
    if (info && info->locker) info->locker->SetActive(true);
}

void PurchaseManager::Unlock(ItemInfo* info) {
    if (info && info->locker) info->locker->SetActive(false);
}

void PurchaseManager::SetLastSelectedItem(ItemInfo* info) {
    if (!info) return;
    // One key serves a whole category, so a new pick overwrites the last one. An item named
    // "char0" with key "SKIN_PREFAB_KEY" stores "char0" and logs "SKIN_PREFAB_KEY item name
    // char0".
    Settings().SetString(info->key, info->itemId());
    Debug::Log(info->key + " item name " + info->itemId());
}

void PurchaseManager::CheckLockUnlock(const std::vector<GameObject*>& items) {
    for (GameObject* item : items) {
        // Null entries and objects without an ItemInfo are skipped, so a mixed list can be passed
        // in.
        ItemInfo* info = item ? item->GetComponent<ItemInfo>() : nullptr;
        if (!info) continue;
        if (StoreManager::IsPurchased(info->itemId())) Unlock(info);
        else Lock(info);
    }
}

void PurchaseManager::RestorePurchase() { StoreManager::Restore(); }
void PurchaseManager::RemoveAd() { StoreManager::BuyRemoveAd(); }

// ---------------------------------------------------------------------------------------------
// Catalogue helpers

std::string PurchaseManager::GetLastSelectedItem(std::string_view key, std::string_view defaultItem) {
    std::string stored = Settings().GetString(key);
    return stored.empty() ? std::string(defaultItem) : stored;
}

std::string PurchaseManager::GetChosenItem(std::string_view key, std::string_view defaultItem) {
    std::string chosen = GetLastSelectedItem(key, defaultItem);
    // The default is returned without an ownership test of its own; GrantDefaultItems is what
    // makes "char0" and "stick0" owned.
    return StoreManager::IsPurchased(chosen) ? chosen : std::string(defaultItem);
}

ItemInfo* PurchaseManager::GetLastSelectedItem(const std::vector<ItemInfo*>& infos, std::string_view key) {
    if (infos.empty()) return nullptr;
    const std::string stored = Settings().GetString(key);
    // The first match in list order wins, and null entries are passed over during the search.
    for (ItemInfo* info : infos)
        if (info && info->itemId() == stored) return info;
    return infos.front();
}

std::string PurchaseManager::GetCurrentItemId(std::string_view key, std::string_view defaultItem) {
    const std::string stored = Settings().GetString(key);
    // Logged before the default is filled in, so with nothing stored the line ends after "ITEM ID
    // ".
    Debug::Log("ITEM ID " + stored);
    if (stored.empty()) {
        Settings().SetString(key, defaultItem);
        return std::string(defaultItem);
    }
    return stored;
}

GameObject* PurchaseManager::GetCurrentItemInfo(std::string_view path, std::string_view key,
                                                std::string_view defaultItem) const {
    const std::string stored = Settings().GetString(key);
    Debug::Log("ITEM ID " + stored);
    const std::string id = stored.empty() ? std::string(defaultItem) : stored;
    // The second log shows the id after the fallback: with nothing stored and "stick0" as default,
    // the first line has no id and this one reads "ITEM ID stick0".
    Debug::Log("ITEM ID " + id);
    return GetGameObjectFromResource(path, key, id);
}

GameObject* PurchaseManager::GetGameObjectFromResource(std::string_view path, std::string_view,
                                                       std::string_view itemId) const {
    // The parts are joined with no separator, so `path` must bring its own: "Swords/" and "stick0"
    // look for "Swords/stick0".
    const std::string name = std::string(path) + std::string(itemId);
    for (const Ref<GameObject>& r : resources)
        if (r && r->name() == name) return r.get();
    return nullptr;
}

GameObject* PurchaseManager::GetItemInfo(std::string_view path, std::string_view itemId, std::string_view key) const {
    return GetGameObjectFromResource(path, key, itemId);
}

std::shared_ptr<Sprite> PurchaseManager::GetTextureFromResource(std::string_view path, std::string_view,
                                                                std::string_view itemId) {
    return Ui::BuiltinSprite(std::string(path) + std::string(itemId));
}

bool PurchaseManager::IsCharacterAvailable() {
    // With 99 coins the answer is false without looking at the catalogue; with 100 the search goes
    // ahead. It does not filter by category.
    if (StoreManager::GetBalance(StoreManager::DEFAULT_VIRTUAL_CURENCY) < kItemPrice) return false;
    const StoreManager* store = StoreManager::instance();
    if (!store) return false;
    for (const Ref<NonConsumableProduct>& p : store->nonConsumableProducts)
        if (p && !StoreManager::IsPurchased(p->id)) return true;
    return false;
}

ItemInfo* PurchaseManager::UnlockRandomCharacter(std::string_view path, std::string_view key) {
    // The list is a member and keeps its ids between calls, so it is emptied before being
    // refilled.
    notPurchasedItemList.clear();
    if (const StoreManager* store = StoreManager::instance()) {
        for (const Ref<NonConsumableProduct>& p : store->nonConsumableProducts)
            if (p && !StoreManager::IsPurchased(p->id)) notPurchasedItemList.push_back(p->id);
    }
    if (notPurchasedItemList.empty()) return nullptr;
    // The list holds at least one id here. The index must stay below its size, so this relies on
    // Range leaving out the upper bound: 3 ids give 0 to 2.
    const int index = Random::Range(0, static_cast<int>(notPurchasedItemList.size()));
    const std::string id = notPurchasedItemList[static_cast<std::size_t>(index)];
    StoreManager::Buy(id);
    Debug::Log(id);
    // Buy has already been called, so nullptr from here on speaks of the template or its ItemInfo,
    // not of the purchase. The stored selection and the lock are not touched here.
    GameObject* found = GetGameObjectFromResource(path, key, id);
    return found ? found->GetComponent<ItemInfo>() : nullptr;
}

}  // namespace drelk

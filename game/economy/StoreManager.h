#pragma once
// The game's store: the product catalogue, coins, ownership and purchases.
//
// Coins and owned items are ints in the settings store, keyed by the currency id
// ("VIRTUAL_CURRENCY") or the item / product id (owned means exactly 1). Only this class writes
// them. Items sold for coins are bought here on the device; real-money products (coin packs, ad
// removal, subscriptions) go through the in-app purchasing service (platform/purchasing.h).
// Every purchase and every grant ends with `OnPurchaseComplete(id, success)`; every write of a
// stored int (a coin balance, an ownership count) first raises `OnBalanceChanged(id, value)`, which
// the coin labels follow, so nothing else has to push the coins to the screens.
//
// Coins never go wrong: the writes of one purchase land together in one settings transaction
// (a coin purchase's ownership and new balance; a coin pack's credit together with the purchasing
// service's receipt of it), and no write ever leaves a balance below 0.
//
// The catalogue is content: each record is a small component on a child object of the store
// (named after its id, by convention), listed in the store's four lists in catalogue order.
//
// The purchasing service is initialised at most once per run of the app: the controller is
// static and outlives scene reloads, and the service talks to a static listener that forwards to
// the static operations below, so an answer arriving after a reload still lands. The store lives
// on the services object kept across reloads, so it asks again at each build of the game scene
// while the service has not initialised (a device that was offline at launch gets its store
// back on the next game).
//
// The loading overlay never outlives its purchase: a real-money purchase that cannot start (the
// service failed to initialise and is not being asked) or whose product the service does not
// sell is reported failed at once, and the overlay comes down with the failure message
// (LoaderService::Fail). A purchase made while an initialisation is under way waits for it; the
// overlay's own time limit bounds that wait.
//
// When `isRemoveAd` is set, the remove-ads product is part of the catalogue: the service hears
// of it, and its purchase is granted and recorded as a non-consumable's. Something owned for
// good (a coin item, ad removal, a real-money non-consumable) is never bought twice: buying it
// again changes nothing and reports success.
#include <string>
#include <string_view>
#include <vector>

#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/purchasing.h"

namespace drelk {

/// How a non-consumable product is paid for.
enum class CurrencyType {
    REAL = 0,     ///< real money, through the purchasing service
    VIRTUAL = 1,  ///< coins, on the device
};
DRELK_CONTENT_ENUM(CurrencyType, REAL, VIRTUAL)

/// A currency of the catalogue (content only: nothing reads the list).
class VirtualCurrency : public Component {
    DRELK_COMPONENT(VirtualCurrency, Component)
public:
    std::string id;
    static void Describe(TypeBuilder<VirtualCurrency>& t) { t.Field("id", &VirtualCurrency::id); }
};

/// A coin pack: a store product that grants `balance` coins per purchase.
class ConsumableProduct : public Component {
    DRELK_COMPONENT(ConsumableProduct, Component)
public:
    std::string id;  ///< store product id
    int balance = 0;
    /// Settings key of the currency credited; empty means "VIRTUAL_CURRENCY".
    std::string virtualCurrencyID;
    static void Describe(TypeBuilder<ConsumableProduct>& t) {
        t.Field("id", &ConsumableProduct::id)
            .Field("balance", &ConsumableProduct::balance)
            .Field("virtualCurrencyID", &ConsumableProduct::virtualCurrencyID);
    }
};

/// Something owned for good: for REAL a store product id, for VIRTUAL an item id (the name of the
/// item's object in the shop, e.g. "char0") sold for `price` coins.
class NonConsumableProduct : public Component {
    DRELK_COMPONENT(NonConsumableProduct, Component)
public:
    std::string id;
    CurrencyType currencyType = CurrencyType::VIRTUAL;
    int price = 0;  ///< coins (VIRTUAL only)
    /// Settings key of the currency paid with; empty means "VIRTUAL_CURRENCY".
    std::string virtualCurrencyID;
    static void Describe(TypeBuilder<NonConsumableProduct>& t) {
        t.Field("id", &NonConsumableProduct::id)
            .Field("currencyType", &NonConsumableProduct::currencyType)
            .Field("price", &NonConsumableProduct::price)
            .Field("virtualCurrencyID", &NonConsumableProduct::virtualCurrencyID);
    }
};

/// A subscription with its id on each store.
class SubscriptionProduct : public Component {
    DRELK_COMPONENT(SubscriptionProduct, Component)
public:
    std::string subscriptionID;
    std::string productNameAppleSubscription;   ///< id on "AppleAppStore"
    std::string productNameGoogleSubscription;  ///< id on "GooglePlay"
    static void Describe(TypeBuilder<SubscriptionProduct>& t) {
        t.Field("subscriptionID", &SubscriptionProduct::subscriptionID)
            .Field("productNameAppleSubscription", &SubscriptionProduct::productNameAppleSubscription)
            .Field("productNameGoogleSubscription", &SubscriptionProduct::productNameGoogleSubscription);
    }
};

class StoreManager : public Component {
    DRELK_COMPONENT(StoreManager, Component)
public:
    static constexpr std::string_view DEFAULT_VIRTUAL_CURENCY = "VIRTUAL_CURRENCY";
    static constexpr std::string_view DEFAULT_REMOVE_AD = ".removead";

    // Content: the catalogue, in order.
    std::vector<Ref<VirtualCurrency>> currencies;
    std::vector<Ref<ConsumableProduct>> consumableProducts;
    std::vector<Ref<NonConsumableProduct>> nonConsumableProducts;
    std::vector<Ref<SubscriptionProduct>> subscriptionProducts;
    /// Also registers the remove-ads product with the purchasing service.
    bool isRemoveAd = false;

    /// The live store (the first created while none lives; a reloaded scene's replaces a
    /// destroyed one), or nullptr.
    static StoreManager* instance() { return instance_.get(); }

    /// `PurchaseComplete(id, success)`: after every purchase attempt that ends and every grant.
    static inline GameStatic<Event<std::string, bool>> OnPurchaseComplete;
    /// `BalanceChanged(id, value)`: the int stored under `id` (a balance, an ownership count) was
    /// written by the store and is now `value`; raised before the write's `OnPurchaseComplete`.
    /// Not raised for a write the settings store refused.
    static inline GameStatic<Event<std::string, int>> OnBalanceChanged;
    /// `StoreInitialized()`: the purchasing service has initialised.
    static inline GameStatic<Event<>> OnStoreInitialized;

    /// The app's package identifier followed by ".removead".
    static std::string RemoveAdProductId();

    // --- static operations ----------------------------------------------------------------------
    /// Shows the loading overlay, then: an item of a VIRTUAL catalogue entry is bought for coins
    /// at once (owned and charged together when the balance covers its price; otherwise nothing
    /// changes), the overlay hidden and `OnPurchaseComplete(id, success)` raised; any other id is
    /// bought for real money through the purchasing service (its answer arrives later).
    static void Buy(std::string_view id);
    static void BuyRemoveAd();
    /// Adds `amount` to the int stored under `id` (a balance or an ownership count; the result is
    /// held within 0..INT_MAX), then raises `OnPurchaseComplete(id, saved)`: false when the
    /// settings store refused the write (a full disk), which nothing then pretends was granted.
    /// Returns the same.
    static bool GiveProduct(std::string_view id, int amount);
    /// The int stored under `id`, 0 when absent.
    static int GetBalance(std::string_view id);
    /// True when the purchasing service is initialised and its product `id` has a receipt;
    /// otherwise true exactly when the int stored under `id` is 1.
    static bool IsPurchased(std::string_view id);
    static bool IsPurchasedRemoveAd();
    /// The live store's coin-priced (VIRTUAL) catalogue entry of item `id`, or nullptr.
    static const NonConsumableProduct* FindCoinItem(std::string_view id);
    /// True when item `id` has a coin price in the catalogue and the balance of its currency
    /// covers it.
    static bool CanAfford(std::string_view id);
    /// Asks the purchasing service to restore earlier purchases (only where the platform
    /// supports it; elsewhere a log line says so).
    static void Restore();

    // --- instance operations --------------------------------------------------------------------
    /// Registers the catalogue and starts the purchasing service, unless it is initialised.
    /// Empty `virtualCurrencyID`s of the catalogue are set to "VIRTUAL_CURRENCY" here.
    void InitializePurchasing();
    /// Remembers `productId` as the purchase to make once the service has initialised.
    void WaitforToFinishInitialization(std::string_view productId);

    // --- the purchasing service's listener (public so the forwarding listener and tests can
    // reach them; they act on the live store's catalogue) --------------------------------------
    static void OnInitialized(StoreController& controller, ExtensionProvider& extensions);
    static void OnInitializeFailed(InitializationFailureReason reason);
    static PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& args);
    static void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason);

    /// The service's controller and extensions, or nullptr until initialisation has succeeded.
    static StoreController* storeController() { return m_StoreController; }
    static ExtensionProvider* storeExtensionProvider() { return m_StoreExtensionProvider; }
    /// The real-money purchase waiting for the service to initialise ("" when none).
    static const std::string& waitingProductId() { return waitProductIdToBuy; }
    /// True from asking the service to initialise until it answers.
    static bool isInitializing() { return initializing_; }
    /// Forgets the controller, the waiting purchase and an unanswered initialisation, as at the
    /// start of the app (tests, a fresh session).
    static void ResetForNewRun();

    /// Takes the slot; follows the builds of the game scene.
    void Awake() override;
    /// Initialises the purchasing service while no controller is set.
    void Start() override;
    void OnDestroy() override;

    static void Describe(TypeBuilder<StoreManager>& t);

private:
    // A coin purchase of `entry`; returns whether it went through.
    static bool BuyForCoins(const NonConsumableProduct& entry);
    static void BuyProductID(std::string_view id);
    // True when `id` is a consumable (coin pack) of the live store's catalogue.
    static bool IsConsumable(std::string_view id);
    // A build of the game scene after the first: asks the service again while it is not up.
    void OnSceneLoaded();
    static void ShowLoader();
    static void HideLoader();
    // Takes the overlay down with the failure message (when it is up).
    static void FailLoader();
    // Content event lists (buttons) reach the static operations through these.
    void BuyByName(std::string id) { Buy(id); }
    void BuyRemoveAdOp() { BuyRemoveAd(); }
    void RestoreOp() { Restore(); }

    static inline GameStatic<Ref<StoreManager>> instance_;
    // Non-owning: the installed service owns them and keeps them valid while it is installed.
    static inline GameStatic<StoreController*> m_StoreController = nullptr;
    static inline GameStatic<ExtensionProvider*> m_StoreExtensionProvider = nullptr;
    // Static, not per component: the service answers the static listener, which outlives the
    // scene whose store asked, so a purchase waiting for initialisation survives a reload.
    static inline GameStatic<std::string> waitProductIdToBuy;
    // An initialisation was asked for and has not been answered.
    static inline GameStatic<bool> initializing_{false};
    EventConnection sceneLoaded_;
    bool started_ = false;
};

}  // namespace drelk

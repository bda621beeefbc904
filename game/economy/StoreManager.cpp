/*
 * Runs the in-game store by routing each purchase either to coins held in the settings store or to
 * the in-app purchasing service. Start registers the catalogue with the service, whose answers
 * return through a static listener to static handlers. Those handlers work on static state (the
 * controller, its extensions, one waiting product id and an "initialising" flag) and on whichever
 * store component holds the slot. Buy raises the overlay and picks the route: a coin purchase
 * finishes inside the call, a real-money one usually ends later in ProcessPurchase or
 * OnPurchaseFailed. A purchase made during initialisation is parked and resumed by OnInitialized.
 */
#include "game/economy/StoreManager.h"

#include <algorithm>
#include <climits>

#include "game/flow/LoaderService.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/engine/scene.h"

namespace drelk {

namespace {

// The service may answer after the store that asked was destroyed with its scene, so it talks to
// this static listener, which forwards to the static operations (they act on the live store).
class ForwardingListener : public StoreListener {
public:
    void OnInitialized(StoreController& controller, ExtensionProvider& extensions) override {
        StoreManager::OnInitialized(controller, extensions);
    }
    void OnInitializeFailed(InitializationFailureReason reason) override { StoreManager::OnInitializeFailed(reason); }
    // The result goes back to the service: Complete ends the delivery, Pending keeps the purchase
    // for another one.
    PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& args) override {
        return StoreManager::ProcessPurchase(args);
    }
    void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) override {
        StoreManager::OnPurchaseFailed(product, reason);
    }
};

// InitializePurchasing hands out this object's address, so it has to outlive every store
// component.
GameStatic<ForwardingListener> gListener;

// The fallback is needed even though InitializePurchasing fills in empty ids. A store built while
// a controller already exists skips that step in Start, so its entries can still be empty here.
std::string CurrencyOf(const std::string& virtualCurrencyID) {
    return virtualCurrencyID.empty() ? std::string(StoreManager::DEFAULT_VIRTUAL_CURENCY) : virtualCurrencyID;
}

// Balances stay within 0..INT_MAX whatever is added (a negative grant never digs below 0).
int ClampedSum(int value, long long add) {
    // The sum is formed in long long, so it cannot overflow before the clamp: INT_MAX plus 100
    // gives INT_MAX, and 30 plus -50 gives 0.
    return static_cast<int>(std::clamp(static_cast<long long>(value) + add, 0LL, static_cast<long long>(INT_MAX)));
}

// Decides both whether Restore can run and which store's product id is logged. Every other
// platform name counts as Google Play for that log.
bool IsApplePlatform() {
    const std::string platform = Application::platformName();
    return platform == "IPhonePlayer" || platform == "OSXPlayer";
}

}  // namespace

void StoreManager::Describe(TypeBuilder<StoreManager>& t) {
    // The strings are the names content uses, so changing one means changing the content that
    // refers to it. "Buy", "BuyRemoveAd" and "Restore" point at member wrappers because the real
    // operations are static.
    t.Field("currencies", &StoreManager::currencies)
        .Field("consumableProducts", &StoreManager::consumableProducts)
        .Field("nonConsumableProducts", &StoreManager::nonConsumableProducts)
        .Field("subscriptionProducts", &StoreManager::subscriptionProducts)
        .Field("isRemoveAd", &StoreManager::isRemoveAd)
        .Op("InitializePurchasing", &StoreManager::InitializePurchasing)
        .Op("Buy", &StoreManager::BuyByName)
        .Op("BuyRemoveAd", &StoreManager::BuyRemoveAdOp)
        .Op("Restore", &StoreManager::RestoreOp);
}

// With the identifier "my.app" this gives "my.app.removead". Registration, purchase and ownership
// checks all build the id here, so they cannot drift apart.
std::string StoreManager::RemoveAdProductId() { return Application::identifier() + std::string(DEFAULT_REMOVE_AD); }

void StoreManager::Awake() {
    // A second copy leaves the slot alone, so the static operations keep reading the first store's
    // catalogue.
    if (!instance_) instance_ = this;
    // Copies without the slot subscribe too; OnSceneLoaded filters them out. The lambda holds
    // `this`, so the connection must be dropped in OnDestroy.
    sceneLoaded_ = SceneManager::sceneLoaded().Subscribe([this](int) { OnSceneLoaded(); });
}

void StoreManager::Start() {
    started_ = true;
    // The controller is static, so a store built after a successful initialisation finds it set
    // and does not ask again.
    if (!m_StoreController) InitializePurchasing();
}

// Only the subscription goes. The controller and a waiting purchase are static and stay for the
// next store.
void StoreManager::OnDestroy() { sceneLoaded_.Reset(); }

void StoreManager::OnSceneLoaded() {
    // The first build is served by Start; a copy brought by a reload is not the store.
    if (!started_ || instance_.get() != this) return;
    // A failed attempt leaves both conditions true, so each later scene load tries again, while an
    // unanswered one is not asked twice.
    if (!m_StoreController && !initializing_) InitializePurchasing();
}

// Drops only the state tied to the service; the live store and the event subscribers stay as they
// are.
void StoreManager::ResetForNewRun() {
    m_StoreController = nullptr;
    m_StoreExtensionProvider = nullptr;
    waitProductIdToBuy.clear();
    initializing_ = false;
}

// ---------------------------------------------------------------------------------------------
// Initialisation

void StoreManager::InitializePurchasing() {
    if (m_StoreController && m_StoreExtensionProvider) return;

    ConfigurationBuilder builder;
    for (const Ref<ConsumableProduct>& p : consumableProducts) {
        if (!p) continue;
        // Written into the catalogue record itself, so later readers of the field see the default
        // as well.
        if (p->virtualCurrencyID.empty()) p->virtualCurrencyID = std::string(DEFAULT_VIRTUAL_CURENCY);
        builder.AddProduct(p->id, ProductType::Consumable);
    }
    for (const Ref<NonConsumableProduct>& p : nonConsumableProducts) {
        if (!p) continue;
        if (p->virtualCurrencyID.empty()) p->virtualCurrencyID = std::string(DEFAULT_VIRTUAL_CURENCY);
        // Coin-priced items are the device's business; the outside store never hears of them.
        if (p->currencyType == CurrencyType::REAL) builder.AddProduct(p->id, ProductType::NonConsumable);
    }
    // This product need not be in any list, which is why ProcessPurchase has a separate branch for
    // it.
    if (isRemoveAd) builder.AddProduct(RemoveAdProductId(), ProductType::NonConsumable);
    for (const Ref<SubscriptionProduct>& s : subscriptionProducts) {
        if (!s) continue;
        // ProcessPurchase matches on subscriptionID; the pairs give the id under which each store
        // sells the same subscription.
        builder.AddProduct(s->subscriptionID, ProductType::Subscription,
                           {{std::string(kAppleAppStore), s->productNameAppleSubscription},
                            {std::string(kGooglePlay), s->productNameGoogleSubscription}});
    }
    // Set first: a service may answer from inside Initialize.
    initializing_ = true;
    // If the flag were raised after this call, a failure answered inside it would clear the flag
    // too early. It would then stay true, blocking the retry in OnSceneLoaded and parking
    // purchases that nothing resumes.
    Purchasing::service().Initialize(&gListener, builder);
}

// There is room for one id only: a later call replaces the earlier one.
void StoreManager::WaitforToFinishInitialization(std::string_view productId) { waitProductIdToBuy = productId; }

void StoreManager::OnInitialized(StoreController& controller, ExtensionProvider& extensions) {
    Debug::Log("OnInitialized: PASS");
    initializing_ = false;
    // Both pointers are set before the event, so its handlers can already buy or check receipts.
    m_StoreController = &controller;
    m_StoreExtensionProvider = &extensions;
    OnStoreInitialized.Invoke();
    if (waitProductIdToBuy.empty()) {
        HideLoader();
    } else {
        // Buy takes a view, so it needs a copy that survives the clear. Clearing first also keeps
        // the same purchase from being resumed twice.
        const std::string id = waitProductIdToBuy;
        waitProductIdToBuy.clear();
        // Going through Buy repeats the ownership check, now with receipts available: a
        // non-consumable that turns out to be owned ends as a success without a new payment.
        Buy(id);
    }
}

void StoreManager::OnInitializeFailed(InitializationFailureReason reason) {
    Debug::Log(std::string("OnInitializeFailed InitializationFailureReason:") + InitializationFailureReasonName(reason));
    initializing_ = false;
    // A purchase that waited for this cannot start now: the player is told, not left guessing.
    // It stays remembered for the next initialisation.
    if (waitProductIdToBuy.empty()) HideLoader();
    else FailLoader();
}

// ---------------------------------------------------------------------------------------------
// Buying

void StoreManager::Buy(std::string_view id) {
    // Each path below has to take the overlay down again, except where the purchase waits for an
    // answer from the service.
    ShowLoader();
    // Null here covers coin packs, ad removal, real-money entries and unknown ids; they all go to
    // the service route.
    const NonConsumableProduct* entry = FindCoinItem(id);
    if (!entry) {
        BuyProductID(id);
        return;
    }
    // Copied because BuyForCoins runs event handlers before the id is used again.
    const std::string entryId = entry->id;
    // Owned already: nothing is charged twice.
    const bool success = IsPurchased(entryId) || BuyForCoins(*entry);
    HideLoader();
    OnPurchaseComplete.Invoke(entryId, success);
}

// Checks the balance, writes ownership and the reduced balance in one transaction, then announces
// both. Ownership is not checked here; Buy does that first.
bool StoreManager::BuyForCoins(const NonConsumableProduct& entry) {
    const std::string currency = CurrencyOf(entry.virtualCurrencyID);
    // A negative price in content would mint coins; it counts as free instead.
    const int price = std::max(entry.price, 0);
    SettingsStore& settings = Settings();
    const int balance = settings.GetInt(currency);
    // An exact match is enough: balance 100 and price 100 leaves 0, while balance 99 stops here
    // with nothing written. This test is what keeps the subtraction below from going negative.
    if (balance < price) return false;
    // Ownership and the new balance land together or not at all.
    if (!settings.Transaction([&] { return settings.SetInt(entry.id, 1) && settings.SetInt(currency, balance - price); }))
        return false;
    // Raised after the transaction has succeeded, so a handler that reads the settings finds both
    // new values.
    OnBalanceChanged.Invoke(entry.id, 1);
    OnBalanceChanged.Invoke(currency, balance - price);
    return true;
}

void StoreManager::BuyRemoveAd() { Buy(RemoveAdProductId()); }

// Without a live store the answer is false, so BuyProductID then applies its ownership check to
// any id.
bool StoreManager::IsConsumable(std::string_view id) {
    const StoreManager* store = instance();
    if (!store) return false;
    for (const Ref<ConsumableProduct>& p : store->consumableProducts)
        if (p && p->id == id) return true;
    return false;
}

// Coin packs skip the ownership check because they can be bought repeatedly. After that come the
// service state and the product lookup, and only then is the payment started.
void StoreManager::BuyProductID(std::string_view id) {
    // Ad removal and the other things owned for good are bought once.
    if (!IsConsumable(id) && IsPurchased(id)) {
        Debug::Log("BuyProductID: '" + std::string(id) + "' is owned already");
        HideLoader();
        OnPurchaseComplete.Invoke(std::string(id), true);
        return;
    }
    if (!m_StoreController || !m_StoreExtensionProvider) {
        Debug::Log("BuyProductID FAIL. Not initialized.");
        if (initializing_) {
            // The overlay stays up: the purchase goes on once the service answers.
            waitProductIdToBuy = id;
            return;
        }
        // Nobody is asking the service: the purchase cannot start, and the overlay must not
        // stay up swallowing every touch.
        FailLoader();
        OnPurchaseComplete.Invoke(std::string(id), false);
        return;
    }
    const Product* product = m_StoreController->products().WithID(id);
    if (!product || !product->availableToPurchase) {
        Debug::Log("BuyProductID: FAIL. Not purchasing product, either is not found or is not available for purchase");
        FailLoader();
        return;
    }
    Debug::Log("Purchasing product asychronously: '" + product->definition.id + "'");
    // The outcome does not come back from this call: ProcessPurchase or OnPurchaseFailed receives
    // it and hides the overlay.
    m_StoreController->InitiatePurchase(product->definition.id);
}

// Looks for the product among coin packs, non-consumables, ad removal and subscriptions, in that
// order, and stops at the first match. It relies on nothing set up by Buy, so a redelivered
// purchase is handled the same way.
PurchaseProcessingResult StoreManager::ProcessPurchase(const PurchaseEventArgs& args) {
    const std::string pid = args.purchasedProduct.definition.id;
    StoreManager* store = instance();
    if (!store) {
        // Nobody can grant it now; the service delivers it again after its next initialisation.
        Debug::LogWarning("ProcessPurchase: no store to grant '" + pid + "'; left pending");
        return PurchaseProcessingResult::Pending;
    }

    bool matched = false;
    // Starts as true because a matched subscription writes nothing and must not be taken for a
    // failed save.
    bool saved = true;
    for (const Ref<ConsumableProduct>& p : store->consumableProducts) {
        if (!p || p->id != pid) continue;
        const std::string currency = CurrencyOf(p->virtualCurrencyID);
        const int add = p->balance;
        // The balance is read inside the transaction, next to the write that depends on it: 120
        // coins plus a pack of 500 stores 620.
        SettingsStore& settings = Settings();
        // Joins the service's own transaction when it keeps the receipt in the same store.
        saved = settings.Transaction([&] { return settings.SetInt(currency, ClampedSum(settings.GetInt(currency), add)); });
        if (saved) OnBalanceChanged.Invoke(currency, settings.GetInt(currency));
        Debug::Log("Currency ID : " + currency + " Balance : " + std::to_string(add));
        matched = true;
        // If two records share an id, only the first is credited.
        break;
    }
    if (!matched) {
        for (const Ref<NonConsumableProduct>& p : store->nonConsumableProducts) {
            if (!p || p->id != pid) continue;
            Debug::Log("Purchased ID : " + p->id);
            // Ownership is set to 1 rather than added to, so delivering the same product twice
            // still leaves the value IsPurchased expects.
            saved = Settings().SetInt(p->id, 1);
            if (saved) OnBalanceChanged.Invoke(p->id, 1);
            matched = true;
            break;
        }
    }
    if (!matched && store->isRemoveAd && pid == RemoveAdProductId()) {
        // Registered with the service by `isRemoveAd`, so it is the catalogue's own product.
        Debug::Log("Purchased ID : " + pid);
        saved = Settings().SetInt(pid, 1);
        if (saved) OnBalanceChanged.Invoke(pid, 1);
        matched = true;
    }
    if (!matched) {
        // Nothing is stored for a subscription here, so IsPurchased depends on the receipt held by
        // the service.
        for (const Ref<SubscriptionProduct>& s : store->subscriptionProducts) {
            if (!s || s->subscriptionID != pid) continue;
            Debug::Log("Purchased ID : " + s->subscriptionID);
            matched = true;
            break;
        }
    }
    if (!matched) {
        HideLoader();
        OnPurchaseComplete.Invoke(pid, false);
        Debug::Log("ProcessPurchase: FAIL. Unrecognized product: '" + pid + "'");
        return PurchaseProcessingResult::Complete;
    }
    // The overlay comes down before the handlers run, as in the coin route.
    HideLoader();
    if (!saved) {
        // Bought but not recorded: the service keeps it and delivers it again, so it is granted
        // exactly once, later.
        OnPurchaseComplete.Invoke(pid, false);
        return PurchaseProcessingResult::Pending;
    }
    OnPurchaseComplete.Invoke(pid, true);
    return PurchaseProcessingResult::Complete;
}

void StoreManager::OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) {
    HideLoader();
    const std::string_view store = IsApplePlatform() ? kAppleAppStore : kGooglePlay;
    Debug::Log("OnPurchaseFailed: FAIL. Product: '" + product.definition.StoreSpecificId(store) +
               "', PurchaseFailureReason: " + PurchaseFailureReasonName(reason));
}

// ---------------------------------------------------------------------------------------------
// Balances and ownership

bool StoreManager::GiveProduct(std::string_view id, int amount) {
    SettingsStore& settings = Settings();
    // A negative amount takes away, stopping at 0: a balance of 80 with -30 becomes 50.
    const int value = ClampedSum(settings.GetInt(id), amount);
    const bool saved = settings.SetInt(id, value);
    if (saved) OnBalanceChanged.Invoke(std::string(id), value);
    else Debug::LogWarning("GiveProduct: '" + std::string(id) + "' could not be stored");
    OnPurchaseComplete.Invoke(std::string(id), saved);
    return saved;
}

int StoreManager::GetBalance(std::string_view id) { return Settings().GetInt(id); }

bool StoreManager::IsPurchased(std::string_view id) {
    // A receipt counts even when the local record is missing. Until the service is up, and for
    // coin items it was never told about, the stored int decides.
    if (m_StoreController) {
        if (const Product* product = m_StoreController->products().WithID(id); product && product->hasReceipt())
            return true;
    }
    return Settings().GetInt(id) == 1;
}

bool StoreManager::IsPurchasedRemoveAd() { return IsPurchased(RemoveAdProductId()); }

// The pointer belongs to the catalogue component, so use it at once rather than keep it. A
// real-money entry with this id gives nullptr.
const NonConsumableProduct* StoreManager::FindCoinItem(std::string_view id) {
    const StoreManager* store = instance();
    if (!store) return nullptr;
    for (const Ref<NonConsumableProduct>& p : store->nonConsumableProducts)
        if (p && p->id == id && p->currencyType == CurrencyType::VIRTUAL) return p.get();
    return nullptr;
}

bool StoreManager::CanAfford(std::string_view id) {
    const NonConsumableProduct* entry = FindCoinItem(id);
    // Uses the same currency fallback and price floor as BuyForCoins; keep the two in step, or an
    // item could look affordable and then be refused.
    return entry && GetBalance(CurrencyOf(entry->virtualCurrencyID)) >= std::max(entry->price, 0);
}

void StoreManager::Restore() {
    if (!m_StoreController || !m_StoreExtensionProvider) {
        Debug::Log("RestorePurchases FAIL. Not initialized.");
        return;
    }
    if (IsApplePlatform()) {
        Debug::Log("RestorePurchases started ...");
        // The callback captures nothing, so it does not depend on the store still being alive. It
        // only logs and grants nothing itself.
        m_StoreExtensionProvider->GetAppleExtensions().RestoreTransactions([](bool result) {
            Debug::Log(std::string("RestorePurchases continuing: ") + (result ? "True" : "False") +
                       ". If no further messages, no purchases available to restore.");
        });
        return;
    }
    Debug::Log("RestorePurchases FAIL. Not supported on this platform. Current = " + Application::platformName());
}

// ---------------------------------------------------------------------------------------------
// The loading overlay

void StoreManager::ShowLoader() {
    // With no loader present the three overlay helpers do nothing, and the purchase carries on
    // without an overlay.
    if (LoaderService* loader = LoaderService::Instance()) loader->Show();
}

void StoreManager::HideLoader() {
    if (LoaderService* loader = LoaderService::Instance()) loader->Hide();
}

void StoreManager::FailLoader() {
    if (LoaderService* loader = LoaderService::Instance()) loader->Fail();
}

}  // namespace drelk

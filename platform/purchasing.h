#pragma once
/// In-app purchasing: the outside store through which real-money products are bought.
///
/// The game describes its catalogue (`ConfigurationBuilder`: each product's generic id, its kind
/// and, where a store knows it under another name, its id on that store), then calls
/// `Purchasing::service().Initialize(listener, builder)`. The service answers later, once, on
/// the main thread, through the listener: `OnInitialized(controller, extensions)` or
/// `OnInitializeFailed(reason)`. With the controller the game starts purchases
/// (`InitiatePurchase`); each ends in `ProcessPurchase` (bought: the game grants it and returns
/// `Complete`) or `OnPurchaseFailed` (not bought, with a reason).
///
/// Promises every provider keeps:
///  - Callbacks run on the main thread, never from inside `Initialize` or `InitiatePurchase`
///    themselves (they come in a later frame step or a later frame), so the caller's own state
///    is settled when they arrive.
///  - A purchase whose `ProcessPurchase` returned `Complete` is never delivered again. One the
///    app did not complete (it was killed first, or returned `Pending`) is delivered again
///    through `ProcessPurchase` after the next successful initialisation.
///  - A non-consumable or subscription that was bought keeps its receipt: its `Product` has one
///    in the controller's collection whenever the service is initialised, in later runs too.
///    A consumable has a receipt only while its purchase is being processed.
///  - The listener is not owned; it must stay valid for as long as the service may call it
///    (the game's listener is static for this reason). The controller and the extensions stay
///    valid while their service is installed.
///
/// The app installs a provider (`Purchasing::SetService`); until then `Purchasing::service()`
/// is one that never answers an initialisation (as a device without the store). Main thread only.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace drelk {

/// The names stores are known by in store-specific ids.
inline constexpr std::string_view kAppleAppStore = "AppleAppStore";
inline constexpr std::string_view kGooglePlay = "GooglePlay";

/// How a product is bought and kept.
enum class ProductType {
    Consumable = 0,     ///< bought again and again (coin packs); granted once per purchase
    NonConsumable = 1,  ///< bought once, owned for good (ad removal)
    Subscription = 2,   ///< owned while the subscription runs
};
const char* ProductTypeName(ProductType type);

/// One product of the catalogue.
struct ProductDefinition {
    /// The generic id the game uses.
    std::string id;
    ProductType type = ProductType::Consumable;
    /// (store name, id on that store) pairs, for stores that know the product by another id.
    std::vector<std::pair<std::string, std::string>> storeSpecificIds;

    /// The id on `store`: its store-specific id, else the generic one.
    std::string StoreSpecificId(std::string_view store) const {
        for (const auto& [name, storeId] : storeSpecificIds)
            if (name == store) return storeId;
        return id;
    }
};

/// The catalogue handed to `Initialize`. Adding an id twice keeps the first definition.
class ConfigurationBuilder {
public:
    ConfigurationBuilder& AddProduct(std::string_view id, ProductType type) { return AddProduct(id, type, {}); }
    ConfigurationBuilder& AddProduct(std::string_view id, ProductType type,
                                     std::vector<std::pair<std::string, std::string>> storeSpecificIds) {
        for (const ProductDefinition& p : products)
            if (p.id == id) return *this;
        products.push_back({std::string(id), type, std::move(storeSpecificIds)});
        return *this;
    }
    std::vector<ProductDefinition> products;
};

/// A product as the store knows it now.
struct Product {
    ProductDefinition definition;
    /// False when the store would refuse to sell it (unknown to the store, withdrawn).
    bool availableToPurchase = true;
    /// The store's proof of purchase (empty: none). See the receipt promise above.
    std::string receipt;
    /// The store's id of the purchase that produced `receipt` (empty: none).
    std::string transactionID;
    /// What the store shows for the price ("0.99 EUR"); empty when the store gives none.
    std::string localizedPriceString;

    bool hasReceipt() const { return !receipt.empty(); }
};

/// The products the store answered the catalogue with.
class ProductCollection {
public:
    std::vector<Product> all;

    /// The product of that generic id, or nullptr.
    const Product* WithID(std::string_view id) const {
        for (const Product& p : all)
            if (p.definition.id == id) return &p;
        return nullptr;
    }
};

enum class InitializationFailureReason {
    PurchasingUnavailable = 0,  ///< no store on this device, or purchases turned off
    NoProductsAvailable = 1,    ///< the store knows none of the catalogue
    AppNotKnown = 2,            ///< the store does not know this app
};
/// The reason's name, as written in log lines ("PurchasingUnavailable", ...).
const char* InitializationFailureReasonName(InitializationFailureReason reason);

enum class PurchaseFailureReason {
    PurchasingUnavailable = 0,
    ExistingPurchasePending = 1,
    ProductUnavailable = 2,
    SignatureInvalid = 3,
    UserCancelled = 4,
    PaymentDeclined = 5,
    DuplicateTransaction = 6,
    Unknown = 7,
};
/// The reason's name, as written in log lines ("UserCancelled", ...).
const char* PurchaseFailureReasonName(PurchaseFailureReason reason);

/// What the app tells the store once it has seen a purchase.
enum class PurchaseProcessingResult {
    Complete = 0,  ///< granted: the store finishes the transaction and never delivers it again
    Pending = 1,   ///< not yet: delivered again after the next initialisation
};

struct PurchaseEventArgs {
    /// The bought product, with its receipt.
    Product purchasedProduct;
};

/// Starts purchases once the service is initialised.
class StoreController {
public:
    virtual ~StoreController() = default;
    virtual const ProductCollection& products() const = 0;
    /// Starts buying the product of that generic id; the result comes through the listener
    /// (an unknown or unavailable id fails with ProductUnavailable).
    virtual void InitiatePurchase(std::string_view productId) = 0;
    /// Finishes a purchase that `ProcessPurchase` left `Pending`.
    virtual void ConfirmPendingPurchase(std::string_view productId) = 0;
};

/// What only the Apple store offers.
class AppleExtensions {
public:
    virtual ~AppleExtensions() = default;
    /// Asks the store to deliver every earlier purchase of this account again (through
    /// `ProcessPurchase`); `done(true)` once the store has accepted the request, false if not.
    virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
};

/// The store-specific extensions of an initialised service.
class ExtensionProvider {
public:
    virtual ~ExtensionProvider() = default;
    virtual AppleExtensions& GetAppleExtensions() = 0;
};

/// The game's side of the service (see the header notes for order and threads).
class StoreListener {
public:
    virtual ~StoreListener() = default;
    virtual void OnInitialized(StoreController& controller, ExtensionProvider& extensions) = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& args) = 0;
    virtual void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
};

class PurchasingService {
public:
    virtual ~PurchasingService() = default;
    /// Starts initialising with `builder`'s catalogue; the answer goes to `listener` (not owned).
    /// A later call starts again with the new catalogue and listener.
    virtual void Initialize(StoreListener* listener, const ConfigurationBuilder& builder) = 0;
};

namespace Purchasing {
/// The installed provider, or one that never answers an initialisation.
PurchasingService& service();
/// Install `service` (not owned; it must outlive its installation; nullptr: the do-nothing
/// one) and return the one it replaces (nullptr when that was the do-nothing one).
PurchasingService* SetService(PurchasingService* service);
}  // namespace Purchasing

}  // namespace drelk

// The purchasing accessor (platform/purchasing.h): the installed provider, else one that never
// answers, so the game never checks for a provider.
#include "platform/purchasing.h"

namespace drelk {

namespace {

// A device without the store: an initialisation never ends, so nothing is ever bought.
class NullPurchasingService final : public PurchasingService {
public:
    void Initialize(StoreListener*, const ConfigurationBuilder&) override {}
};

NullPurchasingService gNullPurchasing;
PurchasingService* gPurchasing = nullptr;  // not owned; installed by the app or a test

}  // namespace

const char* ProductTypeName(ProductType type) {
    switch (type) {
        case ProductType::Consumable: return "Consumable";
        case ProductType::NonConsumable: return "NonConsumable";
        case ProductType::Subscription: return "Subscription";
    }
    return "Unknown";
}

const char* InitializationFailureReasonName(InitializationFailureReason reason) {
    switch (reason) {
        case InitializationFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
        case InitializationFailureReason::NoProductsAvailable: return "NoProductsAvailable";
        case InitializationFailureReason::AppNotKnown: return "AppNotKnown";
    }
    return "Unknown";
}

const char* PurchaseFailureReasonName(PurchaseFailureReason reason) {
    switch (reason) {
        case PurchaseFailureReason::PurchasingUnavailable: return "PurchasingUnavailable";
        case PurchaseFailureReason::ExistingPurchasePending: return "ExistingPurchasePending";
        case PurchaseFailureReason::ProductUnavailable: return "ProductUnavailable";
        case PurchaseFailureReason::SignatureInvalid: return "SignatureInvalid";
        case PurchaseFailureReason::UserCancelled: return "UserCancelled";
        case PurchaseFailureReason::PaymentDeclined: return "PaymentDeclined";
        case PurchaseFailureReason::DuplicateTransaction: return "DuplicateTransaction";
        case PurchaseFailureReason::Unknown: return "Unknown";
    }
    return "Unknown";
}

namespace Purchasing {

PurchasingService& service() { return gPurchasing ? *gPurchasing : gNullPurchasing; }

PurchasingService* SetService(PurchasingService* service) {
    PurchasingService* previous = gPurchasing;
    gPurchasing = service;
    return previous;
}

}  // namespace Purchasing
}  // namespace drelk

#pragma once
// A purchasing service for tests: records every call and answers as the test says. While a
// FakePurchasing lives it is the installed service; it puts back the one it replaced when
// destroyed.
//
//   FakePurchasing store;                     // initialisation waits for the test
//   ... the game calls Initialize ...
//   store.CompleteInit();                     // OnInitialized(store, store)
//   store.purchaseAnswer = FakePurchasing::PurchaseAnswer::Complete;
//   ... the game buys "pack" ...              // ProcessPurchase with a receipt, at once
//   EXPECT_EQ(store.purchases, std::vector<std::string>{"pack"});
//
// Answers given "at once" come from inside the game's call (Initialize or InitiatePurchase);
// the real providers answer later, so tests that care about order use Later / Hold.
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/purchasing.h"

namespace drelk {

class FakePurchasing final : public PurchasingService,
                             public StoreController,
                             public ExtensionProvider,
                             public AppleExtensions {
public:
    enum class InitAnswer { Now, Later, Fail };
    /// Complete: ProcessPurchase at once; Fail: OnPurchaseFailed at once; Hold: wait for
    /// CompletePurchase / FailPurchase.
    enum class PurchaseAnswer { Complete, Fail, Hold };

    InitAnswer initAnswer = InitAnswer::Later;
    InitializationFailureReason initFailure = InitializationFailureReason::PurchasingUnavailable;
    PurchaseAnswer purchaseAnswer = PurchaseAnswer::Hold;
    PurchaseFailureReason purchaseFailure = PurchaseFailureReason::UserCancelled;

    // What the game did.
    int initializeCalls = 0;
    StoreListener* listener = nullptr;
    std::vector<ProductDefinition> catalogue;  ///< of the last Initialize
    std::vector<std::string> purchases;        ///< InitiatePurchase ids, in order
    std::vector<PurchaseProcessingResult> results;  ///< what ProcessPurchase returned, in order
    int restoreCalls = 0;
    /// The products the store answers with (filled from the catalogue at Initialize; a test may
    /// change availability or receipts afterwards).
    ProductCollection collection;

    FakePurchasing() : previous_(Purchasing::SetService(this)) {}
    ~FakePurchasing() override { Purchasing::SetService(previous_); }
    FakePurchasing(const FakePurchasing&) = delete;
    FakePurchasing& operator=(const FakePurchasing&) = delete;

    // --- scripted answers ----------------------------------------------------------------------
    void CompleteInit() {
        if (listener) listener->OnInitialized(*this, *this);
    }
    void FailInit(InitializationFailureReason reason) {
        if (listener) listener->OnInitializeFailed(reason);
    }
    /// Delivers a bought `id` (known to the catalogue or not) with a receipt; returns the
    /// game's answer.
    PurchaseProcessingResult Deliver(std::string_view id, std::string receipt = "fake-receipt") {
        Product p;
        if (const Product* known = collection.WithID(id)) p = *known;
        else p.definition.id = std::string(id);
        p.receipt = std::move(receipt);
        p.transactionID = "fake-" + std::to_string(results.size() + 1);
        const PurchaseProcessingResult r = listener ? listener->ProcessPurchase({p}) : PurchaseProcessingResult::Pending;
        results.push_back(r);
        return r;
    }
    /// Ends the oldest held purchase.
    void CompletePurchase() {
        if (held_.empty()) return;
        const std::string id = TakeHeld();
        Deliver(id);
    }
    void FailPurchase(PurchaseFailureReason reason) {
        if (held_.empty()) return;
        const std::string id = TakeHeld();
        Product p;
        if (const Product* known = collection.WithID(id)) p = *known;
        else p.definition.id = id;
        if (listener) listener->OnPurchaseFailed(p, reason);
    }
    /// Gives the product `id` a receipt (as a purchase in an earlier run would).
    void SetReceipt(std::string_view id, std::string receipt = "fake-receipt") {
        for (Product& p : collection.all)
            if (p.definition.id == id) p.receipt = std::move(receipt);
    }
    std::size_t heldCount() const { return held_.size(); }

    // --- PurchasingService ---------------------------------------------------------------------
    void Initialize(StoreListener* l, const ConfigurationBuilder& builder) override {
        ++initializeCalls;
        listener = l;
        catalogue = builder.products;
        collection.all.clear();
        for (const ProductDefinition& d : builder.products) collection.all.push_back({d, true, "", "", ""});
        if (initAnswer == InitAnswer::Now) CompleteInit();
        else if (initAnswer == InitAnswer::Fail) FailInit(initFailure);
    }

    // --- StoreController -----------------------------------------------------------------------
    const ProductCollection& products() const override { return collection; }
    void InitiatePurchase(std::string_view productId) override {
        purchases.emplace_back(productId);
        held_.emplace_back(productId);
        if (purchaseAnswer == PurchaseAnswer::Complete) CompletePurchase();
        else if (purchaseAnswer == PurchaseAnswer::Fail) FailPurchase(purchaseFailure);
    }
    void ConfirmPendingPurchase(std::string_view) override {}

    // --- extensions ----------------------------------------------------------------------------
    AppleExtensions& GetAppleExtensions() override { return *this; }
    void RestoreTransactions(std::function<void(bool)> done) override {
        ++restoreCalls;
        if (done) done(true);
    }

private:
    std::string TakeHeld() {
        std::string id = held_.front();
        held_.erase(held_.begin());
        return id;
    }
    PurchasingService* previous_;
    std::vector<std::string> held_;
};

}  // namespace drelk

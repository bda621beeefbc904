// The local purchasing provider (purchasing_local.h): a sandbox store with receipts in the
// settings store and a confirm dialog drawn with the UI toolkit.
#include "engine/services/purchasing_local.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/service_calls.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {

namespace {

// Answers come a frame later, the way a remote store answers.
void Later(std::function<void()> fn) { ServiceCalls::Later(std::move(fn)); }

// The product id goes on unchanged, so kReceiptPrefix and "pack" give
// "sandbox_store.receipt.pack". DeliverPending cuts the prefix off again to get the id back.
std::string Key(std::string_view prefix, std::string_view id) { return std::string(prefix) + std::string(id); }

// A consumable can be bought again and again, so it is never refused as a duplicate, never
// restored, and LoadReceipts leaves its receipt empty.
bool KeepsReceipt(ProductType type) { return type != ProductType::Consumable; }

// A UI object under `parent` with its rectangle.
RectTransform* UiChild(Transform* parent, std::string_view name, Vector2 anchorMin, Vector2 anchorMax, Vector2 position,
                       Vector2 size) {
    GameObject* g = CreateGameObject(name);
    g->transform()->SetParent(parent, false);
    auto* rect = g->AddComponent<RectTransform>();
    rect->anchorMin = anchorMin;
    rect->anchorMax = anchorMax;
    rect->anchoredPosition = position;
    rect->sizeDelta = size;
    return rect;
}

Text* Label(Transform* parent, std::string_view name, std::string_view text, float y, float fontSize, Color color) {
    // The box is 1.6 times the font size high, so a 64 point title gets 102.4 units. The 760 width
    // fits inside the 880 wide panel.
    RectTransform* rect = UiChild(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {760, fontSize * 1.6f});
    auto* label = rect->gameObject()->AddComponent<Text>();
    label->text = std::string(text);
    label->fontSize = fontSize;
    label->alignment = TextAnchor::MiddleCenter;
    label->color = color;
    return label;
}

Button* DialogButton(Transform* parent, std::string_view name, std::string_view caption, float x, Color color,
                     std::function<void()> onClick) {
    // Two buttons at x -190 and 190, each 320 wide, cover -350 to -30 and 30 to 350: a gap of 60
    // between them, and both inside the panel's half width of 440.
    RectTransform* rect = UiChild(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {x, -170}, {320, 130});
    auto* image = rect->gameObject()->AddComponent<Image>();
    image->SetSprite("panel_rounded");
    image->type = ImageType::Sliced;
    image->color = color;
    auto* button = rect->gameObject()->AddComponent<Button>();
    button->onClick.AddListener(std::move(onClick));
    Text* label = Label(rect->transform(), "Caption", caption, 0, 56, Color::white());
    // The caption covers the middle of the button, so it must not take the touches meant for the
    // button under it.
    label->raycastTarget = false;
    return button;
}

}  // namespace

// One object plays all four roles, which is why OnInitialized gets it twice, as controller and as
// extension provider. It lives in a shared_ptr so that a posted answer or a dialog button can find
// out whether it still exists.
struct LocalPurchasing::State final : PurchasingService, StoreController, ExtensionProvider, AppleExtensions {
    Mode mode = Mode::Ask;
    StoreListener* listener = nullptr;
    ProductCollection collection;
    bool initialized = false;
    // Set when a purchase is accepted and cleared by Confirm or Cancel. While it is set, another
    // purchase is refused with ExistingPurchasePending.
    std::string buying;          // the product whose purchase is in progress ("" when none)
    Ref<GameObject> dialog;      // the open confirm dialog
    // Filled in by the LocalPurchasing constructor once the shared_ptr exists. It is weak because
    // an owning pointer to itself would keep the State alive for good.
    std::weak_ptr<State> self;

    ~State() override { CloseDialog(); }

    // --- PurchasingService ---------------------------------------------------------------------
    void Initialize(StoreListener* l, const ConfigurationBuilder& builder) override {
        // The builder is read here, during the call, and only the answer is posted. Until that
        // answer runs, initialized stays false and a purchase is refused with
        // PurchasingUnavailable.
        listener = l;
        initialized = false;
        collection.all.clear();
        for (const ProductDefinition& d : builder.products) collection.all.push_back({d, true, "", "", ""});
        Post([](State& s) {
            if (!s.listener) return;
            // The mode is read when the answer runs, so a SetMode made after Initialize but before
            // that frame still decides the outcome.
            if (s.mode == Mode::Offline) {
                s.listener->OnInitializeFailed(InitializationFailureReason::PurchasingUnavailable);
                return;
            }
            // The order matters: receipts are loaded first so the game sees what is owned inside
            // OnInitialized, initialized is set so it may buy from there, and pending purchases
            // come last so ProcessPurchase follows OnInitialized.
            s.LoadReceipts();
            s.initialized = true;
            s.listener->OnInitialized(s, s);
            s.DeliverPending();
        });
    }

    // --- StoreController -----------------------------------------------------------------------
    const ProductCollection& products() const override { return collection; }

    // Starts a purchase or refuses it. The checks run in order and the first that fits gives the
    // reason: an unknown id asked for while another purchase is open gets ProductUnavailable, not
    // ExistingPurchasePending. A refusal is posted like other answers and leaves buying as it was.
    void InitiatePurchase(std::string_view productId) override {
        const std::string id(productId);
        const Product* product = collection.WithID(id);
        PurchaseFailureReason refusal = PurchaseFailureReason::Unknown;
        bool refused = true;
        if (!initialized) refusal = PurchaseFailureReason::PurchasingUnavailable;
        else if (!product || !product->availableToPurchase) refusal = PurchaseFailureReason::ProductUnavailable;
        else if (!buying.empty()) refusal = PurchaseFailureReason::ExistingPurchasePending;
        else if (KeepsReceipt(product->definition.type) && product->hasReceipt())
            refusal = PurchaseFailureReason::DuplicateTransaction;
        else refused = false;
        if (refused) {
            // The product is copied because Initialize may rebuild the collection before the
            // posted answer runs. An id outside the catalogue is reported as an unavailable
            // Consumable carrying just that id.
            Product failed = product ? *product : Product{{id, ProductType::Consumable, {}}, false, "", "", ""};
            Post([failed, refusal](State& s) {
                if (s.listener) s.listener->OnPurchaseFailed(failed, refusal);
            });
            return;
        }
        // Set before the dialog or the posted answer, so a second purchase in the same frame is
        // already refused.
        buying = id;
        // Offline is reached here only when SetMode chose it after an initialisation had
        // succeeded; the purchase then ends as a cancelled one.
        switch (mode) {
            case Mode::Ask: OpenDialog(*product); break;
            case Mode::Accept: Post([id](State& s) { s.Confirm(id); }); break;
            case Mode::Decline:
            case Mode::Offline: Post([id](State& s) { s.Cancel(id); }); break;
        }
    }

    // Finishes a purchase the game had answered Pending: the stored transaction id is turned into
    // the product's receipt. Without a pending record for the product it does nothing, so a second
    // call is harmless.
    void ConfirmPendingPurchase(std::string_view productId) override {
        const std::string pending = Key(kPendingPrefix, productId);
        const std::string transaction = Settings().GetString(pending);
        if (transaction.empty()) return;
        // The && keeps the order: the pending record is deleted only after the receipt was
        // written, so a failed write does not go on to drop the purchase.
        Settings().Transaction([&] {
            return Settings().SetString(Key(kReceiptPrefix, productId), ReceiptText(productId, transaction)) &&
                   Settings().DeleteKey(pending);
        });
        LoadReceipts();
    }

    // --- extensions ----------------------------------------------------------------------------
    AppleExtensions& GetAppleExtensions() override { return *this; }

    // Goes through ProcessPurchase again for kept receipts; the game's return value is not used,
    // because these purchases have no pending record to end. Before a successful initialisation,
    // done gets false.
    void RestoreTransactions(std::function<void(bool)> done) override {
        Post([done = std::move(done)](State& s) {
            if (!s.initialized || !s.listener) {
                if (done) done(false);
                return;
            }
            // Walks a copy, since the game may call back into the store from ProcessPurchase, and
            // Initialize would clear the collection under the loop.
            for (const Product& p : std::vector<Product>(s.collection.all))
                if (KeepsReceipt(p.definition.type) && p.hasReceipt()) s.listener->ProcessPurchase({p});
            if (done) done(true);
        });
    }

    // --- purchases -----------------------------------------------------------------------------
    void Post(std::function<void(State&)> fn) {
        // If the State is gone when the frame comes, the call is dropped. Otherwise the locked
        // pointer keeps it alive until fn returns, even if fn leads to the LocalPurchasing being
        // destroyed.
        Later([weak = self, fn = std::move(fn)] {
            if (const std::shared_ptr<State> s = weak.lock()) fn(*s);
        });
    }

    // Deliver and ConfirmPendingPurchase both build the text here, so the same transaction gives
    // the same receipt whichever of them finishes the purchase.
    static std::string ReceiptText(std::string_view productId, std::string_view transaction) {
        return "{\"Store\":\"SandboxStore\",\"TransactionID\":\"" + std::string(transaction) + "\",\"ProductID\":\"" +
               std::string(productId) + "\"}";
    }

    // The player bought it: recorded as pending (durable) before the game hears of it, so a
    // crash from here on never loses the purchase.
    void Confirm(const std::string& id) {
        // Cleared before the delivery, so the game can start its next purchase from inside
        // ProcessPurchase.
        buying.clear();
        CloseDialog();
        SettingsStore& settings = Settings();
        // With a stored count of 2 this purchase becomes "sandbox-3". The new count is saved
        // together with the pending record.
        const int number = settings.GetInt(kTransactionCount) + 1;
        const std::string transaction = "sandbox-" + std::to_string(number);
        // A store that cannot save (a read-only data dir) refuses this; the purchase still goes
        // through for this run, only without the crash protection.
        settings.Transaction([&] {
            return settings.SetInt(kTransactionCount, number) && settings.SetString(Key(kPendingPrefix, id), transaction);
        });
        Deliver(id, transaction);
    }

    // Ends a purchase without buying, from the CANCEL button or a posted answer. As in Confirm,
    // buying is cleared first so the game may try again from OnPurchaseFailed. If the catalogue no
    // longer has the product, the game is not told.
    void Cancel(const std::string& id) {
        buying.clear();
        CloseDialog();
        if (const Product* p = collection.WithID(id); p && listener)
            listener->OnPurchaseFailed(*p, PurchaseFailureReason::UserCancelled);
    }

    // Hands a pending purchase to the game; its grant, the receipt and the end of the pending
    // record land in one transaction.
    void Deliver(const std::string& id, const std::string& transaction) {
        // Null when a pending record from an earlier run names a product that has left the
        // catalogue. It is still delivered, as a Consumable with that id.
        const Product* known = collection.WithID(id);
        // With no listener the pending record stays, ready for DeliverPending after a later
        // initialisation.
        if (!listener) return;
        Product bought = known ? *known : Product{{id, ProductType::Consumable, {}}, true, "", "", ""};
        bought.receipt = ReceiptText(id, transaction);
        bought.transactionID = transaction;
        SettingsStore& settings = Settings();
        // Set as the first step of grant, so the fallback call below runs only if the transaction
        // never called it and the game is not given the purchase twice.
        bool delivered = false;
        const auto grant = [&] {
            delivered = true;
            const PurchaseProcessingResult result = listener->ProcessPurchase({bought});
            // True keeps whatever the game wrote in this transaction. The pending record remains
            // until ConfirmPendingPurchase, or until a later delivery is answered Complete.
            if (result != PurchaseProcessingResult::Complete) return true;  // stays pending
            return settings.SetString(Key(kReceiptPrefix, id), bought.receipt) &&
                   settings.DeleteKey(Key(kPendingPrefix, id));
        };
        settings.Transaction(grant);
        // A store that cannot save at all never runs the transaction: grant for this run anyway.
        if (!delivered) grant();
        // The receipt was set on a copy, so the collection is read again; an owned non-consumable
        // is from now on refused as DuplicateTransaction.
        LoadReceipts();
    }

    // Collects the records first and delivers afterwards, because Deliver itself writes and
    // deletes settings.
    void DeliverPending() {
        std::vector<std::pair<std::string, std::string>> pending;
        for (const SettingsStore::Entry& e : Settings().All()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. "sandbox_store.pending.pack" passes and yields the id "pack"; a value that is
            // not a string is skipped.
            if (e.key.rfind(kPendingPrefix, 0) != 0) continue;
            if (const std::string* transaction = std::get_if<std::string>(&e.value))
                pending.emplace_back(e.key.substr(kPendingPrefix.size()), *transaction);
        }
        for (const auto& [id, transaction] : pending) Deliver(id, transaction);
    }

    // Makes the collection match the settings store. Called after initialisation and after a
    // purchase is finished, so hasReceipt follows what was saved.
    void LoadReceipts() {
        for (Product& p : collection.all) {
            p.receipt = KeepsReceipt(p.definition.type) ? Settings().GetString(Key(kReceiptPrefix, p.definition.id)) : "";
            p.transactionID.clear();
        }
    }

    // --- the confirm dialog ----------------------------------------------------------------------
    void OpenDialog(const Product& product) {
        // Keeps at most one dialog on screen.
        CloseDialog();
        GameObject* root = CreateGameObject("SandboxStoreDialog");
        // If the dialog vanished with its scene, no button would be left to clear buying, and
        // later purchases would be refused as pending.
        DontDestroyOnLoad(root);
        auto* canvas = root->AddComponent<Canvas>();
        canvas->sortingOrder = 30000;  // over every page and popup
        root->AddComponent<CanvasScaler>();
        root->AddComponent<RectTransform>();
        dialog = root;

        // The dim backdrop takes every touch, so the game underneath waits for the answer.
        RectTransform* dim = UiChild(root->transform(), "Backdrop", {0, 0}, {1, 1}, {0, 0}, {0, 0});
        dim->gameObject()->AddComponent<Image>()->color = Color{0, 0, 0, 0.6f};

        RectTransform* panel = UiChild(root->transform(), "Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {880, 620});
        auto* panelImage = panel->gameObject()->AddComponent<Image>();
        panelImage->SetSprite("panel_rounded");
        panelImage->type = ImageType::Sliced;
        panelImage->color = Color{0.09f, 0.12f, 0.2f, 0.98f};
        Transform* p = panel->transform();
        // Heights count from the panel's centre. The title at 210 is 102.4 high and so ends at
        // 261.2, below the panel's top edge at 310.
        Label(p, "Title", "Confirm purchase", 210, 64, Color::white());
        Label(p, "Product", product.definition.id, 90, 34, Color{0.8f, 0.85f, 0.95f, 1});
        Label(p, "Note", "Sandbox store: nothing is charged", 10, 40, Color{0.6f, 0.66f, 0.8f, 1});

        // A copy for the button callbacks, which run long after the product reference may have
        // gone stale.
        const std::string id = product.definition.id;
        DialogButton(p, "SandboxStoreCancel", "CANCEL", -190, Color{0.45f, 0.47f, 0.55f, 1}, [weak = self, id] {
            if (const std::shared_ptr<State> s = weak.lock()) s->Cancel(id);
        });
        DialogButton(p, "SandboxStoreBuy", "BUY", 190, Color{0.26f, 0.7f, 0.33f, 1}, [weak = self, id] {
            if (const std::shared_ptr<State> s = weak.lock()) s->Confirm(id);
        });
    }

    // Does nothing when no dialog is open. Clearing the reference makes dialogOpen false at once.
    void CloseDialog() {
        if (GameObject* g = dialog.get()) Destroy(g);
        dialog = nullptr;
    }
};

// Matches the exact lower-case words and leaves mode untouched on false. "ask" is not accepted,
// since Ask is what the constructor uses by default.
bool LocalPurchasing::ParseMode(std::string_view text, Mode& mode) {
    if (text == "accept") mode = Mode::Accept;
    else if (text == "decline") mode = Mode::Decline;
    else if (text == "offline") mode = Mode::Offline;
    else return false;
    return true;
}

LocalPurchasing::LocalPurchasing(Mode mode) : state_(std::make_shared<State>()) {
    state_->mode = mode;
    state_->self = state_;
}

LocalPurchasing::~LocalPurchasing() {
    // The installed pointer does not own the State, so it must be taken back before state_ is
    // released. A provider installed later by someone else is left in place.
    if (&Purchasing::service() == static_cast<PurchasingService*>(state_.get())) Purchasing::SetService(nullptr);
}

PurchasingService& LocalPurchasing::service() { return *state_; }
// The service replaced here is not remembered, so destroying this object does not bring it back.
void LocalPurchasing::Install() { Purchasing::SetService(state_.get()); }
LocalPurchasing::Mode LocalPurchasing::mode() const { return state_->mode; }
// Affects later decisions only: an open dialog stays open, and a purchase result already posted
// keeps its outcome.
void LocalPurchasing::SetMode(Mode mode) { state_->mode = mode; }
bool LocalPurchasing::dialogOpen() const { return static_cast<bool>(state_->dialog); }

}  // namespace drelk

#pragma once
// The local purchasing provider: a sandbox store that works on any machine and charges nothing.
//
// Installing it (the app, from `--store`):
//   LocalPurchasing::Mode mode;
//   if (!LocalPurchasing::ParseMode(arg, mode)) ... bad argument ...   // "accept" | "decline" | "offline"
//   LocalPurchasing store(mode);   // without --store: LocalPurchasing::Mode::Ask
//   store.Install();               // the process's purchasing service until `store` is destroyed
//
// Modes:
//  - Ask (the default): a real-money purchase opens a confirm dialog drawn with the UI toolkit over
//    the game (its own overlay canvas, kept across scene loads), naming the product, with the
//    buttons "SandboxStoreBuy" and "SandboxStoreCancel" (a script clicks them by those names).
//  - Accept / Decline: every purchase is bought / cancelled by the player at once, no dialog.
//  - Offline: initialisation fails with PurchasingUnavailable, as on a device without the store.
// Initialisation otherwise succeeds with every product of the catalogue available.
//
// Timing: every answer (initialisation, a purchase's result in Accept and Decline) arrives in the
// PreUpdate step of the frame after the call; in Ask mode the result comes from the button's click.
//
// Receipts live in the current world's settings store (`Settings()`), under keys of their own:
//   "sandbox_store.receipt.<product id>"  the last receipt of that product (string)
//   "sandbox_store.pending.<product id>"  a bought purchase the game has not completed (string)
//   "sandbox_store.transactions"           the number of purchases ever confirmed (int)
// A confirmed purchase is first written as pending (durable), then delivered to
// `ProcessPurchase` inside one settings transaction that also writes its receipt and clears the
// pending record, so the game's grant and the receipt land together. A purchase that was pending
// when the app died is delivered again after the next successful initialisation; so is one the
// game answered `Pending`. Non-consumables and subscriptions keep their receipt for good (their
// Product has it in every later run); a consumable's receipt is only a record, and its Product
// has a receipt only while it is being processed.
//
// Restore (the Apple extension) delivers every kept non-consumable and subscription receipt again,
// then answers true.
#include <memory>
#include <string_view>

#include "platform/purchasing.h"

namespace drelk {

class LocalPurchasing {
public:
    enum class Mode { Ask, Accept, Decline, Offline };

    /// "accept", "decline" or "offline" (the `--store` values); false for anything else.
    static bool ParseMode(std::string_view text, Mode& mode);

    explicit LocalPurchasing(Mode mode = Mode::Ask);
    /// Puts back the do-nothing service if this one is still installed; a dialog still open is
    /// closed without an answer.
    ~LocalPurchasing();
    LocalPurchasing(const LocalPurchasing&) = delete;
    LocalPurchasing& operator=(const LocalPurchasing&) = delete;

    PurchasingService& service();
    /// Installs this provider as the process's purchasing service.
    void Install();
    Mode mode() const;
    void SetMode(Mode mode);
    /// True while the confirm dialog is open.
    bool dialogOpen() const;

    /// Settings keys (see above).
    static constexpr std::string_view kReceiptPrefix = "sandbox_store.receipt.";
    static constexpr std::string_view kPendingPrefix = "sandbox_store.pending.";
    static constexpr std::string_view kTransactionCount = "sandbox_store.transactions";

private:
    struct State;
    std::shared_ptr<State> state_;  // deferred answers and dialog buttons hold it weakly
};

}  // namespace drelk

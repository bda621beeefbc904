// The sandbox purchasing service: each mode's answers and when they come, the confirm dialog's
// two buttons, receipts that last across runs, and purchases the game did not complete coming
// back after the next initialisation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/purchasing_local.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk {
namespace {

// Runs the sandbox store against a listener that writes each callback down as a string, so a test
// can compare the whole conversation, order included. Requests go in through the controller handed
// over at initialisation, and answers come out when the world runs a frame, so a test must start
// the store, then ask, then step frames. Receipts and unfinished purchases live in the world's
// settings. Destroying one store and building another on the same world therefore plays the part
// of a later run of the game.
constexpr float kFrame = 1.0f / 60;

// Records the service's calls as "init", "init-failed:<reason>", "bought:<id>:<has receipt>",
// "failed:<id>:<reason>"; answers ProcessPurchase with `answer`.
class RecordingListener final : public StoreListener {
public:
    std::vector<std::string> calls;
    // Pending tells the store the game has not finished with the purchase, so it must be delivered
    // again.
    PurchaseProcessingResult answer = PurchaseProcessingResult::Complete;
    // Borrowed from the store and null until OnInitialized. It must not be used once that store is
    // gone, so tests reset the listener before building the next one.
    StoreController* controller = nullptr;

    void OnInitialized(StoreController& c, ExtensionProvider&) override {
        controller = &c;
        calls.push_back("init");
    }
    void OnInitializeFailed(InitializationFailureReason r) override {
        calls.push_back(std::string("init-failed:") + InitializationFailureReasonName(r));
    }
    PurchaseProcessingResult ProcessPurchase(const PurchaseEventArgs& args) override {
        // The suffix is added only when the product holds a receipt at the moment of the call, so
        // the log also proves the receipt is there before the game is told.
        calls.push_back("bought:" + args.purchasedProduct.definition.id + (args.purchasedProduct.hasReceipt() ? ":receipt" : ""));
        return answer;
    }
    void OnPurchaseFailed(const Product& p, PurchaseFailureReason r) override {
        calls.push_back("failed:" + p.definition.id + ":" + PurchaseFailureReasonName(r));
    }
};

class LocalPurchasingTest : public ::testing::Test {
protected:
    LocalPurchasingTest() {
        world.MakeCurrent();
        // One product of each kind: the consumable can be bought again, the non-consumable only
        // once.
        catalogue.AddProduct("coins", ProductType::Consumable).AddProduct("noads", ProductType::NonConsumable);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    // A provider in `mode`, initialised (answered after one frame).
    void Start(LocalPurchasing& store) {
        store.service().Initialize(&listener, catalogue);
        Frames(1);
    }
    // A press and a release, each given its own frame, at the centre of the named element. A
    // failed ASSERT here leaves only this helper, not the calling test.
    void Click(const char* name) {
        Vector2 p;
        ASSERT_TRUE(Ui::ScreenCenterOf(name, p)) << name;
        world.input.pointer = p;
        world.input.pointerDown = world.input.pointerHeld = true;
        world.Frame(kFrame);
        world.input.pointerHeld = false;
        world.input.pointerUp = true;
        world.Frame(kFrame);
    }

    World world;
    ConfigurationBuilder catalogue;
    RecordingListener listener;
};

// Offline never hands over a controller, so that case ends with the failed initialisation and
// skips the purchase.
TEST_F(LocalPurchasingTest, EachModeAnswersInTheFrameAfterTheCall) {
    struct Case {
        LocalPurchasing::Mode mode;
        std::vector<std::string> calls;
    } cases[] = {
        {LocalPurchasing::Mode::Accept, {"init", "bought:coins:receipt"}},
        {LocalPurchasing::Mode::Decline, {"init", "failed:coins:UserCancelled"}},
        {LocalPurchasing::Mode::Offline, {"init-failed:PurchasingUnavailable"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        // Also sets `controller` back to null. Otherwise the Offline case would find the pointer
        // left by the Decline store, which no longer exists.
        listener = {};
        LocalPurchasing store(c.mode);
        store.service().Initialize(&listener, catalogue);
        EXPECT_TRUE(listener.calls.empty()) << "never from inside the call";
        Frames(1);
        if (listener.controller) {
            listener.controller->InitiatePurchase("coins");
            // Still only "init": the purchase is not answered from inside InitiatePurchase either.
            EXPECT_EQ(listener.calls.size(), 1u);
            Frames(1);
            EXPECT_FALSE(store.dialogOpen());
        }
        EXPECT_EQ(listener.calls, c.calls);
    }
}

TEST_F(LocalPurchasingTest, TheDialogBuysOrCancelsByItsButtons) {
    struct Case {
        const char* button;
        std::vector<std::string> calls;
    } cases[] = {
        {"SandboxStoreBuy", {"init", "bought:noads:receipt"}},
        {"SandboxStoreCancel", {"init", "failed:noads:UserCancelled"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // The first case leaves a receipt for "noads" in the shared settings. With it still there,
        // the second case would be refused as a duplicate instead of opening the dialog.
        world.settings().DeleteKey(std::string(LocalPurchasing::kReceiptPrefix) + "noads");
        listener = {};
        LocalPurchasing store;  // asks
        Start(store);
        listener.controller->InitiatePurchase("noads");
        // More frames than an automatic answer needs, so an unchanged log shows that the store is
        // really waiting.
        Frames(2);
        EXPECT_TRUE(store.dialogOpen());
        EXPECT_EQ(listener.calls.size(), 1u) << "waits for the player";
        Click(c.button);
        EXPECT_EQ(listener.calls, c.calls);
        // The answer is already logged after the click; the dialog is checked one frame later,
        // both the flag and its object in the world.
        Frames(1);
        EXPECT_FALSE(store.dialogOpen());
        EXPECT_EQ(FindGameObject("SandboxStoreDialog"), nullptr);
    }
}

TEST_F(LocalPurchasingTest, ANonConsumableKeepsItsReceiptInLaterRunsAndCannotBeBoughtTwice) {
    {
        LocalPurchasing first(LocalPurchasing::Mode::Accept);
        Start(first);
        listener.controller->InitiatePurchase("noads");
        // Refused because "noads" is unanswered, and the refusal is logged after that purchase's
        // own answer. Once the frame has passed, the same request for "coins" succeeds.
        listener.controller->InitiatePurchase("coins");  // while the first is in progress
        Frames(1);
        listener.controller->InitiatePurchase("coins");
        Frames(1);
        EXPECT_EQ(listener.calls, (std::vector<std::string>{"init", "bought:noads:receipt",
                                                            "failed:coins:ExistingPurchasePending",
                                                            "bought:coins:receipt"}));
    }
    listener = {};
    // Knows about the earlier purchase only through the world's settings, as the first store was
    // destroyed with its scope.
    LocalPurchasing second(LocalPurchasing::Mode::Accept);
    Start(second);
    const ProductCollection& products = listener.controller->products();
    // The receipt is restored without a ProcessPurchase call: the log below holds only "init"
    // before the two refusals.
    EXPECT_TRUE(products.WithID("noads")->hasReceipt());
    EXPECT_FALSE(products.WithID("coins")->hasReceipt()) << "a coin pack is used up";
    listener.controller->InitiatePurchase("noads");
    // Sent in the same frame as the refused "noads". A refusal does not count as a purchase in
    // progress, so this one gets its own reason, not ExistingPurchasePending.
    listener.controller->InitiatePurchase("missing");
    Frames(1);
    EXPECT_EQ(listener.calls, (std::vector<std::string>{"init", "failed:noads:DuplicateTransaction",
                                                        "failed:missing:ProductUnavailable"}));
}

TEST_F(LocalPurchasingTest, APurchaseLeftPendingComesBackAfterTheNextInitialisation) {
    {
        LocalPurchasing first(LocalPurchasing::Mode::Accept);
        Start(first);
        // Set after initialisation and before the purchase, so the "coins" delivery is the one
        // left unfinished.
        listener.answer = PurchaseProcessingResult::Pending;
        listener.controller->InitiatePurchase("coins");
        Frames(1);
    }
    // The mark outlives the store that wrote it, which lets the next one find the purchase.
    EXPECT_TRUE(world.settings().HasKey(std::string(LocalPurchasing::kPendingPrefix) + "coins"));
    for (const char* run : {"second", "third"}) {
        SCOPED_TRACE(run);
        // Puts `answer` back to Complete, so the second run finishes the purchase and the third
        // has nothing left to deliver.
        listener = {};
        LocalPurchasing next(LocalPurchasing::Mode::Accept);
        Start(next);
        // Delivered once in the second run (completed then), never again in the third.
        const std::vector<std::string> expected = std::string(run) == "second"
                                                      ? std::vector<std::string>{"init", "bought:coins:receipt"}
                                                      : std::vector<std::string>{"init"};
        EXPECT_EQ(listener.calls, expected);
    }
    EXPECT_FALSE(world.settings().HasKey(std::string(LocalPurchasing::kPendingPrefix) + "coins"));
}

// Names match by exact case, and "ask" is not accepted as a name although the mode exists.
TEST(LocalPurchasingModes, TheCommandLineNamesParse) {
    struct Case {
        const char* text;
        bool ok;
        LocalPurchasing::Mode mode;
    } cases[] = {{"accept", true, LocalPurchasing::Mode::Accept},
                 {"decline", true, LocalPurchasing::Mode::Decline},
                 {"offline", true, LocalPurchasing::Mode::Offline},
                 {"ask", false, LocalPurchasing::Mode::Ask},
                 {"Accept", false, LocalPurchasing::Mode::Ask}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at Ask, so the refused names also show that a failed parse leaves the caller's
        // value alone.
        LocalPurchasing::Mode mode = LocalPurchasing::Mode::Ask;
        EXPECT_EQ(LocalPurchasing::ParseMode(c.text, mode), c.ok);
        EXPECT_EQ(mode, c.mode);
    }
}

}  // namespace
}  // namespace drelk

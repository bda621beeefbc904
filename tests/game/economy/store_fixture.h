#pragma once
// What the store tests share: a world with a small catalogue (three coin packs, coin-priced
// characters and swords, one real-money item, optionally the remove-ads product and one
// subscription), the loading overlay, a fake purchasing service, fixed 60 Hz frames, and a record
// of every purchase result as "id:true" / "id:false". The store's statics are put back first.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/settings_memory.h"
#include "engine/core/world.h"
#include "engine/services/analytics_fake.h"
#include "engine/services/purchasing_fake.h"
#include "game/economy/PurchaseManager.h"
#include "game/economy/StoreManager.h"
#include "game/flow/LoaderService.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"

namespace drelk::storetest {

constexpr float kFrame = 1.0f / 60;
inline const std::string kPack1000 = "com.morvanta.stavel.drelk.coin_pack_1000";
inline const std::string kPack5000 = "com.morvanta.stavel.drelk.coin_pack_5000";
inline const std::string kRemoveAd = "com.morvanta.stavel.drelk.removead";
inline const std::string kCoins = "VIRTUAL_CURRENCY";

struct CatalogueOptions {
    bool isRemoveAd = false;
    bool subscription = false;
};

/// A settings store on a full disk, when `full`: every write returns false (a single write stays
/// readable for the rest of the run, as the store promises; a transaction is rolled back).
class FullDiskStore final : public SettingsStore {
public:
    bool full = false;

    int GetInt(std::string_view k) const override { return inner_.GetInt(k); }
    std::string GetString(std::string_view k) const override { return inner_.GetString(k); }
    bool HasKey(std::string_view k) const override { return inner_.HasKey(k); }
    bool SetInt(std::string_view k, int v) override { return inner_.SetInt(k, v) && !full; }
    bool SetString(std::string_view k, std::string_view v) override { return inner_.SetString(k, v) && !full; }
    bool DeleteKey(std::string_view k) override { return inner_.DeleteKey(k) && !full; }
    bool Transaction(const std::function<bool()>& writes) override {
        if (!full) return inner_.Transaction(writes);
        inner_.Transaction([&] {
            writes();
            return false;
        });
        return false;
    }
    std::vector<Entry> All() const override { return inner_.All(); }

private:
    MemorySettingsStore inner_;
};

/// The store's world, reusable by tests that add more objects (the shop, a killed child).
class StoreWorld {
public:
    explicit StoreWorld(SettingsStore* settings = nullptr) {
        world.MakeCurrent();
        if (settings) world.SetSettings(settings);
        StoreManager::ResetForNewRun();
        Application::ResetForTests();
        Config::Set("app.identifier", "com.morvanta.stavel.drelk");
        Time::SetTimeScale(1);
    }
    ~StoreWorld() { Application::SetPlatformName(platformBefore); }
    StoreWorld(const StoreWorld&) = delete;
    StoreWorld& operator=(const StoreWorld&) = delete;

    /// The loading overlay and its service, with its failure message.
    void MakeLoader() {
        GameObject* g = world.NewObject("Loader");
        auto* service = g->AddComponent<LoaderService>();
        GameObject* overlay = world.NewObject("Overlay", g->transform());
        overlay->SetActive(false);
        service->loader = overlay;
        GameObject* message = world.NewObject("Failed", g->transform());
        message->SetActive(false);
        service->failedMessage = message;
        world.Activate(*g);
        loaderOverlay = overlay;
        failedMessage = message;
    }
    bool overlayUp() const { return loaderOverlay && loaderOverlay->activeSelf(); }
    bool failureShown() const { return failedMessage && failedMessage->activeSelf(); }

    /// The store object with its catalogue; not yet started (its first frame initialises).
    StoreManager& MakeStore(const CatalogueOptions& o = {}) {
        GameObject* g = world.NewObject("Store");
        auto* store = g->AddComponent<StoreManager>();
        store->isRemoveAd = o.isRemoveAd;
        auto record = [&](std::string_view name) { return world.NewObject(name, g->transform()); };
        for (const auto& [id, coins] : {std::pair{kPack1000, 1000}, std::pair{kPack5000, 5000}}) {
            auto* p = record(id)->AddComponent<ConsumableProduct>();
            p->id = id;
            p->balance = coins;
            store->consumableProducts.emplace_back(p);
        }
        for (const char* id : {"char0", "char1", "char2", "stick0", "stick1"}) {
            auto* p = record(id)->AddComponent<NonConsumableProduct>();
            p->id = id;
            p->currencyType = CurrencyType::VIRTUAL;
            p->price = std::string_view(id).back() == '0' ? 0 : 100;
            store->nonConsumableProducts.emplace_back(p);
        }
        auto* premium = record("premium")->AddComponent<NonConsumableProduct>();
        premium->id = "premium";
        premium->currencyType = CurrencyType::REAL;
        store->nonConsumableProducts.emplace_back(premium);
        if (o.subscription) {
            auto* s = record("vip")->AddComponent<SubscriptionProduct>();
            s->subscriptionID = "vip";
            s->productNameAppleSubscription = "vip.apple";
            s->productNameGoogleSubscription = "vip.google";
            store->subscriptionProducts.emplace_back(s);
        }
        world.Activate(*g);
        return *store;
    }

    PurchaseManager& MakePurchaseManager() {
        GameObject* g = world.NewObject("PurchaseManager");
        auto* manager = g->AddComponent<PurchaseManager>();
        world.Activate(*g);
        return *manager;
    }

    /// Starts recording purchase results.
    void Record() {
        results = StoreManager::OnPurchaseComplete.Subscribe(
            [this](const std::string& id, bool ok) { completed.push_back(id + (ok ? ":true" : ":false")); });
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    int Balance() const { return Settings().GetInt(kCoins); }

    const std::string platformBefore = Application::platformName();
    /// A store a test may hand the world (`world.SetSettings(&fullDisk)`); made before the world
    /// so that it outlives it.
    FullDiskStore fullDisk;
    World world;
    FakeAnalytics analytics;
    Ref<GameObject> loaderOverlay;
    Ref<GameObject> failedMessage;
    std::vector<std::string> completed;
    EventConnection results;
};

/// True when the debug log holds exactly this line.
inline bool Logged(std::string_view line) {
    for (const LogLine& l : LogRing::Lines())
        if (l.text == line) return true;
    return false;
}

class StoreTest : public ::testing::Test, public StoreWorld {
protected:
    StoreTest() {
        LogRing::Clear();
        LogRing::SetEchoToStderr(false);
    }
    ~StoreTest() override { LogRing::SetEchoToStderr(true); }

    FakePurchasing service;
};

}  // namespace drelk::storetest

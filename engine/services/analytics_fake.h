#pragma once
// Analytics providers for tests: record every call in order, across both SDKs, and let the test
// decide when and how the social SDK's initialisation ends. While a FakeAnalytics lives its two
// SDKs are the installed providers; it puts back the ones it replaced when destroyed.
//
//   FakeAnalytics fake;
//   fake.social.initialized = false;
//   ... the game calls Init ...
//   fake.social.CompleteInit(true);
//   EXPECT_EQ(fake.Names(), (std::vector<std::string>{"social:init", "social:activate", "social:game_start"}));
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/analytics.h"

namespace drelk {

/// One call to either SDK. `what` is "init", "activate", "event", "purchase" or "flush".
struct FakeAnalyticsCall {
    std::string sink;  ///< "social" or "analytics"
    std::string what;
    std::string name;  ///< events only; a purchase's currency
    AnalyticsParams params;
    std::optional<float> value;  ///< an app event's value to sum; a purchase's amount

    /// "social:game_start", "analytics:flush", "social:init": the order at a glance.
    std::string Short() const { return sink + ":" + (what == "event" ? name : what); }
};

class FakeSocialSdk final : public SocialSdk {
public:
    explicit FakeSocialSdk(std::vector<FakeAnalyticsCall>& calls) : calls_(calls) {}

    /// What IsInitialized reports; CompleteInit sets it.
    bool initialized = false;
    std::function<void()> onInitComplete;
    std::function<void(bool)> onHideApp;

    /// Ends a pending initialisation: sets `initialized` to `success`, then runs the callback.
    void CompleteInit(bool success) {
        initialized = success;
        if (auto done = onInitComplete) done();
    }
    /// The SDK covering (false) or uncovering (true) the game.
    void HideApp(bool isGameShown) {
        if (onHideApp) onHideApp(isGameShown);
    }

    bool IsInitialized() const override { return initialized; }
    void Init(std::function<void()> done, std::function<void(bool)> hide) override {
        onInitComplete = std::move(done);
        onHideApp = std::move(hide);
        calls_.push_back({"social", "init", "", {}, std::nullopt});
    }
    void ActivateApp() override { calls_.push_back({"social", "activate", "", {}, std::nullopt}); }
    void LogAppEvent(std::string_view name, std::optional<float> value, const AnalyticsParams& params) override {
        calls_.push_back({"social", "event", std::string(name), params, value});
    }
    void LogPurchase(float amount, std::string_view currency, const AnalyticsParams& params) override {
        calls_.push_back({"social", "purchase", std::string(currency), params, amount});
    }

private:
    std::vector<FakeAnalyticsCall>& calls_;
};

class FakeAnalyticsSdk final : public AnalyticsSdk {
public:
    explicit FakeAnalyticsSdk(std::vector<FakeAnalyticsCall>& calls) : calls_(calls) {}
    void CustomEvent(std::string_view name, const AnalyticsParams& params) override {
        calls_.push_back({"analytics", "event", std::string(name), params, std::nullopt});
    }
    void Flush() override { calls_.push_back({"analytics", "flush", "", {}, std::nullopt}); }

private:
    std::vector<FakeAnalyticsCall>& calls_;
};

class FakeAnalytics {
public:
    FakeAnalytics() : previousSocial_(Analytics::SetSocial(&social)), previousAnalytics_(Analytics::SetAnalytics(&analytics)) {}
    ~FakeAnalytics() {
        Analytics::SetSocial(previousSocial_);
        Analytics::SetAnalytics(previousAnalytics_);
    }
    FakeAnalytics(const FakeAnalytics&) = delete;
    FakeAnalytics& operator=(const FakeAnalytics&) = delete;

    /// Every call, oldest first (declared before the SDKs, which write into it).
    std::vector<FakeAnalyticsCall> calls;
    FakeSocialSdk social{calls};
    FakeAnalyticsSdk analytics{calls};

    /// `Short()` of every call.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const FakeAnalyticsCall& c : calls) out.push_back(c.Short());
        return out;
    }

private:
    SocialSdk* previousSocial_;
    AnalyticsSdk* previousAnalytics_;
};

}  // namespace drelk

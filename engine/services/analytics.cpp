// The analytics accessors (platform/analytics.h): the installed providers, else ones that do
// nothing, so game code never checks for a provider.
#include "platform/analytics.h"

namespace drelk {

namespace {

// Never initialised: app events are dropped by the game before they reach it, and an
// initialisation never completes, so a run without a provider writes no failure line.
class NullSocialSdk final : public SocialSdk {
public:
    bool IsInitialized() const override { return false; }
    void Init(std::function<void()>, std::function<void(bool)>) override {}
    void ActivateApp() override {}
    void LogAppEvent(std::string_view, std::optional<float>, const AnalyticsParams&) override {}
    void LogPurchase(float, std::string_view, const AnalyticsParams&) override {}
};

class NullAnalyticsSdk final : public AnalyticsSdk {
public:
    void CustomEvent(std::string_view, const AnalyticsParams&) override {}
    void Flush() override {}
};

NullSocialSdk gNullSocial;
NullAnalyticsSdk gNullAnalytics;
SocialSdk* gSocial = nullptr;        // not owned; installed by the app or a test
AnalyticsSdk* gAnalytics = nullptr;  // not owned

}  // namespace

namespace Analytics {

SocialSdk& social() { return gSocial ? *gSocial : gNullSocial; }
AnalyticsSdk& analytics() { return gAnalytics ? *gAnalytics : gNullAnalytics; }

SocialSdk* SetSocial(SocialSdk* sdk) {
    SocialSdk* previous = gSocial;
    gSocial = sdk;
    return previous;
}

AnalyticsSdk* SetAnalytics(AnalyticsSdk* sdk) {
    AnalyticsSdk* previous = gAnalytics;
    gAnalytics = sdk;
    return previous;
}

}  // namespace Analytics
}  // namespace drelk

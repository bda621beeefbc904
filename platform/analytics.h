#pragma once
/// Analytics: the two outside services the game reports to.
///
///  - The social SDK logs app events (mostly bare names) and purchases. It must be initialised
///    before it accepts anything; initialisation finishes later, through a callback.
///  - The analytics SDK takes custom events with parameters (level events, the "technical"
///    heartbeat); it queues them itself and sends its buffer on `Flush`.
///
/// The app installs the providers it has (`Analytics::SetSocial`, `Analytics::SetAnalytics`);
/// until then both accessors give a provider that does nothing and reports itself not
/// initialised. Neither service ever reports a result the game must act on: a failure is at
/// most a log line. Main thread only.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace drelk {

/// One parameter value: the kinds the game's events carry.
using AnalyticsValue = std::variant<int, double, std::string>;
/// Named parameters, in the order they were given (dashboards and traces show them so).
using AnalyticsParams = std::vector<std::pair<std::string, AnalyticsValue>>;

class SocialSdk {
public:
    virtual ~SocialSdk() = default;

    /// True once an initialisation has finished successfully.
    virtual bool IsInitialized() const = 0;
    /// Starts initialising. `onInitComplete` runs once, later, on the main thread, whether it
    /// succeeded or not (the callback asks `IsInitialized`). `onHideApp(isGameShown)` runs
    /// whenever the SDK's own screens cover (false) or uncover (true) the game. Both are kept
    /// by the provider; either may be empty.
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideApp) = 0;
    /// Marks the app as activated (opened) for this run.
    virtual void ActivateApp() = 0;
    /// Logs an app event: a name, an optional value to sum, optional parameters (empty: none).
    virtual void LogAppEvent(std::string_view name, std::optional<float> valueToSum, const AnalyticsParams& params) = 0;
    /// Logs a purchase of `amount` in `currency` (an ISO 4217 code) with parameters.
    virtual void LogPurchase(float amount, std::string_view currency, const AnalyticsParams& params) = 0;
};

class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;

    /// Queues a custom event with parameters (empty: none).
    virtual void CustomEvent(std::string_view name, const AnalyticsParams& params) = 0;
    /// Sends the queued events now instead of at the provider's next batch.
    virtual void Flush() = 0;

    /// A level event: `name` with the one parameter "level" = `level` (an int).
    void LevelEvent(std::string_view name, int level) { CustomEvent(name, {{"level", level}}); }
};

namespace Analytics {
/// The installed providers, or ones that do nothing (not initialised, callbacks never run).
SocialSdk& social();
AnalyticsSdk& analytics();
/// Install `sdk` (not owned; it must outlive its installation; nullptr: the do-nothing one) and
/// return the one it replaces (nullptr when that was the do-nothing one).
SocialSdk* SetSocial(SocialSdk* sdk);
AnalyticsSdk* SetAnalytics(AnalyticsSdk* sdk);
}  // namespace Analytics

}  // namespace drelk

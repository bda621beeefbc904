#pragma once
// The local analytics provider: both SDKs of platform/analytics.h, working on any machine.
//
// Every event of either sink becomes one JSON line appended to a file (the app's is
// `<data dir>/analytics.jsonl`), flushed as it is written:
//   {"sink":"social","name":"game_start","time":"2024-05-01T12:30:05"}
//   {"sink":"analytics","name":"level_start","params":{"level":3},"time":"..."}
//   {"sink":"social","name":"fb_mobile_initiated_checkout","params":{...},"value":0.99,"time":"..."}
// "params" and "value" appear only when sent; "time" is the local wall clock (Clock::Local).
// A purchase is the line "purchase" with the amount as its value and the currency added to its
// parameters as "currency". Activating the app writes nothing.
//
// The social SDK initialises successfully. By default at once, inside `Init` (the SDK is on the
// device, there is nothing to wait for, so the game's first reports are kept); with
// `SetAsyncInit(true)` it finishes in the PreUpdate step of the frame after the one it was
// called in (at once when no world is current), the order a remote SDK gives. The analytics SDK needs no initialisation;
// `Flush` has nothing to do since lines are written at once.
//
// A trace sink, when set, hears every event as it is written (the app's --trace lines).
// A file that cannot be opened (or is a link or no regular file: it is never followed) logs one
// warning; events still reach the trace sink. A last line left torn by a kill or a full disk is
// cut off before the first new line, and a line that does not fit on the disk is taken back, so
// every line of the file is a whole record.
//
// The file is kept to about `maxBytes`: a line that would take it past the size first moves it
// to `<file>.1` (replacing the one there), so the folder holds at most twice the size.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/analytics.h"

namespace drelk {

class LocalAnalytics {
public:
    /// `sink` is "social" or "analytics"; `params` and `value` are nullptr when not sent.
    using TraceSink = std::function<void(const std::string& sink, const std::string& name,
                                         const nlohmann::ordered_json* params, const double* value)>;

    /// About 4 KB a minute of play: some hours of play per file.
    static constexpr std::uint64_t kDefaultMaxBytes = 1024 * 1024;

    /// Writes to `filePath` (opened on the first event, appended to), kept to about `maxBytes`.
    explicit LocalAnalytics(std::string filePath, std::uint64_t maxBytes = kDefaultMaxBytes);
    /// Puts back the do-nothing providers if this one's are still installed.
    ~LocalAnalytics();
    LocalAnalytics(const LocalAnalytics&) = delete;
    LocalAnalytics& operator=(const LocalAnalytics&) = delete;

    SocialSdk& social();
    AnalyticsSdk& analytics();
    /// Installs both SDKs as the process's providers.
    void Install();
    void SetTraceSink(TraceSink sink);
    /// Initialise the social SDK a frame after it is asked instead of at once.
    void SetAsyncInit(bool async);

    /// The parameters as a JSON object, in their order (what the file and the trace show).
    static nlohmann::ordered_json ParamsJson(const AnalyticsParams& params);

private:
    struct State;
    std::shared_ptr<State> state_;  // shared with pending init completions, which hold it weakly
};

}  // namespace drelk

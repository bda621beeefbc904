// The local analytics provider (analytics_local.h): JSON lines in a file, a trace sink, and a
// social SDK that finishes initialising at once, or a frame after it was asked.
#include "engine/services/analytics_local.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "engine/core/data_files.h"
#include "engine/core/world.h"
#include "engine/services/service_calls.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"

namespace drelk {

namespace {

// Turns calls on the two SDK objects into JSON lines in one size-limited file, and hands the same
// data to an optional trace callback. Both objects are members of one State and hold a reference
// back to it; their event methods go through Write, which builds the line, then Append, which
// opens, rotates or repairs the file as needed. Completing the social initialisation goes through
// a weak pointer to that State, so destroying the provider cancels it. Install makes the objects
// the process's providers, and the destructor withdraws them.
std::string TimeStamp() {
    const LocalTime t = Clock::Local();
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

}  // namespace

struct LocalAnalytics::State {
    bool asyncInit = false;
    State(std::string path, std::uint64_t maxBytes)
        : path(std::move(path)), maxBytes(maxBytes), socialSdk(*this), analyticsSdk(*this) {}
    ~State() { DataFiles::Close(file); }

    void Open() {
        std::string why;
        // `size` has to hold the length of the existing file after this call, since Append uses it
        // both for the size limit and as the point to cut back to.
        file = DataFiles::OpenForAppend(path, size, why);
        if (file < 0) {
            // Nothing clears this again, so a failed open is logged once and not retried for the
            // life of this State.
            openFailed = true;
            Debug::LogWarning("analytics: cannot open " + path + " for writing (" + why + "); events are not kept");
        }
    }

    // Moves the full file to `<path>.1` and starts a new one.
    void Rotate() {
        DataFiles::Close(file);
        file = -1;
        const std::string previous = path + ".1";
        if (std::rename(path.c_str(), previous.c_str()) != 0) {
            openFailed = true;
            Debug::LogWarning("analytics: cannot move " + path + " to " + previous + "; events are not kept");
            return;
        }
        Open();
    }

    void Append(const std::string& text) {
        if (file < 0 && !openFailed) Open();
        // With maxBytes 1000, a line of 80 bytes stays at size 920 (exactly 1000) and rotates at
        // 950 (1030). An empty file is not rotated, so a line longer than the limit is still
        // written whole.
        if (file >= 0 && size > 0 && size + text.size() > maxBytes) Rotate();
        if (file < 0) return;
        std::string why;
        if (DataFiles::WriteAll(file, text, why)) {
            size += text.size();
            writeFailed = false;
            return;
        }
        // Whatever part of the line got out is taken back, so the next line starts clean.
        if (::ftruncate(file, static_cast<off_t>(size)) != 0) {
            // `size` was not advanced, so it still marks the end of the last whole line. If the
            // cut to it fails, the file is given up, as the next line would join onto a fragment.
            DataFiles::Close(file);
            file = -1;
            openFailed = true;
        }
        if (!writeFailed) Debug::LogWarning("analytics: cannot write to " + path + " (" + why + "); events are not kept");
        writeFailed = true;
    }

    void Write(const char* sink, std::string_view name, const AnalyticsParams* params, std::optional<double> value) {
        nlohmann::ordered_json line;
        line["sink"] = sink;
        line["name"] = std::string(name);
        nlohmann::ordered_json paramsJson;
        if (params && !params->empty()) {
            paramsJson = ParamsJson(*params);
            line["params"] = paramsJson;
        }
        if (value) line["value"] = *value;
        line["time"] = TimeStamp();

        // Replace, not throw, on bad UTF-8: frame code runs without exceptions.
        Append(line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n");
        // Runs even when Append dropped the line. The pointers refer to locals, so a sink must
        // copy what it wants to keep.
        if (trace) {
            const std::string sinkName(sink);
            const std::string eventName(name);
            const double v = value.value_or(0);
            trace(sinkName, eventName, params && !params->empty() ? &paramsJson : nullptr, value ? &v : nullptr);
        }
    }

    class Social final : public SocialSdk {
    public:
        explicit Social(State& s) : s_(s) {}
        bool IsInitialized() const override { return s_.initialized; }
        void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideApp) override {
            s_.onHideApp = std::move(onHideApp);  // kept: the local SDK never covers the game
            std::weak_ptr<State> weak = s_.self;
            // In the default mode this runs before Init returns. `state` keeps the State alive
            // while `done` runs, even if `done` destroys the provider, and IsInitialized already
            // answers true there.
            auto complete = [weak, done = std::move(onInitComplete)] {
                const std::shared_ptr<State> state = weak.lock();
                if (!state) return;  // the provider went away first: nobody is told
                state->initialized = true;
                if (done) done();
            };
            if (s_.asyncInit)
                ServiceCalls::Later(std::move(complete));
            else
                complete();
        }
        // A remote SDK counts app openings from this call; locally there is nothing to count.
        void ActivateApp() override {}
        void LogAppEvent(std::string_view name, std::optional<float> valueToSum, const AnalyticsParams& params) override {
            std::optional<double> v;
            if (valueToSum) v = static_cast<double>(*valueToSum);
            s_.Write("social", name, &params, v);
        }
        void LogPurchase(float amount, std::string_view currency, const AnalyticsParams& params) override {
            // The currency goes in last so that it wins over a "currency" already in `params`:
            // ParamsJson assigns by key, and the later value replaces the earlier one.
            AnalyticsParams all = params;
            all.emplace_back("currency", std::string(currency));
            s_.Write("social", "purchase", &all, static_cast<double>(amount));
        }

    private:
        State& s_;
    };

    class Events final : public AnalyticsSdk {
    public:
        explicit Events(State& s) : s_(s) {}
        void CustomEvent(std::string_view name, const AnalyticsParams& params) override {
            s_.Write("analytics", name, &params, std::nullopt);
        }
        void Flush() override {}

    private:
        State& s_;
    };

    std::string path;
    std::uint64_t maxBytes;
    int file = -1;
    std::uint64_t size = 0;
    bool openFailed = false;
    bool writeFailed = false;  // the current run of failed writes has been logged
    bool initialized = false;
    std::function<void(bool)> onHideApp;
    TraceSink trace;
    std::weak_ptr<State> self;
    Social socialSdk;
    Events analyticsSdk;
};

LocalAnalytics::LocalAnalytics(std::string filePath, std::uint64_t maxBytes)
    : state_(std::make_shared<State>(std::move(filePath), maxBytes)) {
    // Set here because State's own constructor runs before any shared_ptr owns it. Being weak, it
    // makes no cycle; left unset, Init's completion would find nothing and never call back.
    state_->self = state_;
}

LocalAnalytics::~LocalAnalytics() {
    // Each provider is withdrawn only if it is still the installed one, so one set later by other
    // code stays.
    if (&Analytics::social() == &state_->socialSdk) Analytics::SetSocial(nullptr);
    if (&Analytics::analytics() == &state_->analyticsSdk) Analytics::SetAnalytics(nullptr);
}

SocialSdk& LocalAnalytics::social() { return state_->socialSdk; }
AnalyticsSdk& LocalAnalytics::analytics() { return state_->analyticsSdk; }

void LocalAnalytics::Install() {
    Analytics::SetSocial(&state_->socialSdk);
    Analytics::SetAnalytics(&state_->analyticsSdk);
}

void LocalAnalytics::SetTraceSink(TraceSink sink) { state_->trace = std::move(sink); }
void LocalAnalytics::SetAsyncInit(bool async) { state_->asyncInit = async; }

nlohmann::ordered_json LocalAnalytics::ParamsJson(const AnalyticsParams& params) {
    // Starts as an object so that empty parameters give {} and not null.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params) {
        if (const int* i = std::get_if<int>(&value))
            out[key] = *i;
        else if (const double* d = std::get_if<double>(&value))
            out[key] = *d;
        else if (const std::string* text = std::get_if<std::string>(&value))
            out[key] = *text;
    }
    return out;
}

}  // namespace drelk

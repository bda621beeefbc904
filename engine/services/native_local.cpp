// The local native plugin (native_local.h).
#include "engine/services/native_local.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string_view>
#include <filesystem>
#include <utility>

#include "engine/core/data_files.h"
#include "engine/services/service_calls.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"

namespace drelk {

namespace {
constexpr std::string_view kPermissionClass = "morvanta.nativeactivity.Permission";
constexpr std::string_view kShareClass = "morvanta.nativeactivity.NativeShare";
constexpr std::string_view kAnswerObject = "NativeActivity";

// Gives the six-bit value of a Base64 character, or -1 for one outside the alphabet. '=' also
// gives -1, so DecodeBase64 has to deal with padding before it calls this.
int Sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

// Strict decoding: the length must be a multiple of 4, and line breaks or spaces are refused.
// Empty text succeeds with empty output. On failure `out` may hold the groups decoded so far, so
// use it only when the result is true.
bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out) {
    out.clear();
    if (text.size() % 4 != 0) return false;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        int v[4];
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = text[i + k];
            // Padding is accepted only as the third or fourth character of the last group. Once
            // one '=' was seen, any other character fails through the pad > 0 test below, so
            // "TQ=A" is refused.
            if (c == '=' && last && k >= 2) {
                v[k] = 0;
                ++pad;
            } else if (pad > 0 || (v[k] = Sextet(c)) < 0) {
                return false;
            }
        }
        // Four six-bit values make 24 bits: "TWFu" is 19, 22, 5, 46, which gives 0x4D616E, the
        // bytes of "Man". Each '=' drops one byte from the end, so "TWE=" gives only "Ma".
        const std::uint32_t n = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
        out.push_back(static_cast<unsigned char>(n >> 16));
        if (pad < 2) out.push_back(static_cast<unsigned char>(n >> 8));
        if (pad < 1) out.push_back(static_cast<unsigned char>(n));
    }
    return true;
}

// A handle can outlive the plugin that made it. It therefore holds a weak pointer to a cell with
// the plugin's address and answers with a Failure once that cell is gone, instead of following a
// dangling pointer.
class LocalNativePlugin::PermissionClass final : public NativeClass {
public:
    explicit PermissionClass(std::weak_ptr<LocalNativePlugin*> p) : plugin_(std::move(p)) {}
    NativeResult CallStatic(std::string_view method, const std::vector<std::string>& args) override {
        const auto p = plugin_.lock();
        return p ? (*p)->Permission(method, args) : NativeResult::Failure("plugin gone");
    }

private:
    std::weak_ptr<LocalNativePlugin*> plugin_;
};

class LocalNativePlugin::ShareClass final : public NativeClass {
public:
    explicit ShareClass(std::weak_ptr<LocalNativePlugin*> p) : plugin_(std::move(p)) {}
    NativeResult CallStatic(std::string_view method, const std::vector<std::string>& args) override {
        const auto p = plugin_.lock();
        if (!p) return NativeResult::Failure("plugin gone");
        if (method != "shareImage") return NativeResult::Failure("no method " + std::string(method));
        return (*p)->ShareImage(args);
    }

private:
    std::weak_ptr<LocalNativePlugin*> plugin_;
};

// Matches the exact spelling, including case; any other text gives nullopt, and the choice of a
// default is left to the caller. "granted" means permitted from the start, "grant" only after a
// request.
std::optional<LocalNativePlugin::PermissionAnswer> LocalNativePlugin::ParseAnswer(std::string_view text) {
    if (text == "granted") return PermissionAnswer::Granted;
    if (text == "grant") return PermissionAnswer::Grant;
    if (text == "deniedOnce") return PermissionAnswer::DeniedOnce;
    if (text == "deniedForever") return PermissionAnswer::DeniedForever;
    return std::nullopt;
}

LocalNativePlugin::LocalNativePlugin(std::string picturesDir) : picturesDir_(std::move(picturesDir)) {}

// Uninstalls only itself: when another plugin has been installed since, that one stays.
LocalNativePlugin::~LocalNativePlugin() {
    if (&Native::plugin() == this) Native::SetPlugin(nullptr);
}

void LocalNativePlugin::Install() { Native::SetPlugin(this); }

std::unique_ptr<NativeClass> LocalNativePlugin::FindClass(std::string_view className) {
    if (className == kPermissionClass) return std::make_unique<PermissionClass>(self_);
    if (className == kShareClass) return std::make_unique<ShareClass>(self_);
    return nullptr;
}

NativeResult LocalNativePlugin::Permission(std::string_view method, const std::vector<std::string>& args) {
    if (args.size() != 1) return NativeResult::Failure(std::string(method) + ": one permission name expected");
    const std::string& name = args[0];
    // With Granted every name is permitted without a request; otherwise only names that an earlier
    // request put into granted_.
    if (method == "hasPermission") return NativeResult::Bool(answer_ == PermissionAnswer::Granted || granted_.count(name));
    if (method == "isPermissionDeniedForever") return NativeResult::Bool(deniedForever_.count(name) > 0);
    if (method != "requestPermission") return NativeResult::Failure("no method " + std::string(method));

    // Points at string literals throughout, so the lambda below can safely keep the bare pointer
    // after this method returns. DeniedOnce is the starting value and records nothing, so the same
    // name can be asked for again.
    const char* operation = "_OnPermissionDeniedOnce";
    // Tested first because a permanent denial sticks: a name already in the set gets this answer
    // again whatever answer_ holds.
    if (deniedForever_.count(name) || answer_ == PermissionAnswer::DeniedForever) {
        deniedForever_.insert(name);
        operation = "_OnPermissionDeniedForever";
    } else if (answer_ == PermissionAnswer::Granted || answer_ == PermissionAnswer::Grant) {
        // Recorded now, not when the message is delivered, so hasPermission already answers true
        // before _OnPermissionGranted arrives.
        granted_.insert(name);
        operation = "_OnPermissionGranted";
    }
    // The player answers the system's dialog later, never inside the request.
    ServiceCalls::Later([operation, name] { Native::SendToObject(kAnswerObject, operation, name); });
    // Says only that the request was accepted; the outcome comes through the message to
    // kAnswerObject. The lambda captures no `this`, so it does not depend on the plugin still
    // existing.
    return NativeResult::Void();
}

NativeResult LocalNativePlugin::ShareImage(const std::vector<std::string>& args) {
    if (args.size() != 3) return NativeResult::Failure("shareImage: title, message and image expected");
    std::vector<unsigned char> png;
    static constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The size is tested before std::equal, which would otherwise read past the end of a short
    // buffer. Only the eight signature bytes are compared; the rest of the image is not examined.
    if (!DecodeBase64(args[2], png) || png.size() < sizeof kSignature ||
        !std::equal(std::begin(kSignature), std::end(kSignature), png.begin()))
        return NativeResult::Failure("shareImage: the image is not Base64 PNG");

    std::error_code ec;
    // The error_code overload reports a file system error through ec instead of throwing. ec is
    // not looked at here: the result of WriteWhole decides whether the share succeeded.
    std::filesystem::create_directories(picturesDir_, ec);
    const LocalTime t = Clock::Local();
    char name[64];
    // The running number keeps two pictures shared within the same second apart: the first ends in
    // _1.png, the second in _2.png.
    std::snprintf(name, sizeof name, "drelk_%04d%02d%02d_%02d%02d%02d_%zu.png", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, shared_.size() + 1);
    const std::string path = (std::filesystem::path(picturesDir_) / name).string();
    // Whole or not at all: a full disk leaves no partial or empty picture behind.
    std::string why;
    if (!DataFiles::WriteWhole(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()), why))
        return NativeResult::Failure("shareImage: " + why);
    // Added only after a successful write, so a failed share does not use up a number.
    shared_.push_back(path);
    Debug::Log("share: saved " + path + " (" + args[0] + ")");
    return NativeResult::String(path);
}

}  // namespace drelk

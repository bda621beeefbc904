#pragma once
// The local native plugin: answers the plugin's permission and share classes on any machine.
//
//   "morvanta.nativeactivity.Permission": hasPermission, isPermissionDeniedForever (bool) and
//   requestPermission (void; the answer goes to the "NativeActivity" object one frame later).
//   "morvanta.nativeactivity.NativeShare": shareImage(title, message, Base64 PNG) saves the
//   picture as <picturesDir>/drelk_<date>_<time>_<n>.png and returns that path.
//
// How the player answers permission requests is set up front (config "native.permission"):
//   granted        - every permission is already granted (desktop: there is nothing to ask);
//   grant          - not granted until asked; the request is granted;
//   deniedOnce     - every request is refused, and may be asked again;
//   deniedForever  - the first request is refused for good; later requests get the same answer.
//
// The app installs it for the run:
//   LocalNativePlugin native(Config::GetString("share.picturesDir", dataDir + "/pictures"));
//   native.SetPermissionAnswer(LocalNativePlugin::ParseAnswer(Config::GetString("native.permission", "granted")));
//   native.Install();        // uninstalls itself when destroyed
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_plugin.h"

namespace drelk {

class LocalNativePlugin final : public NativePlugin {
public:
    enum class PermissionAnswer { Granted, Grant, DeniedOnce, DeniedForever };
    /// "granted", "grant", "deniedOnce", "deniedForever"; nothing for another text.
    static std::optional<PermissionAnswer> ParseAnswer(std::string_view text);

    explicit LocalNativePlugin(std::string picturesDir);
    ~LocalNativePlugin() override;
    LocalNativePlugin(const LocalNativePlugin&) = delete;
    LocalNativePlugin& operator=(const LocalNativePlugin&) = delete;

    void Install();
    void SetPermissionAnswer(PermissionAnswer answer) { answer_ = answer; }

    /// The files saved by shareImage, oldest first.
    const std::vector<std::string>& sharedFiles() const { return shared_; }

    std::unique_ptr<NativeClass> FindClass(std::string_view className) override;

private:
    class PermissionClass;
    class ShareClass;
    NativeResult Permission(std::string_view method, const std::vector<std::string>& args);
    NativeResult ShareImage(const std::vector<std::string>& args);

    std::string picturesDir_;
    PermissionAnswer answer_ = PermissionAnswer::Granted;
    std::set<std::string> granted_, deniedForever_;
    std::vector<std::string> shared_;
    std::shared_ptr<LocalNativePlugin*> self_ = std::make_shared<LocalNativePlugin*>(this);
};

/// Standard Base64 to bytes; false for text that is not Base64 (whitespace is not allowed).
bool DecodeBase64(std::string_view text, std::vector<unsigned char>& out);

}  // namespace drelk

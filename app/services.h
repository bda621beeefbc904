#pragma once
// The outside services as the app wires them, the same on the desktop and in the browser: the
// analytics sinks (both append to one file and show in the trace), the trace's page lines, and
// the local providers of push, games services, the native plugin, the store and house ads. Only
// what differs between the two comes in: where files go, the HTTP provider (the app installs it
// with Http::SetClient) and whether a full-screen ad can be tapped closed.
//
//   AppServices services;
//   services.InstallAnalytics(dataDir, trace);      // before the content loads
//   services.InstallOutside(ServiceSetup{...});     // after the configuration is final
//   ...run...                                       // every provider uninstalls when destroyed
#include <memory>
#include <string>

#include "platform/engine/event.h"

namespace drelk {

class LocalAnalytics;
class LocalPushSdk;
class LocalGamesPlatform;
class LocalNativePlugin;
class LocalPurchasing;
class LocalAds;
class SettingsStore;
class Trace;

/// What the outside services need from the app.
struct ServiceSetup {
    std::string dataDir;      ///< the folder of the services' files (push log, games file)
    std::string picturesDir;  ///< where shared pictures go (see PicturesDir)
    std::string storeAnswer;  ///< --store ("" asks); checked by ParseOptions
    std::string adsMode;      ///< --ads ("" is ready); checked by ParseOptions
    /// No one can tap a full-screen ad closed (no window): it plays to its end and closes.
    bool adsPlayByThemselves = false;
};

class AppServices {
public:
    AppServices();
    ~AppServices();
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    /// The analytics file in `dataDir` with every event also in `trace`, and every page that
    /// becomes current in `trace`. `trace` must outlive this.
    void InstallAnalytics(const std::string& dataDir, Trace& trace);
    /// Push, games services (the score achievements listed by their configured ids), the native
    /// plugin, the store and house ads; their answers come from the configuration.
    void InstallOutside(const ServiceSetup& setup);

private:
    std::unique_ptr<LocalAnalytics> analytics_;
    EventConnection pages_;
    std::unique_ptr<LocalPushSdk> push_;
    std::unique_ptr<LocalGamesPlatform> games_;
    std::unique_ptr<LocalNativePlugin> native_;
    std::unique_ptr<LocalPurchasing> purchasing_;
    std::unique_ptr<LocalAds> ads_;
};

/// Where shared pictures go: the data folder's "pictures", or share.picturesDir when that stays
/// inside the data folder (relative to it when relative). The user's configuration can set it,
/// and must not make the game write pictures anywhere else.
std::string PicturesDir(const std::string& dataDir);

/// --level: stores level `level` and the boss that comes next after it, as a player who reached
/// it would have them.
void StoreStartLevel(SettingsStore& store, int level);

}  // namespace drelk

// The outside services' wiring, shared by the desktop app and the web page.
#include "app/services.h"

#include <utility>

#include "app/trace.h"
#include "engine/core/file_read.h"
#include "engine/services/ads_local.h"
#include "engine/services/analytics_local.h"
#include "engine/services/games_local.h"
#include "engine/services/native_local.h"
#include "engine/services/purchasing_local.h"
#include "engine/services/push_local.h"
#include "game/flow/LevelController.h"
#include "game/flow/UI.h"
#include "platform/config.h"
#include "platform/engine.h"
#include "platform/settings.h"

namespace drelk {

namespace {
// The scores whose achievements the games services list (locked ones too); their ids are the
// configuration's "games.achievements.<score>", as the social service reads them.
constexpr int kAchievementScores[] = {5, 50, 75, 100, 200, 500, 1000};
}  // namespace

AppServices::AppServices() = default;

// The providers go before the analytics that may still hear their last events.
AppServices::~AppServices() {
    ads_.reset();
    purchasing_.reset();
    native_.reset();
    games_.reset();
    push_.reset();
    pages_.Reset();
    analytics_.reset();
}

void AppServices::InstallAnalytics(const std::string& dataDir, Trace& trace) {
    analytics_ = std::make_unique<LocalAnalytics>(dataDir + "/analytics.jsonl");
    analytics_->SetTraceSink([&trace](const std::string& sink, const std::string& name,
                                      const nlohmann::ordered_json* params, const double* value) {
        nlohmann::ordered_json fields;
        fields["name"] = name;
        if (params) fields["params"] = *params;
        if (value) fields["value"] = *value;
        trace.Event(sink, std::move(fields));
    });
    analytics_->Install();
    pages_ = UI::pageChanged().Subscribe([&trace](const std::string& name) {
        nlohmann::ordered_json fields;
        fields["name"] = name;
        trace.Event("page", std::move(fields));
    });
}

void AppServices::InstallOutside(const ServiceSetup& setup) {
    push_ = std::make_unique<LocalPushSdk>(setup.dataDir + "/push.jsonl");
    push_->Install();
    games_ = std::make_unique<LocalGamesPlatform>(setup.dataDir + "/games.json");
    games_->SetSignInAnswer(Config::GetString("games.signIn", "accept") == "accept");
    for (const int score : kAchievementScores) {
        const std::string id = Config::GetString("games.achievements." + std::to_string(score));
        if (!id.empty()) games_->ListAchievement(id, "SCORE " + std::to_string(score));
    }
    games_->Install();
    native_ = std::make_unique<LocalNativePlugin>(setup.picturesDir);
    if (const auto answer = LocalNativePlugin::ParseAnswer(Config::GetString("native.permission", "granted")))
        native_->SetPermissionAnswer(*answer);
    native_->Install();
    // The sandbox store: a confirm dialog for real-money products unless --store answers.
    LocalPurchasing::Mode storeMode = LocalPurchasing::Mode::Ask;
    if (!setup.storeAnswer.empty()) (void)LocalPurchasing::ParseMode(setup.storeAnswer, storeMode);
    purchasing_ = std::make_unique<LocalPurchasing>(storeMode);
    purchasing_->Install();
    LocalAds::Mode adsMode = LocalAds::Mode::Ready;
    (void)LocalAds::ParseMode(setup.adsMode, adsMode);
    ads_ = std::make_unique<LocalAds>(LocalAds::Options{adsMode, setup.adsPlayByThemselves});
    ads_->Install();
}

std::string PicturesDir(const std::string& dataDir) {
    const std::string fallback = dataDir + "/pictures";
    const std::string asked = Config::GetString("share.picturesDir");
    if (asked.empty()) return fallback;
    const std::string at = asked.front() == '/' ? asked : dataDir + "/" + asked;
    if (StaysInside(dataDir, at)) return at;
    Debug::LogWarning("share.picturesDir '" + asked + "' is outside the data folder: pictures go to " + fallback);
    return fallback;
}

void StoreStartLevel(SettingsStore& store, int level) {
    store.SetInt(LevelController::LEVEL_KEY, level);
    // Boss k is level k * kBossEvery: the next one after `level` is the first past it.
    store.SetInt(LevelController::NEXT_BOSS_KEY, (level - 1) / LevelController::kBossEvery + 1);
}

}  // namespace drelk

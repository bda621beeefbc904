/*
 * Signs the player in to the games-services platform, reports scores and achievements to it, opens
 * its screens, and shares a screenshot. The screen buttons go through ShowWithLogin, which runs
 * Login first when nobody is signed in; the flag Login stores also decides whether the next Start
 * tries a silent sign-in. Sharing is a separate path: Share either starts ShareSequence or asks
 * for the storage permission, and the three handlers subscribed in Start take over when the answer
 * arrives.
 */
#include "game/services/SocialService.h"

#include <cmath>
#include <utility>

#include "game/economy/ScoreManager.h"
#include "game/foundation/Dialog.h"
#include "game/services/NativeActivity.h"
#include "game/services/ShareAPI.h"
#include "platform/config.h"
#include "platform/engine.h"
#include "platform/games_services.h"
#include "platform/screen_capture.h"

namespace drelk {

namespace {
// Awake uses each number twice, as map key and as the end of a config key: 50 reads
// games.achievements.50.
constexpr int kAchievementScores[] = {5, 50, 75, 100, 200, 500, 1000};

bool IsAuthenticated() { return GamesServices::platform().IsAuthenticated(); }
// The static calls can run with no service alive; that counts as switched off.
bool Enabled() {
    const SocialService* s = SocialService::Instance();
    return s && s->isEnabled;
}
}  // namespace

void SocialService::Describe(TypeBuilder<SocialService>& t) {
    t.Field("isEnabled", &SocialService::isEnabled)
        .Op("Share", &SocialService::ShareWithPermission)
        .Op("UnlockAchievement", &SocialService::UnlockScoreAchievement)
        .Op("ShowLeaderBoard", &SocialService::OpenLeaderBoard)
        .Op("ShowAchievement", &SocialService::OpenAchievements);
}

void SocialService::Awake() {
    if (!instance_) instance_ = this;
    ACHIEVEMENT_IDS.clear();
    for (const int score : kAchievementScores)
        ACHIEVEMENT_IDS[score] = Config::GetString("games.achievements." + std::to_string(score));
}

void SocialService::Start() {
    if (isEnabled) {
        GamesServices::platform().Activate();
        LoginCheck();
    }
    // Outside the isEnabled test because sharing needs these answers even when the games services
    // are off.
    granted_ = NativeActivity::OnPermissionGranted().Subscribe([this](const std::string& p) { OnPermissionGranted(p); });
    deniedOnce_ =
        NativeActivity::OnPermissionDeniedOnce().Subscribe([this](const std::string& p) { OnPermissionDeniedOnce(p); });
    deniedForever_ = NativeActivity::OnPermissionDeniedForever().Subscribe(
        [this](const std::string& p) { OnPermissionDeniedForever(p); });
}

// The handlers capture a bare this, so the connections must end before the object does.
void SocialService::OnDestroy() {
    granted_.Reset();
    deniedOnce_.Reset();
    deniedForever_.Reset();
}

void SocialService::LoginCheck() {
    if (Settings().GetInt(IS_LOGGED_IN) == 0) Login([](bool) {});
}

void SocialService::Login(std::function<void(bool)> success) {
    if (IsAuthenticated()) {
        if (success) success(true);
        return;
    }
    // The flag is stored before the callback runs, and the best score is reported only now because
    // SetScore does nothing while signed out.
    GamesServices::platform().Authenticate([success = std::move(success)](bool ok) {
        if (ok) {
            Settings().SetInt(IS_LOGGED_IN, 0);
            if (success) success(true);
            SetScore(ScoreManager::GetBestScore());
        } else {
            Settings().SetInt(IS_LOGGED_IN, 1);
            if (success) success(false);
        }
    });
}

void SocialService::SetScore(int score) {
    if (!Enabled() || !IsAuthenticated()) return;
    GamesServices::platform().ReportScore(score, Config::GetString("games.leaderboard"), nullptr);
}

void SocialService::UnlockAchievement() {
    // Every achievement the score has reached, not only one keyed by exactly this score: the
    // score moves in steps of 10 (and combo bonuses), so 5 and 75 would never be met exactly
    // and a combo would step over the others.
    const int score = static_cast<int>(std::trunc(ScoreManager::score));
    // The map iterates in ascending score order, so the first unreached entry ends the loop: 120
    // reports 5, 50, 75 and 100, then stops at 200. Nothing here remembers earlier reports, so
    // reached ids are sent again on a later call.
    for (const auto& [needed, id] : ACHIEVEMENT_IDS) {
        if (needed > score) break;
        if (!id.empty()) UnlockAchievement(id);  // an id the build does not configure
    }
}

void SocialEvents::Describe(TypeBuilder<SocialEvents>& t) {
    t.Op("UnlockAchievement", &SocialEvents::UnlockAchievement);
}

void SocialEvents::UnlockAchievement() {
    if (SocialService* social = SocialService::Instance()) social->UnlockAchievement();
}

void SocialService::UnlockAchievement(std::string_view id) {
    if (!IsAuthenticated()) return;
    GamesServices::platform().ReportProgress(id, 100.0, nullptr);
}

void SocialService::ShowNetworkProblem() {
    Dialog::Open({.title = "",
                  .details = kNetworkProblem,
                  .submitText = "",
                  .cancelText = "OK",
                  .cancelAnimation = false,
                  .onSubmit = nullptr,
                  .onCancel = nullptr});
}

// show is a plain function pointer, so the login callback can copy it and run it later without
// depending on any object's lifetime.
void SocialService::ShowWithLogin(void (*show)()) {
    if (IsAuthenticated()) {
        show();
        return;
    }
    Login([show](bool ok) {
        if (ok) show();
        else ShowNetworkProblem();
    });
}

void SocialService::ShowLeaderBoard() {
    ShowWithLogin([] { GamesServices::platform().ShowLeaderboardUI(); });
}

void SocialService::ShowAchievement() {
    ShowWithLogin([] { GamesServices::platform().ShowAchievementsUI(); });
}

void SocialService::LogOut() {
    // The 1 only keeps LoginCheck quiet at the next start; Login does not read it, so a button can
    // still sign in and set it back to 0.
    Settings().SetInt(IS_LOGGED_IN, 1);
    GamesServices::platform().SignOut();
}

void SocialService::Share(bool requestPermission) {
    if (!requestPermission || NativeActivity::IsPermitted(AndroidPermission::WRITE_EXTERNAL_STORAGE)) {
        Share(std::string(kShareTitle), std::string(kShareMessage));
        return;
    }
    NativeActivity::RequestPremission(AndroidPermission::WRITE_EXTERNAL_STORAGE);
}

void SocialService::Share(std::string title, std::string message) {
    StartSequence(ShareSequence(std::move(title), std::move(message)));
}

void SocialService::ShareLink(std::function<void(bool)> result) { (void)result; }
void SocialService::InviteFriends(std::function<void(bool)> result) { (void)result; }

// Answers to our own request; the share button is the only one asking, so any answer counts.
void SocialService::OnPermissionGranted(const std::string&) { Share(false); }

void SocialService::OnPermissionDeniedOnce(const std::string&) {
    // The popup can be answered after this component is gone, so both callbacks hold a Ref and
    // test it first.
    const Ref<SocialService> self = this;
    Dialog::Open({.title = "",
                  .details = kPermissionNeeded,
                  .submitText = "ACCEPT",
                  .cancelText = "SHARE ANYWAY",
                  .cancelAnimation = false,
                  .onSubmit =
                      [self](bool) {
                          if (self) self->Share(true);
                      },
                  .onCancel =
                      [self](bool) {
                          // False skips the permission check, so this choice does not lead back to
                          // the popup.
                          if (self) self->Share(false);
                      }});
}

void SocialService::OnPermissionDeniedForever(const std::string&) { Share(false); }

// The texts are taken by value because the sequence suspends at the co_await, and references to
// the caller's strings could be dangling by then.
Sequence SocialService::ShareSequence(std::string title, std::string message) {
    // Read the screen only once this frame is completely drawn.
    co_await WaitForEndOfFrame{};
    RgbImage image;
    ScreenCapture::ReadScreen(image);
    std::string error;
    if (!ShareAPI::ShareImage(title, message, image, &error)) Debug::LogError("share: " + error);
}

}  // namespace drelk

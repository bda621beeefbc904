#pragma once
// The game's link to the games-services platform (silent sign-in, the best-score leaderboard,
// the score achievements and the platform's own screens) and the screenshot share.
//
// Callers:
//   SocialService::SetScore(best);                        // a new best score (score manager)
//   SocialService::ShowLeaderBoard(); ShowAchievement();  // the menu buttons
//   if (SocialService* s = SocialService::Instance()) s->Share(true);  // the share button
//
// Settings: "CS_IS_LOGGED_IN" holds the opposite of "signed in": 0 (or absent) after a
// successful sign-in or before any, 1 after a failed sign-in or a sign-out. While it holds 1 the
// game start does not try to sign in silently, so a player who refused is not asked again until
// they press a games-services button.
//
// Games-services ids are configuration: "games.leaderboard" and "games.achievements.<score>"
// for the scores 5, 50, 75, 100, 200, 500 and 1000.
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class SocialService : public Component {
    DRELK_COMPONENT(SocialService, Component)
public:
    static constexpr std::string_view IS_LOGGED_IN = "CS_IS_LOGGED_IN";
    static constexpr std::string_view kShareTitle = "#MorvantaGame";
    static constexpr std::string_view kShareMessage = "Hey!! Download this awesome game now!! #MorvantaGame";
    static constexpr std::string_view kNetworkProblem = "THERE WAS A PROBLEM CONNECTING TO NETWORK!";
    static constexpr std::string_view kPermissionNeeded = "TO SHARE SCREENSHOT WE NEED READ AND WRITE PERMISSION!";

    /// The first service created, while it is alive.
    static SocialService* Instance() { return instance_.get(); }

    /// Content switch: the games-services platform is used only when set.
    bool isEnabled = true;
    /// Score → achievement id (filled from configuration on creation).
    std::map<int, std::string> ACHIEVEMENT_IDS;

    /// Takes Instance when none is alive; reads the achievement ids.
    void Awake() override;
    /// With isEnabled: activates the platform and signs in silently unless the last sign-in
    /// failed or the player signed out. Always joins the three permission answers.
    void Start() override;
    /// Leaves the permission answers.
    void OnDestroy() override;

    /// Calls `success(true)` at once when signed in; otherwise asks the platform. On success
    /// stores 0, calls `success(true)` and reports the stored best score; on failure stores 1
    /// and calls `success(false)`. `success` may be empty.
    static void Login(std::function<void(bool)> success);
    /// Reports `score` to the leaderboard when enabled and signed in; otherwise nothing.
    static void SetScore(int score);
    /// Unlocks every achievement whose score the current score (truncated) has reached.
    void UnlockAchievement();
    /// Reports 100 percent for achievement `id` when signed in; otherwise nothing.
    static void UnlockAchievement(std::string_view id);
    /// The leaderboard button: opens the platform's leaderboard, signing in first when needed;
    /// a failed sign-in shows the network-problem popup instead.
    static void ShowLeaderBoard();
    /// The achievements button: the same with the achievements screen.
    static void ShowAchievement();
    /// Stores 1 and signs out.
    static void LogOut();

    /// The share button calls it with true: shares at once when `requestPermission` is false or
    /// the storage permission is granted; otherwise asks for it and shares when the answer
    /// comes (a first refusal shows a popup that can ask again or share anyway).
    void Share(bool requestPermission);
    /// Captures the screen at the end of this frame and shares it with these texts.
    void Share(std::string title, std::string message);
    /// Sharing and inviting through the social SDK: not offered; `result` is never called.
    static void ShareLink(std::function<void(bool)> result);
    static void InviteFriends(std::function<void(bool)> result);

    static void Describe(TypeBuilder<SocialService>& t);

private:
    static void LoginCheck();
    static void ShowWithLogin(void (*show)());
    static void ShowNetworkProblem();
    void OnPermissionGranted(const std::string& permission);
    void OnPermissionDeniedOnce(const std::string& permission);
    void OnPermissionDeniedForever(const std::string& permission);
    Sequence ShareSequence(std::string title, std::string message);
    // Content bindings (buttons) reach the overloads through these.
    void ShareWithPermission() { Share(true); }
    void UnlockScoreAchievement() { UnlockAchievement(); }
    void OpenLeaderBoard() { ShowLeaderBoard(); }
    void OpenAchievements() { ShowAchievement(); }

    EventConnection granted_, deniedOnce_, deniedForever_;
    static inline GameStatic<Ref<SocialService>> instance_;
};

/// What page and level content binds to reach the games services: templates cannot link the
/// scene's SocialService, so they carry one of these (the game-over page runs the score
/// achievements from its show animation). Without a live SocialService it does nothing.
class SocialEvents : public Component {
    DRELK_COMPONENT(SocialEvents, Component)
public:
    /// SocialService::UnlockAchievement on the live service.
    void UnlockAchievement();

    static void Describe(TypeBuilder<SocialEvents>& t);
};

}  // namespace drelk

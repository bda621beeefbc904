#pragma once
// The local games-services provider: platform/games_services.h on one device.
//
// Sign-in answers as told (`SetSignInAnswer`, default: accept) one frame after it is asked;
// the player stays signed in for the run or until SignOut. Scores and achievement progress are
// kept per id in a JSON file (the app's is <data dir>/games.json), written at every change:
//   {"leaderboards":{"drelk_lb_best_0001":120},"achievements":{"drelk_ach_score050":100},
//    "top":{"drelk_lb_best_0001":[120,90,40]}}
// A leaderboard keeps the best score reported, and the ten best reports ("top", best first) that
// its screen lists; an achievement keeps its highest progress and counts as unlocked at 100.
// Reports answer one frame later (false while signed out).
//
// The two screens are UI objects on an overlay canvas above everything ("GamesLeaderboard",
// "GamesAchievements", each closed by its "GamesClose" button): the leaderboard ranks this
// player's ten best reported scores, the achievements screen each achievement with its
// progress: first those listed with `ListAchievement` (by title, "LOCKED" until reported), then
// any other reported id. Opening one closes the other.
//
// The app installs it for the run:
//   LocalGamesPlatform games(dataDir + "/games.json");
//   games.SetSignInAnswer(Config::GetString("games.signIn", "accept") == "accept");
//   games.Install();         // uninstalls itself when destroyed
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/games_services.h"

namespace drelk {

class LocalGamesPlatform final : public GamesPlatform {
public:
    /// `filePath` empty: nothing is kept across runs.
    explicit LocalGamesPlatform(std::string filePath = "");
    ~LocalGamesPlatform() override;
    LocalGamesPlatform(const LocalGamesPlatform&) = delete;
    LocalGamesPlatform& operator=(const LocalGamesPlatform&) = delete;

    void Install();
    /// How the next sign-ins end: true signs in, false refuses.
    void SetSignInAnswer(bool accept) { acceptSignIn_ = accept; }
    /// Shows achievement `id` on the achievements screen as `title`, also while it is locked.
    void ListAchievement(std::string id, std::string title) { listed_.emplace_back(std::move(id), std::move(title)); }
    /// The name shown on the leaderboard screen.
    void SetPlayerName(std::string name) { playerName_ = std::move(name); }

    bool activated() const { return activated_; }
    /// The best score kept for `leaderboardId` (0 when none).
    long long BestScore(std::string_view leaderboardId) const;
    /// The progress kept for `achievementId` (0 when none).
    double Progress(std::string_view achievementId) const;

    void Activate() override;
    bool IsAuthenticated() const override { return authenticated_; }
    void Authenticate(std::function<void(bool)> done) override;
    void SignOut() override;
    void ReportScore(long long score, std::string_view leaderboardId, std::function<void(bool)> done) override;
    void ReportProgress(std::string_view achievementId, double percent, std::function<void(bool)> done) override;
    void ShowLeaderboardUI() override;
    void ShowAchievementsUI() override;

private:
    void Load();
    void Save() const;
    void Answer(std::function<void(bool)> done, bool result);

    std::string filePath_;
    std::string playerName_ = "YOU";
    bool acceptSignIn_ = true;
    bool activated_ = false;
    bool authenticated_ = false;
    /// Reports a leaderboard's screen lists.
    static constexpr std::size_t kTopCount = 10;
    std::map<std::string, long long, std::less<>> leaderboards_;
    std::map<std::string, std::vector<long long>, std::less<>> top_;  // best first
    std::map<std::string, double, std::less<>> achievements_;
    std::vector<std::pair<std::string, std::string>> listed_;  // id, title
    std::shared_ptr<LocalGamesPlatform*> self_ = std::make_shared<LocalGamesPlatform*>(this);
};

}  // namespace drelk

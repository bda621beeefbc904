#pragma once
// A games-services platform for tests: records every call and lets the test decide how and when
// sign-in ends. While a FakeGamesPlatform lives it is the installed provider; it puts back the
// one it replaced when destroyed.
//
//   FakeGamesPlatform games;
//   games.answerAtOnce = false;      // hold sign-ins until the test answers
//   ... the game asks ...
//   games.FinishSignIn(true);
//   EXPECT_EQ(games.scores, (std::vector<long long>{120}));
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/games_services.h"

namespace drelk {

class FakeGamesPlatform final : public GamesPlatform {
public:
    FakeGamesPlatform() : previous_(GamesServices::SetPlatform(this)) {}
    ~FakeGamesPlatform() override { GamesServices::SetPlatform(previous_); }
    FakeGamesPlatform(const FakeGamesPlatform&) = delete;
    FakeGamesPlatform& operator=(const FakeGamesPlatform&) = delete;

    /// How sign-ins end; with `answerAtOnce` they end inside Authenticate.
    bool signInAnswer = true;
    bool answerAtOnce = true;
    bool authenticated = false;

    int activations = 0;
    int signInRequests = 0;
    int signOuts = 0;
    int leaderboardScreens = 0;
    int achievementScreens = 0;
    std::vector<long long> scores;                  ///< every score reported while signed in
    std::vector<std::string> scoreBoards;           ///< and the leaderboard id of each
    std::vector<std::pair<std::string, double>> progress;  ///< achievement id, percent
    std::vector<std::function<void(bool)>> pendingSignIns;

    /// Ends the held sign-ins with `success`.
    void FinishSignIn(bool success) {
        auto pending = std::move(pendingSignIns);
        pendingSignIns.clear();
        for (auto& done : pending) End(done, success);
    }

    void Activate() override { ++activations; }
    bool IsAuthenticated() const override { return authenticated; }
    void Authenticate(std::function<void(bool)> done) override {
        ++signInRequests;
        if (answerAtOnce) End(done, signInAnswer);
        else pendingSignIns.push_back(std::move(done));
    }
    void SignOut() override {
        ++signOuts;
        authenticated = false;
    }
    void ReportScore(long long score, std::string_view id, std::function<void(bool)> done) override {
        if (authenticated) {
            scores.push_back(score);
            scoreBoards.emplace_back(id);
        }
        if (done) done(authenticated);
    }
    void ReportProgress(std::string_view id, double percent, std::function<void(bool)> done) override {
        if (authenticated) progress.emplace_back(std::string(id), percent);
        if (done) done(authenticated);
    }
    void ShowLeaderboardUI() override { ++leaderboardScreens; }
    void ShowAchievementsUI() override { ++achievementScreens; }

private:
    void End(const std::function<void(bool)>& done, bool success) {
        authenticated = success;
        if (done) done(success);
    }
    GamesPlatform* previous_;
};

}  // namespace drelk

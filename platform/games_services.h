#pragma once
/// The games-services platform: the player's sign-in, leaderboards, achievements and the
/// platform's own screens that show them.
///
/// The app installs a provider (`GamesServices::SetPlatform`); until then the accessor gives one
/// that is never authenticated, fails every sign-in (at once) and drops every report. Results
/// and sign-in answers run on the main thread, possibly later (a few frames) and possibly
/// before the call returns: callers must not rely on either. Main thread only.
#include <functional>
#include <string_view>

namespace drelk {

class GamesPlatform {
public:
    virtual ~GamesPlatform() = default;

    /// Makes this platform the game's social platform (once per game-scene start is fine;
    /// activating again changes nothing).
    virtual void Activate() = 0;
    /// True while a player is signed in.
    virtual bool IsAuthenticated() const = 0;
    /// Asks the player to sign in (silently when the platform can). `done(success)` runs once.
    virtual void Authenticate(std::function<void(bool success)> done) = 0;
    /// Signs the player out; a later Authenticate may sign in again.
    virtual void SignOut() = 0;
    /// Reports `score` to the leaderboard `leaderboardId`; `done` (may be empty) runs once.
    /// Dropped (done(false)) while not authenticated.
    virtual void ReportScore(long long score, std::string_view leaderboardId, std::function<void(bool)> done) = 0;
    /// Reports progress (0..100 percent; 100 unlocks) of achievement `achievementId`; `done` as
    /// above. Dropped while not authenticated.
    virtual void ReportProgress(std::string_view achievementId, double percent, std::function<void(bool)> done) = 0;
    /// Opens the platform's leaderboard screen / achievements screen over the game.
    virtual void ShowLeaderboardUI() = 0;
    virtual void ShowAchievementsUI() = 0;
};

namespace GamesServices {
/// The installed provider, or the one that does nothing (see above).
GamesPlatform& platform();
/// Installs `p` (not owned; it must outlive its installation; nullptr: the do-nothing one) and
/// returns the one it replaces (nullptr when that was the do-nothing one).
GamesPlatform* SetPlatform(GamesPlatform* p);
}  // namespace GamesServices

}  // namespace drelk

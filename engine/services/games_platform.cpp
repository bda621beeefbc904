// The games-services accessor (platform/games_services.h) and its do-nothing default.
#include "platform/games_services.h"

namespace drelk {

namespace {

// Answers for a games service while none is installed: calls that take a callback report false
// before they return and the others have no effect, so users of platform() need no null check.
class NoGamesPlatform final : public GamesPlatform {
public:
    void Activate() override {}
    bool IsAuthenticated() const override { return false; }
    void Authenticate(std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void SignOut() override {}
    void ReportScore(long long, std::string_view, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void ReportProgress(std::string_view, double, std::function<void(bool)> done) override {
        if (done) done(false);
    }
    void ShowLeaderboardUI() override {}
    void ShowAchievementsUI() override {}
};

NoGamesPlatform gNoPlatform;
GamesPlatform* gPlatform = nullptr;  // not owned

}  // namespace

namespace GamesServices {
GamesPlatform& platform() { return gPlatform ? *gPlatform : gNoPlatform; }
// Null brings the default back. The result is null when nothing was installed, and can be passed
// in again to restore the earlier state.
GamesPlatform* SetPlatform(GamesPlatform* p) {
    GamesPlatform* previous = gPlatform;
    gPlatform = p;
    return previous;
}
}  // namespace GamesServices

}  // namespace drelk

// Games services and sharing: when the game signs in silently and when it must wait for a
// button, what reaches the leaderboard and the achievements, and the share button's permission
// paths down to the picture handed to the plugin.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/services/games_fake.h"
#include "engine/services/native_fake.h"
#include "engine/services/native_local.h"
#include "game/economy/ScoreManager.h"
#include "game/screens/PopUp.h"
#include "game/services/NativeActivity.h"
#include "game/services/SocialService.h"
#include "platform/config.h"
#include "platform/engine.h"
#include "platform/screen_capture.h"
#include "platform/ui.h"

namespace drelk {
namespace {

// Drives the sign-in, score, achievement, sharing and permission code inside a small World, with
// fakes that record what reaches the games platform and the native plugin. SocialTest sets up the
// world, the configured ids and a picture source; ShareTest adds the plugin, the dialog and a
// started service. A test fixes the fake's answer first, then makes the call or presses the
// button, then runs frames, because the picture is shared only at the end of a frame. The stored
// CS_IS_LOGGED_IN links one game start to the next: 1, left by a failed sign-in or a log-out,
// stops the silent attempt.
constexpr float kFrame = 1.0f / 60;
constexpr const char* kStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

class SocialTest : public ::testing::Test {
protected:
    SocialTest() {
        world.MakeCurrent();
        LogRing::Clear();
        // The ids are in place before a test makes its service. Only 5, 50 and 1000 get an
        // achievement id, so the remaining thresholds exercise the path for a missing one.
        Config::Set("games.leaderboard", "board_best");
        Config::Set("games.achievements.5", "ach_5");
        Config::Set("games.achievements.50", "ach_50");
        Config::Set("games.achievements.1000", "ach_1000");
        // The score is static and would carry over from the test before.
        ScoreManager::score = 0;
        // A 3 × 2 screen with a different colour per pixel.
        ScreenCapture::SetReader([](int& w, int& h, std::vector<std::uint8_t>& rgba) {
            w = 3;
            h = 2;
            rgba.clear();
            // Six pixels of four bytes make the 24 bytes a 3 by 2 RGBA picture needs. The first
            // channel runs 0, 40 and so on up to 200, so it never wraps within its byte.
            for (int i = 0; i < 6; ++i) rgba.insert(rgba.end(), {std::uint8_t(40 * i), std::uint8_t(255 - i), 7, 255});
            return true;
        });
    }
    // The reader is set globally and would stay in place for the tests that follow.
    ~SocialTest() override { ScreenCapture::SetReader(nullptr); }

    // Makes and activates a service owned by the world. isEnabled is set between AddComponent and
    // Activate, so the component already sees the wanted value when it wakes. No frame is run
    // here: a test that wants the silent sign-in at the start has to call Frames itself.
    SocialService& Service(bool enabled = true) {
        GameObject* g = world.NewObject("Social");
        auto* s = g->AddComponent<SocialService>();
        s->isEnabled = enabled;
        world.Activate(*g);
        return *s;
    }

    // The shared dialog with just the parts the texts and buttons need.
    PopUp& Dialog() {
        GameObject* g = world.NewObject("PopUp");
        g->AddComponent<RectTransform>();
        auto* canvas = g->AddComponent<Canvas>();
        auto* p = g->AddComponent<PopUp>();
        auto child = [&](const char* name) {
            GameObject* c = world.NewObject(name, g->transform());
            c->AddComponent<RectTransform>();
            return c;
        };
        // All the parts are wired before Activate, so the dialog never wakes half built. Each
        // button's label is a Text on the button's own object, so hiding the button hides its
        // label as well.
        p->canvas = canvas;
        p->panel = child("Panel")->AddComponent<Image>();
        p->popUpBox = child("Box");
        p->revivePopUp = child("Revive");
        p->details = child("Details")->AddComponent<Text>();
        GameObject* submit = child("Submit");
        GameObject* cancel = child("Cancel");
        p->submit = submit;
        p->cancel = cancel;
        p->submitTextValue = submit->AddComponent<Text>();
        p->cancelTextValue = cancel->AddComponent<Text>();
        world.Activate(*g);
        return *p;
    }

    // Advances the world in fixed steps of a sixtieth of a second. Frames(40), used after pressing
    // a dialog button, is therefore two thirds of a second.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    // Declared before the platform, so it is built first and destroyed last. Both exist by the
    // time the constructor's body makes the world current.
    World world;
    FakeGamesPlatform games;
};

// Each row is one game start with its own stored state. Only a stored 1 or a disabled service
// prevents the request; a missing value and a 0 both let it happen. A refusal turns the stored
// value into 1, and an accepted sign-in sends the stored best score, here 120, without a new game
// being played.
TEST_F(SocialTest, TheGameStartSignsInSilentlyUnlessTheLastSignInFailedOrTheServiceIsOff) {
    struct Case {
        const char* label;
        std::optional<int> stored;  // "CS_IS_LOGGED_IN" before the start
        bool enabled;
        bool answer;
        int signIns;
        int storedAfter;
        std::vector<long long> reported;  // the stored best score, after a successful sign-in
    } cases[] = {
        {"fresh install, accepted", std::nullopt, true, true, 1, 0, {120}},
        {"fresh install, refused", std::nullopt, true, false, 1, 1, {}},
        {"signed in before", 0, true, true, 1, 0, {120}},
        {"failed or signed out before", 1, true, true, 0, 1, {}},
        {"games services off", std::nullopt, false, true, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        World fresh;  // a new install or a new run: its own settings store
        fresh.MakeCurrent();
        FakeGamesPlatform platform;
        platform.signInAnswer = c.answer;
        Settings().SetInt("best_score_key", 120);
        if (c.stored) Settings().SetInt("CS_IS_LOGGED_IN", *c.stored);

        GameObject* g = fresh.NewObject("Social");
        // The flag has to be set before the activation two lines down, because the "games services
        // off" row expects that not even the platform's own activation happens.
        g->AddComponent<SocialService>()->isEnabled = c.enabled;
        fresh.Activate(*g);
        fresh.Frame(kFrame);

        EXPECT_EQ(platform.activations, c.enabled ? 1 : 0);
        EXPECT_EQ(platform.signInRequests, c.signIns);
        EXPECT_EQ(Settings().GetInt("CS_IS_LOGGED_IN"), c.storedAfter);
        EXPECT_EQ(platform.scores, c.reported);
    }
    // Each pass made its own short-lived world the current one, so the fixture's world has to be
    // put back before the fixture is torn down.
    world.MakeCurrent();
}

// Follows one settings store through a refused start, a second start and two button presses. The
// request count tells the story: 1 after the refused start, still 1 after the second start, 2
// after the first press and still 2 after the next, since by then the player is signed in.
TEST_F(SocialTest, AfterAFailedSignInOnlyAButtonTriesAgainAndThenOpensItsScreen) {
    struct Case {
        const char* label;
        void (*press)();
        // A pointer to the counter member lets both buttons share one test body while each row
        // checks its own screen.
        int FakeGamesPlatform::*screens;
    } cases[] = {
        {"leaderboard", &SocialService::ShowLeaderBoard, &FakeGamesPlatform::leaderboardScreens},
        {"achievements", &SocialService::ShowAchievement, &FakeGamesPlatform::achievementScreens},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        World run;
        run.MakeCurrent();
        FakeGamesPlatform platform;
        Settings().SetInt("best_score_key", 70);
        platform.signInAnswer = false;
        GameObject* first = run.NewObject("Social");
        first->AddComponent<SocialService>();
        run.Activate(*first);
        run.Frame(kFrame);
        ASSERT_EQ(Settings().GetInt("CS_IS_LOGGED_IN"), 1);

        // The next game start (a reloaded scene) leaves the player alone.
        DestroyImmediate(first);
        GameObject* second = run.NewObject("Social");
        second->AddComponent<SocialService>();
        run.Activate(*second);
        run.Frame(kFrame);
        EXPECT_EQ(platform.signInRequests, 1);

        // Only the platform's answer changes here; the stored 1 stays. The press must ignore that
        // 1, ask again, reset it to 0, report the stored best score of 70 and then open the
        // screen, all within the call, as no frame runs in between.
        platform.signInAnswer = true;
        c.press();
        EXPECT_EQ(platform.signInRequests, 2);
        EXPECT_EQ(Settings().GetInt("CS_IS_LOGGED_IN"), 0);
        EXPECT_EQ(platform.*c.screens, 1);
        EXPECT_EQ(platform.scores, std::vector<long long>{70});

        c.press();  // signed in now: straight to the screen
        EXPECT_EQ(platform.signInRequests, 2);
        EXPECT_EQ(platform.*c.screens, 2);
    }
    world.MakeCurrent();
}

// The start's silent attempt is refused as well, but it must not bring up the dialog; the button's
// refusal does. The single OK button is the dialog's cancel side with the submit side hidden, so
// closing it runs no retry.
TEST_F(SocialTest, AButtonWhoseSignInFailsShowsTheNetworkProblemWithOneOkButton) {
    PopUp& dialog = Dialog();
    Service();
    games.signInAnswer = false;
    Frames(1);

    SocialService::ShowLeaderBoard();
    EXPECT_EQ(games.leaderboardScreens, 0);
    EXPECT_EQ(dialog.details->text, "THERE WAS A PROBLEM CONNECTING TO NETWORK!");
    EXPECT_FALSE(dialog.submit->activeSelf());
    EXPECT_TRUE(dialog.cancel->activeSelf());
    EXPECT_EQ(dialog.cancelTextValue->text, "OK");
    EXPECT_EQ(Settings().GetInt("CS_IS_LOGGED_IN"), 1);

    dialog.Cancel();
    Frames(40);
    EXPECT_EQ(games.signInRequests, 2);  // the start's and the button's: OK asks nothing more
    EXPECT_EQ(games.leaderboardScreens, 0);
}

// Being signed in is set directly on the platform, without a sign-in. SetScore is static, so each
// pass destroys its service before the next row makes one with a different isEnabled.
TEST_F(SocialTest, ScoresReachTheLeaderboardOnlyWhenEnabledAndSignedIn) {
    struct Case {
        const char* label;
        bool enabled;
        bool signedIn;
        std::vector<long long> reported;
    } cases[] = {
        {"signed out", true, false, {}},
        {"games services off", false, true, {}},
        {"enabled and signed in", true, true, {120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        games.scores.clear();
        games.authenticated = c.signedIn;
        SocialService& s = Service(c.enabled);
        SocialService::SetScore(120);
        EXPECT_EQ(games.scores, c.reported);
        if (!c.reported.empty()) {
            EXPECT_EQ(games.scoreBoards, std::vector<std::string>{"board_best"});
        }
        DestroyImmediate(s.gameObject());
    }
}

// CS_IS_LOGGED_IN is 1 here while the platform is authenticated, and the score is still sent:
// reporting goes by the platform's state, and the stored value only governs the silent attempt at
// the start. Against a stored best of 100, the first call with 100 sends nothing and the second
// with 130 sends exactly one score.
TEST_F(SocialTest, ANewBestScoreFromTheScoreManagerReachesTheLeaderboard) {
    Settings().SetInt("CS_IS_LOGGED_IN", 1);  // no silent sign-in to report the stored best
    games.authenticated = true;
    Service();
    Frames(1);
    Settings().SetInt("best_score_key", 100);

    ScoreManager::score = 100;  // equal: not a new best
    ScoreManager::SetBestScore(nullptr);
    ScoreManager::score = 130;
    ScoreManager::SetBestScore(nullptr);
    EXPECT_EQ(games.scores, std::vector<long long>{130});
}

// UnlockAchievement sends every configured achievement whose threshold the score has reached, not
// just the newest. The same service serves all the rows, so the row for 80 sending ach_5 and
// ach_50 again after the row for 50 shows that it does not leave out what it has sent before. The
// row for 999.5 checks that a score just short of 1000 is not rounded up to it.
TEST_F(SocialTest, TheScoreAchievementsUnlockOnceTheScoreHasReachedThem) {
    // The score moves in tens and combo bonuses: an achievement needing exactly its score would
    // never see 5 or 75, and a combo would step over the rest.
    // Three of the seven are configured here; an achievement without an id is skipped.
    const std::vector<std::pair<std::string, double>> all = {{"ach_5", 100.0}, {"ach_50", 100.0}, {"ach_1000", 100.0}};
    struct Case {
        double score;
        bool signedIn;
        std::vector<std::pair<std::string, double>> unlocked;
    } cases[] = {
        {0, true, {}},
        {4, true, {}},
        {5, true, {{"ach_5", 100.0}}},
        {50, true, {{"ach_5", 100.0}, {"ach_50", 100.0}}},
        {80, true, {{"ach_5", 100.0}, {"ach_50", 100.0}}},
        {999.5, true, {all.begin(), all.end() - 1}},
        {1340, true, all},
        {1340, false, {}},
    };
    SocialService& s = Service();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + (c.signedIn ? " signed in" : " signed out"));
        games.progress.clear();
        games.authenticated = c.signedIn;
        ScoreManager::score = c.score;
        s.UnlockAchievement();
        EXPECT_EQ(games.progress, c.unlocked);
    }
    EXPECT_EQ(s.ACHIEVEMENT_IDS.size(), 7u);
}

// No service object is made: LogOut is static and works without one. The stored 1 is what keeps
// the next game start from signing the player straight back in.
TEST_F(SocialTest, LogOutStoresOneAndSignsOut) {
    games.authenticated = true;
    SocialService::LogOut();
    EXPECT_EQ(Settings().GetInt("CS_IS_LOGGED_IN"), 1);
    EXPECT_EQ(games.signOuts, 1);
    EXPECT_FALSE(games.IsAuthenticated());
}

// ---------------------------------------------------------------------------------------------
// Sharing
// ---------------------------------------------------------------------------------------------

class ShareTest : public SocialTest {
protected:
    // The activity, the dialog and the service are all up and have had one frame before a test
    // begins. Calls made while starting are dropped, so the tests can index the recorded calls
    // from zero.
    ShareTest() {
        GameObject* g = world.NewObject("Native");
        g->AddComponent<NativeActivity>();
        world.Activate(*g);
        dialog = &Dialog();
        social = &Service();
        Frames(1);
        native.calls.clear();
    }

    // Adds one for each recorded call of this name since the list was last cleared.
    int Count(const std::string& method) const {
        int n = 0;
        for (const auto& c : native.calls) n += c.method == method;
        return n;
    }

    FakeNativePlugin native;
    PopUp* dialog = nullptr;
    SocialService* social = nullptr;
};

// The permission is checked inside Share itself, but the picture leaves only once the frame has
// been run, so the first check sees a single call.
TEST_F(ShareTest, WithThePermissionGrantedTheScreenIsSharedAtTheEndOfTheFrame) {
    native.permitted = true;
    social->Share(true);
    EXPECT_EQ(native.Methods(), std::vector<std::string>{"hasPermission"});
    EXPECT_EQ(native.calls[0].args, std::vector<std::string>{kStorage});

    Frames(1);
    ASSERT_EQ(native.Methods(), (std::vector<std::string>{"hasPermission", "shareImage"}));
    const auto& share = native.calls[1];
    EXPECT_EQ(share.className, "morvanta.nativeactivity.NativeShare");
    ASSERT_EQ(share.args.size(), 3u);
    EXPECT_EQ(share.args[0], "#MorvantaGame");
    EXPECT_EQ(share.args[1], "Hey!! Download this awesome game now!! #MorvantaGame");
    std::vector<unsigned char> png;
    ASSERT_TRUE(DecodeBase64(share.args[2], png));
    // A PNG starts with an 8-byte signature holding the letters at bytes 1 to 3. The big-endian
    // width follows at bytes 16 to 19 and the height at 20 to 23, so bytes 19 and 23 hold these
    // small sizes. The length is asserted first because the checks below index up to 23.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
    EXPECT_EQ(png[19], 3);  // width, from the header
    EXPECT_EQ(png[23], 2);  // height
    EXPECT_EQ(native.openHandles, 0);
    EXPECT_TRUE(dialog->details->text.empty());  // no popup on this path
}

// Without the permission, Share asks the plugin and waits for its answer. A grant shares, a first
// denial opens the popup, and a permanent denial shares anyway with no popup.
TEST_F(ShareTest, ThePluginsAnswerDecidesBetweenSharingAndThePermissionPopup) {
    struct Case {
        const char* answer;
        bool popup;
    } cases[] = {
        {"_OnPermissionGranted", false},
        {"_OnPermissionDeniedOnce", true},
        {"_OnPermissionDeniedForever", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        native.calls.clear();
        // Nothing else clears the dialog's text, and a popup from an earlier row would otherwise
        // look like one from this row.
        dialog->details->text.clear();
        social->Share(true);
        EXPECT_EQ(native.Methods(), (std::vector<std::string>{"hasPermission", "requestPermission"}));
        EXPECT_EQ(native.calls[1].args, std::vector<std::string>{kStorage});

        EXPECT_EQ(native.Answer(c.answer), 1);
        Frames(1);
        EXPECT_EQ(Count("shareImage"), c.popup ? 0 : 1);
        EXPECT_EQ(dialog->details->text, c.popup ? "TO SHARE SCREENSHOT WE NEED READ AND WRITE PERMISSION!" : "");
        if (c.popup) {
            EXPECT_EQ(dialog->submitTextValue->text, "ACCEPT");
            EXPECT_EQ(dialog->cancelTextValue->text, "SHARE ANYWAY");
            // Cancel is the "SHARE ANYWAY" button, so closing the popup also shares a picture; the
            // recorded calls are cleared afterwards to drop it.
            dialog->Cancel();  // leave it closed for the next case
            Frames(40);
            native.calls.clear();
        }
    }
}

// Share asks once, ACCEPT asks a second time and shares nothing by itself. After the second
// denial, SHARE ANYWAY shares without a third request, so the counts end at two requests and one
// picture.
TEST_F(ShareTest, InThePopupAcceptAsksAgainAndShareAnywaySharesWithoutThePermission) {
    social->Share(true);
    native.Answer("_OnPermissionDeniedOnce");

    dialog->Submit();  // "ACCEPT"
    Frames(40);
    EXPECT_EQ(Count("requestPermission"), 2);
    EXPECT_EQ(Count("shareImage"), 0);

    native.Answer("_OnPermissionDeniedOnce");
    dialog->Cancel();  // "SHARE ANYWAY"
    Frames(40);
    EXPECT_EQ(Count("requestPermission"), 2);
    EXPECT_EQ(Count("shareImage"), 1);
}

// The service goes while its permission request is still open. The activity is still there to
// receive the answers, so the service's handlers must be disconnected along with it.
TEST_F(ShareTest, AnswersReachNobodyOnceTheServiceIsGone) {
    social->Share(true);
    DestroyImmediate(social->gameObject());
    native.Answer("_OnPermissionGranted");
    native.Answer("_OnPermissionDeniedOnce");
    Frames(2);
    EXPECT_EQ(Count("shareImage"), 0);
    EXPECT_TRUE(dialog->details->text.empty());
}

TEST_F(ShareTest, AFailingShareIsLoggedAndReleasesItsClassHandle) {
    struct Case {
        const char* label;
        bool classesMissing, shareFails;
    } cases[] = {{"no share class", true, false}, {"the call fails", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LogRing::Clear();
        native.classesMissing = c.classesMissing;
        native.shareFails = c.shareFails;
        // Nothing is permitted and no answer arrives, yet one frame is enough to reach the
        // failure: Share(false) does not wait for the permission.
        social->Share(false);
        Frames(1);
        EXPECT_EQ(native.openHandles, 0);
        const auto lines = LogRing::Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].level, LogLevel::Error);
    }
}

// ---------------------------------------------------------------------------------------------
// NativeActivity
// ---------------------------------------------------------------------------------------------

TEST_F(SocialTest, TheNativeActivityObjectStandsAloneAndOutlivesSceneLoads) {
    FakeNativePlugin native;
    world.SetSceneBuilder([](World& w, int) {
        GameObject* services = w.NewObject("Services");
        w.NewObject("Native", services->transform())->AddComponent<NativeActivity>();
        w.Activate(*services);
    });
    world.LoadNow(0);
    NativeActivity* first = NativeActivity::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject()->name(), "NativeActivity");
    EXPECT_EQ(first->transform()->parent(), nullptr);

    // The load is only requested here and happens during the following frames. The builder then
    // makes a second activity, which must give way to the first.
    world.RequestLoad(0);
    Frames(2);
    EXPECT_EQ(NativeActivity::Instance(), first);  // the reloaded copy removed itself
    int named = 0;
    for (GameObject* g : world.roots()) named += g->name() == "NativeActivity";
    EXPECT_EQ(named, 1);

    // The plugin finds it by name.
    std::vector<std::string> heard;
    EventConnection c = NativeActivity::OnPermissionGranted().Subscribe([&](const std::string& p) { heard.push_back(p); });
    EXPECT_EQ(Native::SendToObject("NativeActivity", "_OnPermissionGranted", kStorage), 1);
    EXPECT_EQ(heard, std::vector<std::string>{kStorage});
}

// Both plugin answers are set to true, even though they contradict each other, so that each query
// proves it passes on its own result.
TEST_F(SocialTest, PermissionsGoToThePluginByTheirAndroidNames) {
    struct Case {
        AndroidPermission p;
        const char* name;
    } cases[] = {
        {AndroidPermission::ACCESS_COARSE_LOCATION, "android.permission.ACCESS_COARSE_LOCATION"},
        {AndroidPermission::CAMERA, "android.permission.CAMERA"},
        {AndroidPermission::READ_EXTERNAL_STORAGE, "android.permission.READ_EXTERNAL_STORAGE"},
        {AndroidPermission::WRITE_EXTERNAL_STORAGE, "android.permission.WRITE_EXTERNAL_STORAGE"},
    };
    FakeNativePlugin native;
    native.permitted = true;
    native.deniedForever = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        native.calls.clear();
        EXPECT_TRUE(NativeActivity::IsPermitted(c.p));
        EXPECT_TRUE(NativeActivity::IsPermissionDeniedForever(c.p));
        NativeActivity::RequestPremission(c.p);
        ASSERT_EQ(native.calls.size(), 3u);
        for (const auto& call : native.calls) {
            EXPECT_EQ(call.className, "morvanta.nativeactivity.Permission");
            EXPECT_EQ(call.args, std::vector<std::string>{c.name});
        }
        EXPECT_EQ(native.Methods(),
                  (std::vector<std::string>{"hasPermission", "isPermissionDeniedForever", "requestPermission"}));
    }
    // Four permissions with three calls each make 12, checked before the extra query below adds to
    // it.
    EXPECT_EQ(native.handlesMade, 12);  // a fresh handle per call
    EXPECT_EQ(native.openHandles, 0);

    // The fake would still answer that the permission is granted, so the false below comes from
    // the missing class.
    native.classesMissing = true;  // no plugin: nothing is permitted
    EXPECT_FALSE(NativeActivity::IsPermitted(AndroidPermission::CAMERA));
}

}  // namespace
}  // namespace drelk

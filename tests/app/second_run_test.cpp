// Two runs of the app in one process: the second starts as a fresh app would, whatever the first
// left in the game's statics (the switch turned off, a game quit mid-play, the store's service
// and its controller gone with the first run, the rating count, the celebration).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/session.h"
#include "game/audio/SoundManager.h"
#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/UI.h"
#include "game/player/SwipeGesture.h"
#include "game/services/RateService.h"
#include "tests/app/trace_run.h"

namespace drelk {
namespace {

using namespace apptest;

// RunApp in this process with its stdout (the trace) and stderr going to files in `dir`; the
// trace's lines come back.
std::vector<std::string> RunInProcess(const std::string& args, const fs::path& dir) {
    std::vector<std::string> words = {"drelk", "--headless", "--trace", "--content", DRELK_SOURCE_DIR "/content"};
    std::istringstream split(args);
    for (std::string w; split >> w;) words.push_back(w);
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);

    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    std::fflush(stdout);
    std::fflush(stderr);
    const int savedOut = ::dup(1), savedErr = ::dup(2);
    const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    const int code = RunApp(static_cast<int>(words.size()), argv.data());
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(savedOut, 1);
    ::dup2(savedErr, 2);
    for (int fd : {outFd, errFd, savedOut, savedErr}) ::close(fd);
    EXPECT_EQ(code, 0) << ReadFile(err);

    // Local time stamps (a rating or offer wait started) differ between runs a second apart.
    const std::regex stamp(R"("\d{4}_\d{1,2}_\d{1,2}_\d{1,2}_\d{1,2}_\d{1,2}")");
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(out));
    for (std::string l; std::getline(text, l);) lines.push_back(std::regex_replace(l, stamp, "\"<time>\""));
    return lines;
}

// The built-in player through three levels, with a store and ads that answer: menus, play, wins,
// game-over pages, banners, the store's start-up and the settings left at the end.
const char* kPlay = "--seed 7 --seconds 20 --autoplay --ads ready --store accept";

TEST(SecondRun, StartsLikeAFreshApp) {
    const fs::path dir = Scratch("second-run");
    for (const char* d : {"fresh", "first", "again"}) fs::create_directories(dir / d);

    const std::vector<std::string> fresh = RunInProcess(std::string(kPlay) + " --data-dir " + (dir / "fresh" / "data").string(), dir / "fresh");
    ASSERT_GT(fresh.size(), 10u);

    // A run that leaves the statics as a player leaves them: sound switched off on the menu's
    // settings panel, then a game started and quit mid-play.
    const std::string script = R"({"t":0.3,"click":"SettingsButton"})"
                               "\n"
                               R"({"t":0.6,"click":"SoundButton"})"
                               "\n"
                               R"({"t":1.0,"click":"PlayButton"})"
                               "\n";
    RunInProcess("--seed 3 --seconds 3 --ads ready --store accept --script " +
                     WriteScript(dir / "first", "script.jsonl", script).string() + " --data-dir " +
                     (dir / "first" / "data").string(),
                 dir / "first");
    EXPECT_FALSE(SoundManager::isSound) << "the first run did not leave the switch off";
    EXPECT_TRUE(GlobalData::isToMove) << "the first run did not leave a game running";
    EXPECT_NE(StoreManager::storeController(), nullptr) << "the first run's store did not start";

    const std::vector<std::string> again = RunInProcess(std::string(kPlay) + " --data-dir " + (dir / "again" / "data").string(), dir / "again");
    ASSERT_EQ(again.size(), fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) EXPECT_EQ(again[i], fresh[i]) << "trace line " << i;
}

// The process reset puts back every static the game keeps, the ones named here among them.
TEST(SecondRun, TheProcessResetPutsEveryGameStaticBack) {
    Session session;  // the reset needs a current world
    SoundManager::isSound = false;
    ScoreManager::isCelebrated = true;
    ScoreManager::score = 120;
    RateService::RATE_SHOW_COUNT = 3;
    LevelController::currentLevelProgression = 7;
    GlobalData::isInGamePlay = GlobalData::isGameOver = GlobalData::isToMove = GlobalData::isReviveTaken = true;
    // A subscriber that never left (its owner went without saying).
    EventConnection swipe = SwipeGesture::OnSwipe().Subscribe([](std::string, Vector3, Vector3) {});
    EventConnection page = UI::pageChanged().Subscribe([](const std::string&) {});
    const std::size_t pageSubscribers = UI::pageChanged().subscriberCount();
    EXPECT_GE(pageSubscribers, 1u);

    ResetGameProcess(1);

    EXPECT_TRUE(SoundManager::isSound);
    EXPECT_FALSE(ScoreManager::isCelebrated);
    EXPECT_EQ(ScoreManager::score, 0);
    EXPECT_EQ(RateService::RATE_SHOW_COUNT, 0);
    EXPECT_EQ(LevelController::currentLevelProgression, 0);
    EXPECT_FALSE(GlobalData::isInGamePlay || GlobalData::isGameOver || GlobalData::isToMove || GlobalData::isReviveTaken);
    EXPECT_EQ(StoreManager::storeController(), nullptr);
    EXPECT_EQ(StoreManager::storeExtensionProvider(), nullptr);
    EXPECT_EQ(StoreManager::waitingProductId(), "");
    EXPECT_EQ(SwipeGesture::OnSwipe().subscriberCount(), 0u);
    EXPECT_EQ(UI::pageChanged().subscriberCount(), 0u);
    EXPECT_FALSE(swipe.connected());
}

}  // namespace
}  // namespace drelk

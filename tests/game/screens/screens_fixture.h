#pragma once
// What the screen tests share: a world with fake analytics and ads, a sound manager whose cues
// can be asked whether they played, the game flags and score back at their start values, and
// small builders for labels, images and plain objects.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/world.h"
#include "engine/services/ads_fake.h"
#include "engine/services/analytics_fake.h"
#include "game/audio/SoundManager.h"
#include "game/economy/ScoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/services/AdService.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk::test {

class ScreensTest : public ::testing::Test {
protected:
    static constexpr float kFrame = 1.0f / 60;

    ScreensTest() {
        world.MakeCurrent();
        LogRing::Clear();
        LogRing::SetEchoToStderr(false);
        GlobalData::ResetAll();
        ScoreManager::score = 0;
        SoundManager::isSound = true;
        analytics.social.initialized = true;
        AudioClip tick;
        tick.samples.assign(AudioSystem::kSampleRate / 10, 0.1f);
        world.System<AudioSystem>().bank().Add("tick", tick);
    }
    ~ScreensTest() override {
        GlobalData::ResetAll();
        ScoreManager::score = 0;
        LogRing::SetEchoToStderr(true);
    }

    /// An active object under `parent` (or the root) with components added by `build` first.
    template <class Build>
    GameObject* Make(std::string_view name, GameObject* parent, Build build) {
        GameObject* g = world.NewObject(name, parent ? parent->transform() : nullptr);
        build(*g);
        world.Activate(*g);
        return g;
    }
    GameObject* Plain(std::string_view name, GameObject* parent = nullptr) {
        return Make(name, parent, [](GameObject&) {});
    }
    Text* Label(std::string_view name, GameObject* parent = nullptr) {
        return Make(name, parent, [](GameObject& g) {
                   g.AddComponent<RectTransform>();
                   g.AddComponent<Text>();
               })->GetComponent<Text>();
    }
    Image* Picture(std::string_view name, GameObject* parent = nullptr) {
        return Make(name, parent, [](GameObject& g) {
                   g.AddComponent<RectTransform>();
                   g.AddComponent<Image>();
               })->GetComponent<Image>();
    }
    AudioSource* Cue(std::string_view name) {
        return Make(name, nullptr, [](GameObject& g) { g.AddComponent<AudioSource>()->clip = "tick"; })
            ->GetComponent<AudioSource>();
    }

    /// A sound manager with the cues the screens play.
    SoundManager& Sound() {
        GameObject* g = world.NewObject("SoundManager");
        auto* sm = g->AddComponent<SoundManager>();
        sm->button = Cue("ButtonCue");
        sm->levelStart = Cue("LevelStartCue");
        sm->gameOver = Cue("GameOverCue");
        sm->win = Cue("WinCue");
        sm->unlock = Cue("UnlockCue");
        sm->celebrate = Cue("CelebrateCue");
        world.Activate(*g);
        return *sm;
    }

    /// The hub with a game controller and a level controller, both disabled so that their own
    /// first frames (the reset, building a level) stay out of the screens' tests; the screens
    /// only call into them.
    LevelController& Hub(int level = 1, int nextBoss = 1) {
        Settings().SetInt(LevelController::LEVEL_KEY, level);
        Settings().SetInt(LevelController::NEXT_BOSS_KEY, nextBoss);
        GameObject* g = world.NewObject("Hub");
        auto* hub = g->AddComponent<Controller>();
        auto* game = g->AddComponent<GameController>();
        auto* lc = g->AddComponent<LevelController>();
        game->SetEnabled(false);
        lc->SetEnabled(false);
        hub->gameController = game;
        hub->levelController = lc;
        world.Activate(*g);
        return *lc;
    }

    /// An ad service whose rewarded video is loaded (`ready`) or not.
    AdService& Ads(bool ready) {
        GameObject* g = world.NewObject("Ads");
        auto* ads = g->AddComponent<AdService>();
        world.Activate(*g);
        ads->Init();
        fakeAds.CompleteInit();
        if (ready && fakeAds.rewarded()) fakeAds.rewarded()->Loaded();
        return *ads;
    }

    /// Names of the social events reported, in order.
    std::vector<std::string> SocialEvents() const {
        std::vector<std::string> out;
        for (const FakeAnalyticsCall& c : analytics.calls)
            if (c.sink == "social" && c.what == "event") out.push_back(c.name);
        return out;
    }
    int Reported(std::string_view name) const {
        int n = 0;
        for (const std::string& e : SocialEvents()) n += e == name;
        return n;
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    World world;
    FakeAnalytics analytics;
    FakeAds fakeAds;
};

}  // namespace drelk::test

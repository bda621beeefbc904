// How hits feel in the shipped game scene: a kill stops the world for a few frames, the kill that
// wins the level slows it and the time scale is exactly 1 again afterwards, also when the scene
// reloads or the game is lost in the middle; shakes move the rig's shake node only and leave it
// exactly at rest; a blast near the hero shakes the view; a life lost flashes, knocks and buzzes.
// And the effects with weight: a blast's debris flies, lands and is tidied away; the running hero
// puffs dust at each step; burning ground and rails glow and drift.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "app/session.h"
#include "game/enemies/EnemyView.h"
#include "game/enemies/ExplodeEvent.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/Navigation.h"
#include "game/flow/UI.h"
#include "game/foundation/ObjectPool.h"
#include "game/foundation/TimeScale.h"
#include "game/player/CameraController.h"
#include "game/player/HitFeedback.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/world/ExplosionDebris.h"
#include "game/world/FootDust.h"
#include "game/world/HazardGlow.h"
#include "platform/engine.h"
#include "platform/haptics.h"
#include "platform/physics.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;

class RecordingHaptics : public HapticsDevice {
public:
    RecordingHaptics() { previous_ = Haptics::SetDevice(this); }
    ~RecordingHaptics() override { Haptics::SetDevice(previous_); }
    void Play(HapticPattern pattern) override { played.push_back(pattern); }
    std::vector<HapticPattern> played;

private:
    HapticsDevice* previous_ = nullptr;
};

class FeelShippedTest : public ::testing::Test {
protected:
    FeelShippedTest() {
        LogRing::SetEchoToStderr(false);
        ResetGameProcess(3);
        std::vector<std::string> errors;
        loaded = session.LoadContent(DRELK_SOURCE_DIR "/content", errors);
        for (const std::string& e : errors) ADD_FAILURE() << e;
    }
    // Starts the scene on level `n` (level 1 has a single person; level 2 a crowd).
    void StartOn(int n) {
        if (!loaded) return;
        session.world().settings().SetInt("LEVEL_KEY", n);
        session.StartScene();
    }
    ~FeelShippedTest() override {
        LogRing::SetEchoToStderr(true);
        Time::SetTimeScale(1);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) session.Frame(kFrame);
    }
    void Seconds(float s) { Frames(static_cast<int>(std::lround(s / kFrame))); }
    void PlayUntilTheHud() {
        Seconds(0.1f);
        Controller::self()->gameController->DoPlay();
        Seconds(1);
        ASSERT_TRUE(GlobalData::isInGamePlay);
    }
    static std::vector<EnemyView*> People() {
        std::vector<EnemyView*> out;
        GameObject* level = Controller::self()->levelController->currentLevel();
        for (EnemyView* e : level->GetComponentsInChildren<EnemyView>())
            if (!e->isDead) out.push_back(e);
        return out;
    }
    static CameraController& Camera() { return *Controller::self()->cameraController; }
    static PlayerView& Hero() { return *Controller::self()->playerController->playerView; }
    static std::string CurrentPage() {
        GameObject* p = UI::Instance() ? UI::Instance()->currentActivePage.get() : nullptr;
        return p ? p->name() : "";
    }

    Session session;
    bool loaded = false;
};

TEST_F(FeelShippedTest, AKillStopsTheWorldBrieflyAndTheWinningKillSlowsItThenFullSpeedAgain) {
    ASSERT_TRUE(loaded);
    StartOn(2);
    PlayUntilTheHud();
    LevelController& level = *Controller::self()->levelController;
    level.totalLevelProgression = 2;  // two kills win
    std::vector<EnemyView*> people = People();
    ASSERT_GE(people.size(), 2u);

    people[0]->Die(true);
    EXPECT_EQ(Time::timeScale(), TimeScale::kHitStopScale);
    EXPECT_FALSE(GlobalData::isGameOver);
    Frames(3);
    EXPECT_EQ(Time::timeScale(), 1.0f) << "a few frames, then full speed";

    people[1]->Die(true);  // the winning kill
    ASSERT_TRUE(GlobalData::isGameOver);
    ASSERT_TRUE(level.isSuccess);
    Frames(3);
    EXPECT_EQ(Time::timeScale(), HitFeedback::kFinalSlowScale) << "the game has ended; the slow motion plays on";
    Seconds(HitFeedback::kFinalSlowSeconds);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    Seconds(3);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(CurrentPage(), "GameOverPage");
}

TEST_F(FeelShippedTest, AReloadALossOrAReviveInTheMiddleOfASlowMotionLeavesFullSpeed) {
    ASSERT_TRUE(loaded);
    StartOn(1);
    PlayUntilTheHud();
    std::vector<EnemyView*> people = People();
    ASSERT_FALSE(people.empty());
    people[0]->Die(true);  // level 1: the first kill wins
    Frames(4);
    ASSERT_EQ(Time::timeScale(), HitFeedback::kFinalSlowScale);
    // Replay at once, with the slow motion still running: the old scene goes, the new one runs
    // at full speed from its first frame.
    Navigation::Instance()->LoadScene(0, false);
    Frames(1);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    Seconds(0.2f);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(GlobalData::isGameOver);
    EXPECT_FALSE(TimeScale::IsActive());

    // A game lost while time runs slow (a boss went down, then the hero stepped into fire).
    PlayUntilTheHud();
    TimeScale::SlowMotion(HitFeedback::kFinalSlowScale, HitFeedback::kFinalSlowSeconds);
    ASSERT_EQ(Time::timeScale(), HitFeedback::kFinalSlowScale);
    Controller::self()->levelController->OnLevelFinish(false);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    Seconds(1);
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // A revive taken while something still runs slow: the revived game runs at full speed.
    TimeScale::SlowMotion(HitFeedback::kFinalSlowScale, HitFeedback::kFinalSlowSeconds);
    Controller::self()->gameController->DoRevive();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    Seconds(2);  // the covered reload
    EXPECT_TRUE(GlobalData::isToMove) << "the revived game is on";
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(FeelShippedTest, AShakeMovesOnlyTheShakeNodeAndLeavesItExactlyAtRest) {
    ASSERT_TRUE(loaded);
    StartOn(1);
    PlayUntilTheHud();
    CameraController& cam = Camera();
    ASSERT_TRUE(cam.shakeTarget);
    Transform* node = cam.shakeTarget.get();
    const Vector3 rest = node->localPosition();
    Transform* eye = node->Find("Main Camera");
    ASSERT_NE(eye, nullptr);
    const Vector3 eyeRest = eye->localPosition();

    cam.Shake(0.4f, 0.5f);
    float furthest = 0;
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        furthest = std::max(furthest, Vector3::Distance(node->localPosition(), rest));
        // The follow still holds the rig on the hero and the zoom clip still places the camera.
        EXPECT_EQ(cam.cameraParent->position(), Hero().transform()->position());
        EXPECT_EQ(eye->localPosition(), eyeRest);
    }
    EXPECT_GT(furthest, 0.05f);
    cam.Shake(0.3f, 0.1f);  // a weaker one is lost in the running one
    Seconds(0.5f);
    EXPECT_FALSE(cam.IsShaking());
    EXPECT_EQ(node->localPosition(), rest);

    // Shakes that interrupt each other never drift the node.
    for (int k = 0; k < 5; ++k) {
        cam.Shake(0.3f, 0.4f + 0.05f * k);
        Frames(4);
    }
    Seconds(0.5f);
    EXPECT_EQ(node->localPosition(), rest);
}

TEST_F(FeelShippedTest, BlastsShakeByDistanceAndALostLifeFlashesKnocksAndBuzzes) {
    ASSERT_TRUE(loaded);
    StartOn(1);
    PlayUntilTheHud();
    RecordingHaptics haptics;
    // A blast far away does not reach the view; one beside the hero does.
    EXPECT_EQ(HitFeedback::BlastShare(HitFeedback::kBlastFar + 1), 0.0f);
    EXPECT_EQ(HitFeedback::BlastShare(1), 1.0f);
    GameObject* far = session.world().NewObject("FarBarrel");
    far->transform()->SetPosition(Hero().transform()->position() + Vector3{0, 0, 60});
    far->AddComponent<ExplodeEvent>()->Explode();
    EXPECT_FALSE(Camera().IsShaking());
    GameObject* near = session.world().NewObject("NearBarrel");
    near->transform()->SetPosition(Hero().transform()->position() + Vector3{2, 0, 0});
    near->AddComponent<ExplodeEvent>()->Explode();
    EXPECT_TRUE(Camera().IsShaking());
    Seconds(1);

    PlayerView& hero = Hero();
    Rigidbody* body = hero.rb.get();
    ASSERT_NE(body, nullptr);
    const int life = hero.life;
    haptics.played.clear();
    // A blow from just ahead of the hero: knocked back from it.
    hero.DecreaseLifeFrom(10, hero.transform()->position() + hero.transform()->forward());
    EXPECT_EQ(hero.life, life - 10);
    EXPECT_TRUE(Camera().IsShaking());
    EXPECT_EQ(haptics.played, std::vector<HapticPattern>{HapticPattern::MediumImpact});
    HitFlash* flash = hero.GetComponent<HitFlash>();
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->IsFlashing());
    Frames(3);  // a physics step
    EXPECT_GT(body->velocity().magnitude(), 1.0f) << "knocked away";
    // The flash gives every tinted colour back exactly.
    std::vector<Color> during;
    for (MeshRenderer* r : hero.gameObject()->GetComponentsInChildren<MeshRenderer>()) during.push_back(r->sharedMaterial() ? r->sharedMaterial()->color : Color{});
    Seconds(0.5f);
    EXPECT_FALSE(flash->IsFlashing());
    bool anyTinted = false;
    std::size_t i = 0;
    for (MeshRenderer* r : hero.gameObject()->GetComponentsInChildren<MeshRenderer>()) {
        if (i < during.size() && r->sharedMaterial() && !(during[i] == r->sharedMaterial()->color)) anyTinted = true;
        ++i;
    }
    EXPECT_TRUE(anyTinted) << "the hero was drawn hot during the flash";
}

TEST_F(FeelShippedTest, ABossHitIsFeltAndTheBossGoingDownSlowsTheWorld) {
    ASSERT_TRUE(loaded);
    StartOn(4);
    Seconds(3.5f);  // the boss introduction
    PlayUntilTheHud();
    EnemyView* boss = nullptr;
    for (EnemyView* e : People())
        if (e->health > 1) boss = e;
    ASSERT_NE(boss, nullptr);
    RecordingHaptics haptics;
    for (int hit = 1; hit < boss->health; ++hit) {
        SCOPED_TRACE(hit);
        haptics.played.clear();
        boss->Die(true);
        ASSERT_FALSE(boss->isDead);
        EXPECT_EQ(Time::timeScale(), TimeScale::kHitStopScale);
        EXPECT_TRUE(Camera().IsShaking());
        ASSERT_FALSE(haptics.played.empty());
        EXPECT_EQ(haptics.played.back(), HapticPattern::MediumImpact) << "the last buzz is the one felt";
        Seconds(0.8f);  // past the stop and the boss's guard against the same pass
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
    haptics.played.clear();
    boss->Die(true);
    ASSERT_TRUE(boss->isDead);
    EXPECT_TRUE(Camera().IsShaking());
    ASSERT_FALSE(haptics.played.empty());
    EXPECT_EQ(haptics.played.back(), HapticPattern::HeavyImpact);
    Frames(4);
    EXPECT_EQ(Time::timeScale(), HitFeedback::kFinalSlowScale);
    Seconds(HitFeedback::kFinalSlowSeconds);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(FeelShippedTest, ABlastsDebrisFliesLandsAndIsTidiedAwayWithoutTouchingTheGamesDraws) {
    ASSERT_TRUE(loaded);
    StartOn(1);
    PlayUntilTheHud();
    const Vector3 at = Hero().transform()->position() + Vector3{0, 0, 6};
    GameObject* barrel = session.world().NewObject("Barrel");
    barrel->transform()->SetPosition(at);
    barrel->AddComponent<ExplodeEvent>()->Explode();

    ExplosionDebris* debris = nullptr;
    for (ExplosionDebris* d : Controller::self()->playerController->explosivePool->gameObject()
                                  ->GetComponentsInChildren<ExplosionDebris>())
        if (d->gameObject()->activeInHierarchy()) debris = d;
    ASSERT_NE(debris, nullptr);
    ASSERT_GE(debris->pieces.size(), 4u);
    Frames(12);
    float highest = 0;
    for (const Ref<Rigidbody>& p : debris->pieces) {
        EXPECT_EQ(p->transform()->parent(), nullptr) << "flies free of the hero that carries the pool";
        highest = std::max(highest, p->transform()->position().y);
    }
    EXPECT_GT(highest, at.y + 1.0f) << "thrown up";
    Seconds(1.5f);
    int landed = 0;
    for (const Ref<Rigidbody>& p : debris->pieces) {
        EXPECT_TRUE(p->gameObject()->activeInHierarchy());
        // A chunk over the floor lies on it; one thrown past the edge falls on.
        const Vector3 where = p->transform()->position();
        RaycastHit hit;
        if (!Physics::Raycast(where + Vector3{0, 3, 0}, Vector3::down(), hit, 3.5f, 1 << 9)) continue;
        ++landed;
        EXPECT_LT(where.y, 0.6f) << "landed";
        EXPECT_GT(where.y, -0.05f) << "on the ground, not through it";
    }
    EXPECT_GE(landed, static_cast<int>(debris->pieces.size()) / 2);
    Seconds(1.5f);
    for (const Ref<Rigidbody>& p : debris->pieces) {
        EXPECT_FALSE(p->gameObject()->activeSelf()) << "tidied away";
        EXPECT_EQ(p->transform()->parent(), debris->transform()) << "back with its effect for the next blast";
    }
}

TEST_F(FeelShippedTest, TheRunningHeroPuffsDustAtEachStepAndHazardsGlow) {
    ASSERT_TRUE(loaded);
    StartOn(7);  // burning ground
    PlayUntilTheHud();
    FootDust* dust = Hero().gameObject()->GetComponentInChildren<FootDust>();
    ASSERT_NE(dust, nullptr);
    ASSERT_TRUE(dust->ps);
    Seconds(0.5f);
    EXPECT_EQ(dust->steps(), 0) << "standing raises no dust";
    Hero().StartRunning();
    Seconds(1);
    EXPECT_GE(dust->steps(), 3);
    EXPECT_LE(dust->steps(), 5);
    EXPECT_GT(dust->ps->particleCount(), 0);
    Hero().StopRunning();
    const int steps = dust->steps();
    Seconds(0.5f);
    EXPECT_EQ(dust->steps(), steps);

    // Every burning patch and rail draws with a glowing material that changes over time.
    GameObject* level = Controller::self()->levelController->currentLevel();
    int lava = 0;
    for (MeshRenderer* r : level->GetComponentsInChildren<MeshRenderer>()) {
        if (r->gameObject()->layer() != PlayerView::kDeadlyLayer) continue;
        ASSERT_NE(r->sharedMaterial(), nullptr) << r->gameObject()->name();
        const std::string& name = r->sharedMaterial()->name;
        EXPECT_TRUE(name == "Lava" || name == "DeadlyGround") << name;
        lava += name == "Lava";
    }
    EXPECT_GT(lava, 0);
    std::shared_ptr<Material> m = Material::Shared("Lava");
    EXPECT_EQ(m->shader(), Shader::Find("Unlit")) << "bright whatever the light";
    const Color before = m->color;
    const Vector2 drift = m->mainTextureOffset;
    Seconds(0.5f);
    EXPECT_FALSE(m->color == before);
    EXPECT_FALSE(m->mainTextureOffset == drift);
    EXPECT_GE(m->mainTextureOffset.y, 0.0f);
    EXPECT_LT(m->mainTextureOffset.y, 1.0f);
}

TEST_F(FeelShippedTest, AHazardGlowPulsesBetweenItsTwoColours) {
    ASSERT_TRUE(loaded);
    StartOn(1);
    HazardGlow& glow = *session.world().NewObject("Glow")->AddComponent<HazardGlow>();
    glow.colorA = {1, 0, 0, 1};
    glow.colorB = {0, 0, 1, 1};
    glow.period = 2;
    EXPECT_EQ(glow.ColorAt(0), glow.colorA);
    const Color back = glow.ColorAt(2), half = glow.ColorAt(1);
    EXPECT_NEAR(back.r, 1, 1e-5f);
    EXPECT_NEAR(back.b, 0, 1e-5f);
    EXPECT_NEAR(half.r, 0, 1e-5f);
    EXPECT_NEAR(half.b, 1, 1e-5f);
    glow.period = 0;  // no pulse rather than a division by zero
    EXPECT_EQ(glow.ColorAt(0.7f), glow.colorA);
}

}  // namespace
}  // namespace drelk

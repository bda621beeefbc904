// The shipped hero in the shipped scene: its speed at the joystick's full travel, a low wall
// across its way, a bullet that meets a sword in hand or a flying blade, and a finger held
// through the boss introduction.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/core/world.h"
#include "game/enemies/EnemyLinks.h"
#include "game/enemies/ProjectileView.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/UI.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/PlayerCharacterView.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/player/SwordColliderView.h"
#include "game/player/SwordView.h"
#include "platform/engine.h"

namespace drelk::test {
namespace {

constexpr float kFrame = 1.0f / 60;

class ShippedPlayerTest : public ::testing::Test {
protected:
    ShippedPlayerTest() { LogRing::SetEchoToStderr(false); }
    ~ShippedPlayerTest() override { LogRing::SetEchoToStderr(true); }

    // The shipped scene on level `n`, as --level would start it.
    bool Start(int n) {
        session.reset();
        session = std::make_unique<Session>();
        ResetGameProcess(9);
        session->world().settings().SetInt("LEVEL_KEY", n);
        session->world().settings().SetInt("NEXT_BOSS_KEY", (n - 1) / 4 + 1);
        std::vector<std::string> errors;
        if (!session->LoadContent(DRELK_SOURCE_DIR "/content", errors)) {
            for (const std::string& e : errors) ADD_FAILURE() << e;
            return false;
        }
        session->StartScene();
        Seconds(0.1f);
        return true;
    }
    void Seconds(float s) {
        for (int i = 0; i < static_cast<int>(std::lround(s / kFrame)); ++i) session->Frame(kFrame);
    }
    InputState& In() { return session->input(); }
    void Press(Vector2 at) {
        In().pointer = at;
        In().pointerDown = In().pointerHeld = true;
    }
    void Release() {
        In().pointerHeld = false;
        In().pointerUp = true;
    }
    static PlayerController& Player() { return *Controller::self()->playerController; }
    static Vector3 HeroAt() { return Player().playerTransform->position(); }

    std::unique_ptr<Session> session;
};

TEST_F(ShippedPlayerTest, AtTheJoysticksFullTravelTheHeroRunsAtItsOwnSpeedAndNoFaster) {
    ASSERT_TRUE(Start(2));
    // The finger lands on the menu (the game starts) and pushes straight up, far past the
    // knob's travel: the hero's own heading, so it only runs.
    Press({540, 700});
    Seconds(0.1f);
    for (int y = 800; y <= 1600; y += 200) {
        In().pointer = {540, static_cast<float>(y)};
        Seconds(0.05f);
    }
    ASSERT_TRUE(GlobalData::isToMove);
    ASSERT_TRUE(Player().playerView->IsRunning);
    const Vector3 from = HeroAt();
    Seconds(0.5f);
    const Vector3 d = HeroAt() - from;
    const float speed = std::sqrt(d.x * d.x + d.z * d.z) / 0.5f;
    const float normal = Player().playerView->normalSpeed;
    EXPECT_LE(speed, normal * 1.05f);
    EXPECT_GE(speed, normal * 0.9f) << "full travel is full speed";
    Release();
}

// Level 6's first low wall stands across the middle of the road: a hero who holds the finger
// straight up the screen runs into it and stays there, short of its face, instead of pushing
// through it.
TEST_F(ShippedPlayerTest, ALowWallAcrossTheWayStopsAHeroRunningStraightAtIt) {
    ASSERT_TRUE(Start(6));
    const GameObject* level = Controller::self()->levelController->currentLevel();
    ASSERT_NE(level, nullptr);
    float face = 1e9f;
    for (const BoxCollider* box : level->GetComponentsInChildren<BoxCollider>()) {
        const GameObject* g = box->gameObject();
        if (box->isTrigger || g->layer() != 0 || g->name().rfind("Wall", 0) != 0) continue;
        const Vector3 at = g->transform()->position();
        if (std::fabs(at.x) < box->size.x / 2 && at.z > 0) face = std::min(face, at.z - box->size.z / 2);
    }
    ASSERT_LT(face, 40.0f) << "level 6 has a wall across the middle of its road";

    Press({540, 700});
    Seconds(0.1f);
    for (int y = 800; y <= 1600; y += 200) {
        In().pointer = {540, static_cast<float>(y)};
        Seconds(0.05f);
    }
    ASSERT_TRUE(Player().playerView->IsRunning);
    Seconds(face / Player().playerView->normalSpeed + 0.5f);
    const float stopped = HeroAt().z;
    Seconds(0.5f);
    ASSERT_TRUE(Player().playerView->IsRunning) << "still pushing";
    EXPECT_LT(HeroAt().z, face - 0.3f) << "short of the wall's face at " << face;
    EXPECT_NEAR(HeroAt().z, stopped, 0.05f) << "and stays there";
    Release();
}

// A bullet from the shipped projectile pool put on the hero's sword: one in hand leaves it
// alone (it flies on, dangerous, and no cutting sound starts); a flying blade cuts it out of
// play.
TEST_F(ShippedPlayerTest, OnlyAFlyingBladeCutsABullet) {
    struct Case {
        const char* label;
        bool thrown;
    } cases[] = {{"sword in hand", false}, {"blade in flight", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(Start(2));
        Controller::self()->gameController->DoPlay();
        Seconds(1.0f);  // the HUD is up; the hero stands
        SwordColliderView* edge = FindObjectOfType<SwordColliderView>();
        ASSERT_NE(edge, nullptr);
        ASSERT_TRUE(edge->swordView);
        SwordView& sword = *edge->swordView;
        if (c.thrown) {
            sword.Throw();
            Seconds(0.2f);
            ASSERT_TRUE(sword.isOut());
        }
        ASSERT_EQ(sword.isOut(), c.thrown);

        ObjectPool* pool = EnemyLinks::ProjectilePool();
        ASSERT_NE(pool, nullptr);
        GameObject* bullet = pool->Pool(0);
        ASSERT_NE(bullet, nullptr);
        ProjectileView* shot = bullet->GetComponent<ProjectileView>();
        ASSERT_NE(shot, nullptr);
        bullet->transform()->SetPosition(edge->transform()->position());
        bullet->SetActive(true);
        bool slicing = false;
        for (int i = 0; i < 3; ++i) {
            session->Frame(kFrame);
            slicing = slicing || edge->isSlicing;
        }

        EXPECT_TRUE(shot->Dead) << "cut, or spent on the hero";
        EXPECT_EQ(slicing, c.thrown) << "the cutting sound";
        bool pooled = false;
        for (const Ref<GameObject>& g : pool->list) pooled = pooled || g.get() == bullet;
        EXPECT_EQ(pooled, !c.thrown) << "a cut bullet leaves the pool for good";
        const PlayerView& hero = *Controller::self()->playerController->playerView;
        if (!c.thrown) {
            // Not cut: it reaches the hero at the hand and costs its health, then waits in the
            // pool for the next shot.
            EXPECT_GT(shot->damage, 0);
            EXPECT_EQ(hero.life, 100 - shot->damage);
            EXPECT_FALSE(bullet->activeSelf());
        } else {
            EXPECT_EQ(hero.life, 100) << "a cut bullet never reaches the hero";
        }
    }
}

// Level 4 opens on its boss for three seconds. A finger that comes down on the menu then and
// stays still starts the game when the introduction ends, and the hero runs with it.
TEST_F(ShippedPlayerTest, AFingerHeldThroughTheBossIntroductionStartsTheGameAndRuns) {
    ASSERT_TRUE(Start(4));
    ASSERT_TRUE(Player().isBossFocusing);
    Press({540, 700});
    Seconds(0.1f);
    In().pointer = {560, 760};  // a drag during the introduction starts nothing either
    Seconds(1.0f);
    EXPECT_FALSE(GlobalData::isToMove);
    EXPECT_FALSE(Player().playerView->IsRunning);

    Seconds(2.0f);  // the introduction has ended
    ASSERT_FALSE(Player().isBossFocusing);
    EXPECT_TRUE(GlobalData::isToMove);
    EXPECT_TRUE(Player().playerView->IsRunning);
    Seconds(1.0f);
    EXPECT_TRUE(GlobalData::isInGamePlay);
    Release();
    Seconds(0.1f);
    EXPECT_FALSE(Player().playerView->IsRunning);
}

}  // namespace
}  // namespace drelk::test

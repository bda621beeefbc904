// What the player's trigger touches: the finish spot wins only while a game runs, the deadly
// layers lose the level once, sliceable objects are pushed away and camera zones retarget the
// rig.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/player/CameraController.h"
#include "game/player/CameraRotationEvent.h"
#include "game/world/FinishSpotView.h"
#include "player_fixture.h"

namespace drelk::test {
namespace {

// Fixture for contacts with the player's trigger. The tests place an object at the player,
// activate it and step two frames, so each reaction arrives through the physics step and not
// through a direct call.
class TriggerTest : public PlayerTest {
protected:
    TriggerTest() {
        analytics.social.initialized = true;  // so the game-over report is heard
        body->SetKinematic(false);
    }
    // Counts by name over the whole analytics log, so a table test has to clear the log after each
    // row or the next row would inherit its reports.
    int GameOvers() const {
        const auto names = analytics.Names();
        return static_cast<int>(std::count(names.begin(), names.end(), "social:game_over_scene"));
    }
};

TEST_F(TriggerTest, TheFinishSpotWinsOnlyWhileAGameRuns) {
    struct Case {
        const char* label;
        bool inPlay, gameOver;
        bool wins;
    } cases[] = {
        {"during play", true, false, true},
        {"after the game ended (a fall)", false, true, false},
        {"in the menu", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GlobalData::isInGamePlay = c.inPlay;
        GlobalData::isGameOver = c.gameOver;
        GlobalData::isToMove = c.inPlay;
        GameObject* spot = TouchingThing("Finish", PlayerView::kFinishLayer);
        GameObject* confetti = world.NewObject("Confetti", spot->transform());
        // The confetti starts inactive, so finding it active after the frames shows that the win
        // switched it on.
        confetti->SetActive(false);
        spot->AddComponent<FinishSpotView>()->particleSystem = confetti->AddComponent<ParticleSystem>();
        world.Activate(*spot);
        Frames(2);

        EXPECT_EQ(Won(), c.wins);
        EXPECT_EQ(body->kinematic(), c.wins);  // the winner stops
        EXPECT_EQ(anim->GetInteger("Victory") != 0, c.wins);
        EXPECT_EQ(confetti->activeSelf(), c.wins);
        EXPECT_EQ(GameOvers(), c.wins ? 1 : 0);

        // The spot has to go at once, or it would still touch the player in the next row. The
        // success flag, the Victory value and the kinematic body are also put back, because the
        // losing rows expect all of them unset.
        DestroyImmediate(spot);
        GlobalData::ResetAll();
        level->isSuccess = false;
        anim->SetInteger("Victory", 0);
        body->SetKinematic(false);
        analytics.calls.clear();
    }
}

TEST_F(TriggerTest, DeadlyLayersLoseTheLevelOnce) {
    struct Case {
        const char* label;
        int layer;
        bool alreadyOver;
        bool loses;
    } cases[] = {
        {"layer 16", 16, false, true},
        {"layer 17", 17, false, true},
        {"layer 16 after the game ended", 16, true, false},
        {"an ordinary layer", 14, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The two flags are set as opposites, so the third row describes a finished game: touching
        // layer 16 there must neither set Dead nor send a second report.
        GlobalData::isInGamePlay = !c.alreadyOver;
        GlobalData::isGameOver = c.alreadyOver;
        GameObject* ground = TouchingThing("Lava", c.layer);
        world.Activate(*ground);
        Frames(2);

        EXPECT_EQ(anim->GetBool("Dead"), c.loses);
        EXPECT_EQ(GameOvers(), c.loses ? 1 : 0);
        if (c.loses) { EXPECT_TRUE(Lost()); }

        DestroyImmediate(ground);
        GlobalData::ResetAll();
        anim->SetBool("Dead", false);
        analytics.calls.clear();
    }
}

TEST_F(TriggerTest, SliceableObjectsArePushedAwayAndRotationZonesRetargetTheCamera) {
    GameObject* rig = world.NewObject("Rig");
    auto* cam = rig->AddComponent<CameraController>();
    world.Activate(*rig);
    hub->cameraController = cam;

    GameObject* crate = world.NewObject("Crate");
    crate->SetLayer(PlayerView::kSliceableLayer);
    crate->transform()->SetPosition(view->transform()->position() + Vector3{0, 0, 1});
    auto* crateBody = crate->AddComponent<Rigidbody>();
    // Without gravity the measured velocity comes from the push alone; a fall over the two frames
    // would add vertical speed to the magnitude checked below.
    crateBody->useGravity = false;
    crate->AddComponent<BoxCollider>()->isTrigger = true;

    GameObject* zone = TouchingThing("Zone", CameraRotationEvent::kLayer);
    GameObject* aim = world.NewObject("Aim");
    aim->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
    // The zone takes its target from the separate Aim transform, so the rig should end with that
    // object's quarter turn about y and not with the zone's own rotation.
    zone->AddComponent<CameraRotationEvent>()->rotation = aim->transform();
    world.Activate(*aim);
    world.Activate(*crate);
    world.Activate(*zone);
    Frames(2);

    const Vector3 v = crateBody->velocity();
    EXPECT_NEAR(v.magnitude(), 5, 0.05f);  // an impulse of 5 on a 1 kg body
    // Together with the size check this allows a slightly tilted push: at a speed of 5 with z at
    // -4.5, about 2.2 may still point sideways.
    EXPECT_LT(v.z, -4.5f);                 // toward the player, who stands behind it
    EXPECT_TRUE(Quaternion::Near(cam->rotaion, Quaternion::Euler(0, 90, 0), 0.01f));
}

}  // namespace
}  // namespace drelk::test

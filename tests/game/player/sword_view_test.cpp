// The sword's flight: a level outbound leg to a point ahead of the player, a return that homes
// on the moving hand, the rest pose after landing, throws ignored while the swords are out, and
// the tornado throw that ten counted kills or cuts arm.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "sword_fixture.h"

namespace drelk::test {
namespace {

class SwordTest : public HeroTest {};

TEST_F(SwordTest, AThrowFliesLevelToItsDistanceAndHomesOnTheMovingHand) {
    struct Case {
        const char* label;
        Vector3 facing;  // the player's Euler angles
        float runSpeed;  // metres per second along the player's forward
        Vector3 reach;   // where the outbound leg ends, from the blade's start
    } cases[] = {
        {"standing, facing +x", {0, 90, 0}, 0, {10, 0, 0}},
        {"running ahead", {0, 0, 0}, 3, {0, 0, 10}},
        {"standing on a slope", {-20, 0, 0}, 0, {0, 0, 10 * std::cos(20 * Mathf::Deg2Rad)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        player->transform()->SetPositionAndRotation({0, 0, 0}, Quaternion::Euler(c.facing));
        Frames(1);
        Transform* blade = left->holder.get();
        const Vector3 start = blade->position();
        const Vector3 restLocal = blade->localPosition();
        const Quaternion restRotation = blade->localRotation();

        pc->ThrowSword();
        ASSERT_TRUE(pc->IsSwordThrowing);
        EXPECT_TRUE(Shown(left->normalThrownSlicer));
        EXPECT_FALSE(Shown(left->boostThrownSlicer));
        EXPECT_TRUE(left->yRotation->enabled());

        // Outbound: 5 s, at the blade's own height all the way.
        float highest = start.y, lowest = start.y;
        Vector3 farthest = start;
        int frames = 0;
        while (left->isThrowing && frames < 6 * 60) {
            player->transform()->Translate(player->transform()->forward() * (c.runSpeed * kFrame));
            Frames(1);
            ++frames;
            if (!left->isThrowing) break;  // this frame already began the way back
            farthest = blade->position();
            highest = std::max(highest, farthest.y);
            lowest = std::min(lowest, farthest.y);
        }
        EXPECT_NEAR(frames, 5 * 60, 2);
        EXPECT_NEAR(highest - lowest, 0, 1e-4f);
        EXPECT_TRUE(Vector3::Near(farthest, start + c.reach, 1e-3f))
            << farthest.x << " " << farthest.y << " " << farthest.z;

        // Return: another 5 s, ending exactly at the hand wherever it has got to.
        frames = 0;
        Vector3 lastFlight{}, handThen{};
        while (left->isOut() && frames < 6 * 60) {
            lastFlight = blade->position();
            handThen = left->transform()->position();
            player->transform()->Translate(player->transform()->forward() * (c.runSpeed * kFrame));
            Frames(1);
            ++frames;
        }
        EXPECT_NEAR(frames, 5 * 60, 3);
        EXPECT_TRUE(Vector3::Near(lastFlight, handThen, 1e-3f)) << "the last flying frame is at the hand";

        // At rest in the hand again, ready for the next throw.
        EXPECT_FALSE(pc->IsSwordThrowing);
        EXPECT_EQ(blade->parent(), left->transform());
        EXPECT_TRUE(Vector3::Near(blade->localPosition(), restLocal));
        EXPECT_LT(Quaternion::Angle(blade->localRotation(), restRotation), 0.01f);
        EXPECT_LT(Quaternion::Angle(left->swords->localRotation(), Quaternion::identity()), 0.01f);
        EXPECT_FALSE(left->yRotation->enabled());
        EXPECT_FALSE(Shown(left->normalThrownSlicer));
        EXPECT_FALSE(right->isOut());
    }
}

TEST_F(SwordTest, AThrowWhileTheSwordsAreOutIsIgnored) {
    pc->ThrowSword();
    Frames(2 * 60);
    const Vector3 target = left->endPosition;
    const float progress = left->dt;
    player->transform()->SetRotation(Quaternion::Euler(0, 180, 0));  // would aim elsewhere

    pc->ThrowSword();
    Frames(1);

    EXPECT_TRUE(left->isThrowing);
    EXPECT_TRUE(Vector3::Near(left->endPosition, target));
    EXPECT_GT(left->dt, progress);

    FramesUntilBack(9 * 60);
    ASSERT_FALSE(pc->IsSwordThrowing);
    pc->ThrowSword();  // back in hand: this one goes, the new way
    EXPECT_TRUE(left->isThrowing);
    EXPECT_LT(left->endPosition.z, left->holder->position().z - 9);
}

TEST_F(SwordTest, TenCountedKillsArmATornadoThrowOfTwentyUnits) {
    for (int i = 0; i < 9; ++i) pc->IncreaseSwordProgress();
    EXPECT_FALSE(pc->readyToTornadoMode);
    EXPECT_FALSE(Shown(left->powerEffect));
    pc->IncreaseSwordProgress();
    ASSERT_TRUE(pc->readyToTornadoMode);
    EXPECT_TRUE(Shown(left->powerEffect));
    EXPECT_TRUE(Shown(right->powerEffect));

    const Vector3 start = right->holder->position();
    pc->ThrowSword();
    Frames(1);
    EXPECT_TRUE(pc->isInSwordTornadoMode);
    EXPECT_EQ(rigAnim->currentStateName(), "ZoomOut");
    EXPECT_TRUE(Shown(right->boostThrownSlicer));
    EXPECT_FALSE(Shown(right->normalThrownSlicer));
    EXPECT_FALSE(Shown(right->powerEffect));
    EXPECT_TRUE(right->tornadoEffect->isPlaying());
    EXPECT_FALSE(right->normalEffect->isPlaying());
    EXPECT_TRUE(Vector3::Near(right->endPosition, start + Vector3{0, 0, 20}, 1e-3f));

    // Kills during the tornado throw do not count toward the next gauge.
    for (int i = 0; i < 3; ++i) pc->IncreaseSwordProgress();
    EXPECT_EQ(pc->currentEnemyKilledBySwordCount, 0);

    Vector3 farthest = start;
    for (int f = 0; f < 6 * 60 && right->isThrowing; ++f) {
        farthest = right->holder->position();
        Frames(1);
    }
    EXPECT_TRUE(Vector3::Near(farthest, start + Vector3{0, 0, 20}, 1e-3f));
    FramesUntilBack(6 * 60);
    ASSERT_FALSE(pc->IsSwordThrowing);
    EXPECT_FALSE(pc->isInSwordTornadoMode);
    EXPECT_EQ(pc->swordProgressFill, 0);  // the gauge drains
    EXPECT_EQ(pc->throwDistance, pc->normalThrowDistance);
    EXPECT_EQ(pc->throwDuration, pc->normalThrowDuration);

    pc->ThrowSword();  // a normal throw again
    EXPECT_FALSE(pc->isInSwordTornadoMode);
    EXPECT_TRUE(Shown(right->normalThrownSlicer));
    EXPECT_TRUE(Vector3::Near(right->endPosition, right->holder->position() + Vector3{0, 0, 10}, 1e-3f));
}

}  // namespace
}  // namespace drelk::test

namespace drelk::test {
namespace {

TEST_F(SwordTest, SwordsReplacedInFlightTakeTheirBladesAlong) {
    pc->ThrowSword();
    Frames(30);
    const Ref<GameObject> flying = left->holder->gameObject();
    ASSERT_EQ(flying->transform()->parent(), nullptr);  // detached while out

    pv->characterView->Spawn(swordTemplate);  // a new character model, say: fresh swords
    Frames(1);

    EXPECT_FALSE(flying) << "no blade left behind in the level";
    EXPECT_FALSE(pc->IsSwordThrowing) << "the cut-short throw must not block the next one";
    pc->ThrowSword();
    Frames(30);  // the world is torn down with these out
    EXPECT_TRUE(pv->characterView->currentLeftSwordView->isThrowing);
}

}  // namespace
}  // namespace drelk::test

// Running: the finger down runs the hero forward at the joystick's strength (capped at 1), a
// release on the ground stops it at once while in the air it flies on at full air speed, and
// the turn toward the joystick's direction is bounded by rotation speed × strength per second.
// Walls stop the run: straight at one the hero stops at its face, at a slant it slips along it.
#include <gtest/gtest.h>

#include "game/world/KinematicVelocity.h"
#include "player_fixture.h"

namespace drelk::test {
namespace {

class MovementTest : public PlayerTest {
protected:
    MovementTest() {
        // Steered by hand here: the joystick's own touch handling is covered elsewhere.
        joystick->gameObject()->SetActive(false);
        GlobalData::isToMove = true;
        body->SetKinematic(false);
    }
    void PlaceAt(Vector3 p) {
        body->transform()->SetPosition(p);
        Frames(1);  // the ground check sees the new place
    }
    float Z() const { return body->transform()->position().z; }
};

TEST_F(MovementTest, ReleasingStopsOnTheGroundAndKeepsFlyingInTheAir) {
    struct Case {
        const char* label;
        float height;
        bool grounded;
        float speedAfterRelease;  // units per second
    } cases[] = {
        {"on the ground", 0.5f, true, 0},
        {"in the air", 60, false, 6},  // airSpeed, whatever the joystick says
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PlaceAt({0, c.height, 0});
        ASSERT_EQ(view->isInGround, c.grounded);
        joystick->distance = 0.5f;
        joystick->InputDirection = {0, 0, 1};

        Press({10, 10});
        ASSERT_TRUE(movement->isDown);
        const float pressedAt = Z();
        Frames(10);
        EXPECT_GT(Z(), pressedAt + 0.1f);  // running

        Release();
        EXPECT_FALSE(view->IsRunning);
        const float releasedAt = Z();
        Frames(10);
        EXPECT_NEAR(Z() - releasedAt, c.speedAfterRelease * 10 * kStep, 2 * kStep * c.speedAfterRelease + 1e-3f);
    }
}

TEST_F(MovementTest, NothingMovesUntilPlayStarts) {
    GlobalData::isToMove = false;
    joystick->distance = 1;
    joystick->InputDirection = {0, 0, 1};
    Press({10, 10});
    Frames(10);
    EXPECT_FALSE(movement->isDown);
    EXPECT_FALSE(view->IsRunning);
    EXPECT_NEAR(Z(), 0, 1e-3f);
}

TEST_F(MovementTest, RunsAtMoveSpeedTimesStrengthAndNeverFasterThanMoveSpeed) {
    // moveSpeed 4 on the ground: ten steps of 0.02 s cover 0.8 at full strength.
    struct Case {
        float distance;
        float metresInTenSteps;
    } cases[] = {{0.5f, 0.4f}, {1, 0.8f}, {3.3f, 0.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        body->transform()->SetRotation(Quaternion::identity());
        PlaceAt({0, 0.5f, 0});
        joystick->distance = c.distance;
        joystick->InputDirection = {0, 0, 1};
        Press({10, 10});
        Frames(1);  // the press is seen after the press frame's physics step
        const float from = Z();
        Frames(10);
        EXPECT_NEAR(Z() - from, c.metresInTenSteps, 0.05f);
        Release();
    }
}

TEST_F(MovementTest, TurnsTowardTheJoystickByRotationSpeedTimesStrength) {
    // rotationSpeed 5 rad/s: five steps of 0.02 s turn 0.5 rad at full strength, 0.25 at half.
    struct Case {
        float distance;
        float degreesAfterFiveSteps;
    } cases[] = {{1, 28.648f}, {0.5f, 14.324f}, {3.3f, 28.648f} /* a push past full counts as full */};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        body->transform()->SetRotation(Quaternion::identity());
        PlaceAt({0, 0.5f, 0});
        joystick->distance = c.distance;
        joystick->InputDirection = {1, 0, 0};  // screen right: world +x
        Press({10, 10});
        Frames(5);  // the press is seen after the press frame's physics step
        const Vector3 f = body->transform()->forward();
        EXPECT_NEAR(Vector3::SignedAngle({0, 0, 1}, f, {0, 1, 0}), c.degreesAfterFiveSteps, 0.5f);
        EXPECT_NEAR(f.y, 0, 1e-4f);
        Release();
    }
}

// A wall 0.5 m thick whose near face is at z = 2.75, across x from `x0` to `x1`. The hero runs
// at 4 m/s for 2 s from the origin, heading `yaw` degrees right of +z (the joystick held that way).
// Stopped, its middle is the body's radius (0.4) short of the face; the slant's rays meet the
// face further along, so it stops a little earlier.
TEST_F(MovementTest, WallsStopTheRunAndARunAtASlantSlipsAlongThem) {
    constexpr float kStopped = 2.75f - 0.4f;
    struct Case {
        const char* label;
        float x0, x1, yaw;
        bool trigger;
        int layer;
        bool sliding;     // a gate moved by code (it shoves the hero aside as it passes)
        float minZ, maxZ;  // where the run ends
        float minSlideX;   // how far across it got at least
    } const cases[] = {
        {"square on", -5, 5, 0, false, 0, false, kStopped - 0.1f, kStopped + 0.01f, 0},
        {"a wall's end in front of a shoulder", -5, -0.15f, 0, false, 0, false, kStopped - 0.1f, kStopped + 0.01f, 0},
        {"at a slant: slips along the face", -5, 20, 30, false, 0, false, kStopped - 0.2f, kStopped + 0.01f, 3.0f},
        {"a trigger is no wall", -5, 5, 0, true, 0, false, 7, 100, 0},
        {"nor a solid on a layer that is not a wall's", -5, 5, 0, false, 12, false, 7, 100, 0},
        // Not cut short: the body itself meets the gate, whose push moves the hero.
        {"nor a sliding gate", -5, 5, 0, false, 0, true, kStopped + 0.1f, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameObject* wall = world.NewObject("Wall");
        wall->SetLayer(c.layer);
        wall->transform()->SetPosition({(c.x0 + c.x1) / 2, 0.6f, 3});
        auto* box = wall->AddComponent<BoxCollider>();
        box->size = {c.x1 - c.x0, 1.2f, 0.5f};
        box->isTrigger = c.trigger;
        if (c.sliding) wall->AddComponent<KinematicVelocity>();
        world.Activate(*wall);
        // The body itself must not be what holds it back: the contacts of these layers are off.
        Physics::IgnoreLayerCollision(0, 12, true);

        const Quaternion heading = Quaternion::Euler(0, c.yaw, 0);
        body->transform()->SetRotation(heading);
        PlaceAt({0, 0.5f, 0});
        joystick->distance = 1;
        joystick->InputDirection = heading * Vector3{0, 0, 1};
        Press({10, 10});
        Frames(100);
        const Vector3 at = body->transform()->position();
        EXPECT_GE(at.z, c.minZ);
        EXPECT_LE(at.z, c.maxZ);
        EXPECT_GE(at.x, c.minSlideX - 1e-3f);
        Release();
        Destroy(wall);
        Frames(1);
    }
}

}  // namespace
}  // namespace drelk::test

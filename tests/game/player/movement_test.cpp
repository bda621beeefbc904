// Running: the finger down runs the hero forward at the joystick's strength (capped at 1), a
// release on the ground stops it at once while in the air it flies on at full air speed, and
// the turn toward the joystick's direction is bounded by rotation speed × strength per second.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace drelk::test

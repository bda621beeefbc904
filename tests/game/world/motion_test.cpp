// The small motion components: spinners about their own or the world's axes, the slider's
// round trip and its first direction, and the movement-direction probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/core/world.h"
#include "game/world/KinematicVelocity.h"
#include "game/world/SimpleRotation.h"
#include "game/world/XMove.h"
#include "game/world/XRotation.h"
#include "game/world/YRotation.h"
#include "game/world/ZRotation.h"
#include "platform/engine.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;

class MotionTest : public ::testing::Test {
protected:
    MotionTest() { world.MakeCurrent(); }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }

    World world;
};

TEST_F(MotionTest, SpinnersTurnTwentyDegreesASecondAboutTheirAxis) {
    // A tilt that moves every own axis off the world's, so a wrong axis shows.
    const Quaternion tilt = Quaternion::Euler(30, 40, 0);
    const Vector3 ownX = tilt * Vector3::right(), ownY = tilt * Vector3::up(), ownZ = tilt * Vector3::forward();
    struct Case {
        const char* label;
        std::function<void(GameObject*)> add;
        Vector3 worldAxis;  // the axis it must turn about, in world space
    } cases[] = {
        {"XRotation: own x", [](GameObject* g) { g->AddComponent<XRotation>(); }, ownX},
        {"YRotation: own y", [](GameObject* g) { g->AddComponent<YRotation>(); }, ownY},
        {"SimpleRotation: own z", [](GameObject* g) { g->AddComponent<SimpleRotation>(); }, ownZ},
        {"ZRotation isSelf: own tilted z", [](GameObject* g) { g->AddComponent<ZRotation>()->isSelf = true; }, ownZ},
        {"ZRotation world: world z", [](GameObject* g) { g->AddComponent<ZRotation>(); }, Vector3::forward()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameObject* g = world.NewObject(c.label);
        g->transform()->SetRotation(tilt);
        c.add(g);
        world.Activate(*g);

        Frames(60);  // one second

        const Quaternion expected = Quaternion::AngleAxis(20, c.worldAxis) * tilt;
        EXPECT_LT(Quaternion::Angle(g->transform()->rotation(), expected), 0.2f);
        DestroyImmediate(g);
    }
}

TEST_F(MotionTest, SliderGoesEndToEndAndBackInEightSeconds) {
    GameObject* g = world.NewObject("Slider");
    g->transform()->SetLocalPosition({-2, 0, 0});
    XMove* move = g->AddComponent<XMove>();
    move->minX = -2;
    move->maxX = 2;
    move->moveDuration = 1;
    move->randomDirection = false;
    world.Activate(*g);

    float lowest = 0, highest = 0;
    int turnedBack = -1, turnedForward = -1;
    for (int frame = 1; frame <= 9 * 60; ++frame) {
        const int before = move->moveDirection;
        Frames(1);
        const float x = g->transform()->localPosition().x;
        lowest = std::min(lowest, x);
        highest = std::max(highest, x);
        if (before == 1 && move->moveDirection == -1 && turnedBack < 0) turnedBack = frame;
        if (before == -1 && move->moveDirection == 1 && turnedForward < 0) turnedForward = frame;
    }
    // One unit per second: 4 s up to 2, 4 s back down to -2, overshooting by at most a frame.
    EXPECT_NEAR(turnedBack, 4 * 60, 1);
    EXPECT_NEAR(turnedForward, 8 * 60, 2);
    EXPECT_NEAR(highest, 2, kFrame + 1e-3f);
    EXPECT_NEAR(lowest, -2, kFrame + 1e-3f);
    EXPECT_EQ(g->transform()->localPosition().y, 0);
}

TEST_F(MotionTest, RandomSlidersMostlyStartTowardPlusX) {
    Random::InitState(7);
    int plus = 0, minus = 0;
    constexpr int kSliders = 400;
    for (int i = 0; i < kSliders; ++i) {
        GameObject* g = world.NewObject("Slider");
        XMove* move = g->AddComponent<XMove>();
        move->moveDirection = 0;  // shows whether the draw ran at all
        world.Activate(*g);
        Frames(1);
        // The first frame already moved it, so read the direction the draw chose from the move.
        plus += g->transform()->localPosition().x > 0 ? 1 : 0;
        minus += g->transform()->localPosition().x < 0 ? 1 : 0;
        DestroyImmediate(g);
    }
    EXPECT_EQ(plus + minus, kSliders);
    EXPECT_NEAR(static_cast<float>(plus) / kSliders, 0.8f, 0.06f);
}

TEST_F(MotionTest, VelocityProbeGivesTheUnitDirectionOfTheLastFrame) {
    struct Case {
        const char* label;
        Vector3 step;  // moved between two frames
        Vector3 expected;
    } cases[] = {
        {"standing still", {0, 0, 0}, {0, 0, 0}},
        {"a diagonal step", {3, 0, 4}, {0.6f, 0, 0.8f}},
        {"a tiny drop", {0, -0.001f, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GameObject* g = world.NewObject("Mover");
        g->transform()->SetPosition({1, 2, 3});
        KinematicVelocity* probe = g->AddComponent<KinematicVelocity>();
        world.Activate(*g);
        Frames(2);
        g->transform()->SetPosition(g->transform()->position() + c.step);
        Frames(1);
        EXPECT_TRUE(Vector3::Near(probe->velocity, c.expected, 1e-4f));
        DestroyImmediate(g);
    }
}

}  // namespace
}  // namespace drelk

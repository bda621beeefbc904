// Math conventions every layer relies on (design section 4, "Math conventions"): left-handed,
// Y up, Z forward; Euler degrees applied Z, then X, then Y; clamped interpolation.
#include "platform/math.h"

#include <gtest/gtest.h>

#include <sstream>

namespace drelk {
namespace {

std::string Str(Vector3 v) {
    std::ostringstream s;
    s << "(" << v.x << ", " << v.y << ", " << v.z << ")";
    return s.str();
}

// Same rotation: the three axes land in the same place (sharper than comparing angles, whose
// float precision is poor near zero).
::testing::AssertionResult SameRotation(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f) {
    for (const Vector3 axis : {Vector3::right(), Vector3::up(), Vector3::forward()}) {
        if (!Vector3::Near(a * axis, b * axis, tolerance))
            return ::testing::AssertionFailure()
                   << Str(axis) << " goes to " << Str(a * axis) << " and to " << Str(b * axis);
    }
    return ::testing::AssertionSuccess();
}

TEST(MathConventions, AxesAreLeftHandedWithYUp) {
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90.0f, 1e-4f)
        << "about Y, forward turns toward right";
}

// Euler(x, y, z) rolls by z first, then pitches by x, then yaws by y; each row tells the orders apart.
TEST(MathConventions, EulerAnglesApplyZThenXThenYInDegrees) {
    struct Case {
        Vector3 euler, in, out;
    };
    const Case cases[] = {
        {{0, 90, 0}, Vector3::forward(), Vector3::right()},
        {{90, 0, 0}, Vector3::forward(), Vector3::down()},  // positive pitch looks down
        {{0, 0, 90}, Vector3::right(), Vector3::up()},
        {{0, -90, 0}, Vector3::forward(), Vector3::left()},
        {{90, 90, 0}, Vector3::up(), Vector3::right()},       // X before Y (Y first would give forward)
        {{90, 0, 90}, Vector3::right(), Vector3::forward()},  // Z before X (X first would give up)
        {{0, 90, 90}, Vector3::up(), Vector3::forward()},     // Z before Y (Y first would give left)
        {{0, 360 + 90, 0}, Vector3::forward(), Vector3::right()},
    };
    for (const Case& c : cases) {
        const Vector3 got = Quaternion::Euler(c.euler) * c.in;
        EXPECT_TRUE(Vector3::Near(got, c.out)) << "Euler" << Str(c.euler) << " * " << Str(c.in) << " = " << Str(got);
    }
    const Quaternion composed = Quaternion::AngleAxis(30, Vector3::up()) * Quaternion::AngleAxis(20, Vector3::right()) *
                                Quaternion::AngleAxis(10, Vector3::forward());
    EXPECT_TRUE(SameRotation(Quaternion::Euler(20, 30, 10), composed));
}

// eulerAngles gives angles in [0, 360) that rebuild the same rotation, including straight up and
// down and right next to them, where the decomposition is least well conditioned.
TEST(MathConventions, EulerAnglesRoundTrip) {
    struct Case {
        Vector3 euler, expected;  // expected: where the angles are unique
        bool unique;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, true},
        {{30, 40, 50}, {30, 40, 50}, true},
        {{-30, -40, -50}, {330, 320, 310}, true},
        {{45, 350, 10}, {45, 350, 10}, true},
        {{180, 0, 0}, {0, 180, 180}, true},
        {{0, 720 + 15, 0}, {0, 15, 0}, true},
        {{89.5f, 0, 45}, {89.5f, 0, 45}, true},
        {{89.75f, 20, 60}, {89.75f, 20, 60}, true},
        {{-89.9f, 10, 45}, {270.1f, 10, 45}, true},
        {{90, 30, 0}, {90, 30, 0}, true},
        {{90, 30, 20}, {}, false},  // straight down: only yaw minus roll is defined
        {{-90, 30, 20}, {}, false},
        {{1e-3f, 0, 0}, {1e-3f, 0, 0}, true},
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::Euler(c.euler);
        const Vector3 e = q.eulerAngles();
        SCOPED_TRACE("Euler" + Str(c.euler) + " -> " + Str(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(e[i], 0.0f);
            EXPECT_LT(e[i], 360.0f);
        }
        EXPECT_TRUE(SameRotation(Quaternion::Euler(e), q));
        if (c.unique) {
            EXPECT_TRUE(Vector3::Near(e, c.expected, 5e-3f));
        }
    }
}

TEST(MathConventions, LookRotationPointsForwardAndKeepsUpAsCloseAsItCan) {
    struct Case {
        Vector3 forward, up, expectedEuler;
    };
    const Case cases[] = {
        {Vector3::forward(), Vector3::up(), {0, 0, 0}}, {Vector3::right(), Vector3::up(), {0, 90, 0}},
        {Vector3::back(), Vector3::up(), {0, 180, 0}},  {{0, -1, 1}, Vector3::up(), {45, 0, 0}},
        {{0, 0, 5}, Vector3::right(), {0, 0, 270}},  // up leans right: a roll of -90
    };
    for (const Case& c : cases) {
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        SCOPED_TRACE("LookRotation" + Str(c.forward) + ", " + Str(c.up));
        EXPECT_TRUE(Vector3::Near(q * Vector3::forward(), c.forward.normalized()));
        EXPECT_TRUE(SameRotation(q, Quaternion::Euler(c.expectedEuler)));
    }
    EXPECT_TRUE(SameRotation(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity()));
    const Quaternion straightUp = Quaternion::LookRotation(Vector3::up());
    EXPECT_TRUE(Vector3::Near(straightUp * Vector3::forward(), Vector3::up()));
    EXPECT_NEAR(Vector3::Dot(straightUp * Vector3::up(), Vector3::up()), 0.0f, 1e-5f)
        << "a stable up, square to forward";
}

TEST(MathConventions, SlerpTakesTheShorterArcAndClampsItsFactor) {
    const Quaternion a = Quaternion::Euler(0, 10, 0);
    const Quaternion b = Quaternion::Euler(0, 350, 0);  // 20 degrees away through 0, 340 the long way
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.5f), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 0.5f), Quaternion::identity()));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 0.25f), Quaternion::Euler(0, 5, 0)));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, 2.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(a, b, -1.0f), a));
    EXPECT_TRUE(SameRotation(Quaternion::Lerp(a, b, 7.0f), b));
    EXPECT_TRUE(SameRotation(Quaternion::SlerpUnclamped(a, b, 2.0f), Quaternion::Euler(0, 330, 0)));
    // The same rotation with the opposite sign is no turn at all.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(Quaternion::Slerp(b, negB, 0.5f), b));
}

TEST(MathConventions, LerpClampsItsFactor) {
    EXPECT_EQ(Mathf::Lerp(2, 4, 0.5f), 3.0f);
    EXPECT_EQ(Mathf::Lerp(2, 4, -1), 2.0f);
    EXPECT_EQ(Mathf::Lerp(2, 4, 3), 4.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(2, 4, 2), 6.0f);
    EXPECT_EQ(Vector3::Lerp({0, 0, 0}, {2, 4, 6}, 1.5f), Vector3(2, 4, 6));
    EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, -0.5f), Vector2(0, 0));
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 9), Color::white());
    EXPECT_EQ(Mathf::InverseLerp(2, 4, 5), 1.0f);
    EXPECT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360.0f) << "the short way round";
}

// Turning step by step reaches the target exactly and no step turns further than allowed.
TEST(MathConventions, RotateTowardsNeverOvershoots) {
    struct Case {
        Quaternion from, to;
        float step;
    };
    const Case cases[] = {
        {Quaternion::identity(), Quaternion::Euler(0, 90, 0), 7},
        {Quaternion::Euler(0, 10, 0), Quaternion::Euler(0, 350, 0), 3},  // 20 degrees the short way
        {Quaternion::Euler(10, 20, 30), Quaternion::Euler(-40, 100, 5), 1},
        {Quaternion::identity(), Quaternion::Euler(0, 1, 0), 0.05f},  // steps well under a degree
    };
    for (const Case& c : cases) {
        const float total = Quaternion::Angle(c.from, c.to);
        Quaternion q = c.from;
        int steps = 0;
        while (!SameRotation(q, c.to, 1e-6f) && steps < 1000) {
            const Quaternion next = Quaternion::RotateTowards(q, c.to, c.step);
            EXPECT_LE(Quaternion::Angle(q, next), c.step * 1.01f + 1e-4f);
            EXPECT_LE(Quaternion::Angle(next, c.to), Quaternion::Angle(q, c.to) + 1e-4f);
            q = next;
            ++steps;
        }
        // Every step but the last turns the full amount: no step may jump ahead.
        EXPECT_GE(steps, static_cast<int>(std::floor(total / c.step))) << "from " << total << " degrees by " << c.step;
        EXPECT_LE(steps, static_cast<int>(std::ceil(total / c.step)) + 1)
            << "from " << total << " degrees by " << c.step;
    }
    const Quaternion to = Quaternion::Euler(0, 45, 0);
    EXPECT_TRUE(SameRotation(Quaternion::RotateTowards(Quaternion::identity(), to, 500), to));
}

TEST(MathConventions, AngleBetweenRotationsIsExactForSmallAngles) {
    const float angles[] = {0.0f, 0.05f, 0.1f, 0.5f, 10, 90, 179};
    for (const float a : angles) {
        const Quaternion from = Quaternion::Euler(10, 20, 30);
        const Quaternion to = from * Quaternion::AngleAxis(a, Vector3(1, 2, 3));
        EXPECT_NEAR(Quaternion::Angle(from, to), a, 2e-3f + a * 1e-4f) << a << " degrees";
    }
    EXPECT_FALSE(Quaternion::Near(Quaternion::identity(), Quaternion::Euler(0, 0.1f, 0)))
        << "0.1 degrees is more than Near's default 0.01";
}

TEST(MathConventions, AngleHelpersWrapTheShortWay) {
    struct Case {
        float from, to, delta;
    };
    const Case cases[] = {{0, 90, 90}, {350, 10, 20}, {10, 350, -20}, {0, 180, 180}, {0, -180, 180}, {720, 0, 0}};
    for (const Case& c : cases) EXPECT_NEAR(Mathf::DeltaAngle(c.from, c.to), c.delta, 1e-4f) << c.from << "->" << c.to;
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(9, 10, 3), 10.0f);
    EXPECT_EQ(Vector3::MoveTowards({0, 0, 0}, {0, 0, 1}, 5), Vector3(0, 0, 1));
    EXPECT_NEAR(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f, 1e-4f);
}

TEST(MathConventions, MatricesAgreeWithTheRotationAndInvert) {
    const Quaternion r = Quaternion::Euler(20, 30, 40);
    const Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, r, {2, 3, 4});
    const Vector3 p{0.5f, -1, 2};
    EXPECT_TRUE(Vector3::Near(m.MultiplyPoint3x4(p), Vector3(1, 2, 3) + r * Vector3::Scale({2, 3, 4}, p), 1e-4f));
    EXPECT_TRUE(Vector3::Near(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, 1e-4f));
    EXPECT_TRUE(Vector3::Near((m * m.inverse()).MultiplyPoint(p), p, 1e-4f));
    EXPECT_TRUE(Vector3::Near(m.MultiplyVector(Vector3::forward()), r * Vector3(0, 0, 4), 1e-4f));
}

}  // namespace
}  // namespace drelk

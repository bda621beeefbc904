// Forces and torques in the four modes: held until the next step, applied once, scaled by the
// step and the mass (or the inertia) as each mode promises.
#include "engine/physics/physics_fixture.h"

namespace drelk::test {
namespace {

class ForceTest : public PhysicsTest {
protected:
    /// A weightless, undamped body (a 1 m box, or a 0.5 m sphere) turned 90° about Y.
    Rigidbody* Body(float mass, bool sphere = false) {
        GameObject* g = Object("Body", {0, 0, 0});
        g->transform()->SetRotation(Quaternion::Euler(0, 90, 0));
        if (sphere)
            g->AddComponent<SphereCollider>()->radius = 0.5f;
        else
            AddBox(g);
        Rigidbody* rb = AddBody(g, false, /*gravity=*/false, mass);
        rb->angularDrag = 0;
        rb->maxAngularVelocity = 100;
        Activate(g);
        return rb;
    }
};

struct LinearCase {
    const char* name;
    ForceMode mode;
    float mass;
    bool relative;
    Vector3 input;
    Vector3 expected;  // velocity after one step
};

TEST_F(ForceTest, LinearModesChangeVelocityAtTheNextStepOnce) {
    // A 90° turn about Y takes local forward (+Z) to world right (+X).
    const LinearCase cases[] = {
        {"force, 2 kg", ForceMode::Force, 2, false, {10, 0, 0}, {10 * kStep / 2, 0, 0}},
        {"force, 5 kg", ForceMode::Force, 5, false, {10, 0, 0}, {10 * kStep / 5, 0, 0}},
        {"impulse, 2 kg", ForceMode::Impulse, 2, false, {10, 0, 0}, {5, 0, 0}},
        {"impulse, 5 kg", ForceMode::Impulse, 5, false, {10, 0, 0}, {2, 0, 0}},
        {"acceleration, 2 kg", ForceMode::Acceleration, 2, false, {10, 0, 0}, {10 * kStep, 0, 0}},
        {"acceleration, 5 kg", ForceMode::Acceleration, 5, false, {10, 0, 0}, {10 * kStep, 0, 0}},
        {"velocity change, 2 kg", ForceMode::VelocityChange, 2, false, {0, 3, 0}, {0, 3, 0}},
        {"velocity change, 5 kg", ForceMode::VelocityChange, 5, false, {0, 3, 0}, {0, 3, 0}},
        {"relative impulse", ForceMode::Impulse, 2, true, {0, 0, 4}, {2, 0, 0}},
    };
    for (const LinearCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody* rb = Body(c.mass);
        Steps(1);
        if (c.relative)
            rb->AddRelativeForce(c.input, c.mode);
        else
            rb->AddForce(c.input, c.mode);
        EXPECT_EQ(rb->velocity(), Vector3::zero());  // held for the step
        Steps(1);
        EXPECT_TRUE(Vector3::Near(rb->velocity(), c.expected, 1e-4f))
            << rb->velocity().x << " " << rb->velocity().y << " " << rb->velocity().z;
        Steps(1);
        EXPECT_TRUE(Vector3::Near(rb->velocity(), c.expected, 1e-4f));  // not again
        DestroyImmediate(rb->gameObject());
    }
}

TEST_F(ForceTest, TorqueModesGoThroughTheInertiaOrNot) {
    // A solid sphere of 2 kg and radius 0.5 m: I = 2/5 m r² = 0.2 kg m².
    const float inertia = 0.2f;
    struct Case {
        const char* name;
        ForceMode mode;
        bool relative;
        Vector3 input, expected;
    };
    const Case cases[] = {
        {"torque", ForceMode::Force, false, {0, 1, 0}, {0, kStep / inertia, 0}},
        {"angular impulse", ForceMode::Impulse, false, {0, 1, 0}, {0, 1 / inertia, 0}},
        {"angular acceleration", ForceMode::Acceleration, false, {0, 3, 0}, {0, 3 * kStep, 0}},
        {"angular velocity change", ForceMode::VelocityChange, false, {0, 2, 0}, {0, 2, 0}},
        // Local right turns to world back (-Z) under the body's 90° yaw.
        {"relative velocity change", ForceMode::VelocityChange, true, {1, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rigidbody* rb = Body(2, /*sphere=*/true);
        Steps(1);
        if (c.relative)
            rb->AddRelativeTorque(c.input, c.mode);
        else
            rb->AddTorque(c.input, c.mode);
        Steps(1);
        EXPECT_TRUE(Vector3::Near(rb->angularVelocity(), c.expected, 1e-3f));
        DestroyImmediate(rb->gameObject());
    }
}

TEST_F(ForceTest, SpinIsCappedByMaxAngularVelocity) {
    for (float cap : {-1.0f, 12.0f}) {  // -1: the default, 7 rad/s
        GameObject* g = Object("Spinner", {});
        g->AddComponent<SphereCollider>();
        Rigidbody* rb = AddBody(g, false, /*gravity=*/false);
        rb->angularDrag = 0;
        if (cap > 0) rb->maxAngularVelocity = cap;
        Activate(g);
        rb->AddTorque({0, 0, 30}, ForceMode::VelocityChange);
        Steps(1);
        EXPECT_NEAR(rb->angularVelocity().magnitude(), cap > 0 ? cap : 7.0f, 1e-3f);
        DestroyImmediate(g);
    }
}

TEST_F(ForceTest, KinematicBodiesIgnoreForces) {
    Rigidbody* rb = Body(1);
    rb->SetKinematic(true);
    rb->AddForce({0, 100, 0}, ForceMode::VelocityChange);
    rb->SetVelocity({5, 0, 0});
    Steps(3);
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    EXPECT_EQ(rb->transform()->position(), Vector3::zero());
}

TEST_F(ForceTest, AFrozenBodyIsPushedButNeverTurnedByForces) {
    struct Case {
        bool freeze;
        bool turns;
    } cases[] = {{false, true}, {true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeze ? "frozen" : "free");
        Rigidbody* rb = Body(1);
        rb->freezeRotation = c.freeze;
        const Quaternion start = rb->transform()->rotation();
        rb->AddForceAtPosition({0, 0, 10}, rb->transform()->position() + Vector3{0.5f, 0, 0}, ForceMode::Impulse);
        rb->AddTorque({0, 5, 0}, ForceMode::VelocityChange);
        Steps(10);
        EXPECT_GT(rb->velocity().z, 9.0f);  // the push itself still moves it
        EXPECT_EQ(Quaternion::Angle(start, rb->transform()->rotation()) > 1.0f, c.turns);
        // A turn asked for explicitly still happens.
        rb->MoveRotation(Quaternion::Euler(0, 30, 0));
        Steps(1);
        EXPECT_TRUE(Quaternion::Near(rb->transform()->rotation(), Quaternion::Euler(0, 30, 0), c.freeze ? 0.01f : 90.0f));
        DestroyImmediate(rb->gameObject());
    }
}

}  // namespace
}  // namespace drelk::test

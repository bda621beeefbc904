// Character joints: a jointed limb follows the body it hangs from until the joint goes.
#include "engine/physics/physics_fixture.h"

namespace drelk::test {
namespace {

class JointTest : public PhysicsTest {};

TEST_F(JointTest, RemovedJointLetsTheLimbFlyFree) {
    struct Case {
        const char* name;
        void (*remove)(CharacterJoint& joint);
    };
    const Case cases[] = {
        {"destroyed", [](CharacterJoint& j) { Destroy(&j); }},
        {"disabled", [](CharacterJoint& j) { j.SetEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A torso and an arm in a row along X, weightless, joined at a shoulder in the gap.
        GameObject* torso = Object("Torso", {0, 0, 0});
        AddBox(torso);
        Rigidbody* torsoBody = AddBody(torso, false, /*gravity=*/false);
        GameObject* arm = Object("Arm", {2, 0, 0});
        AddBox(arm);
        AddBody(arm, false, /*gravity=*/false);
        auto* joint = arm->AddComponent<CharacterJoint>();
        joint->connectedBody = torsoBody;
        joint->anchor = {-1, 0, 0};
        Activate(torso);
        Activate(arm);
        Steps(1);
        ASSERT_TRUE(joint->connected());

        // The torso pulled away: the arm follows, held at the shoulder.
        torsoBody->AddForce({-2, 0, 0}, ForceMode::VelocityChange);
        Steps(25);
        EXPECT_LT(arm->transform()->position().x, 1.6f);
        const float gap = Vector3::Distance(torso->transform()->position(), arm->transform()->position());
        EXPECT_NEAR(gap, 2.0f, 0.02f);

        c.remove(*joint);
        Steps(1);
        EXPECT_FALSE(arm->GetComponent<CharacterJoint>() && arm->GetComponent<CharacterJoint>()->connected());
        const float armX = arm->transform()->position().x;
        const Vector3 armVelocity = arm->GetComponent<Rigidbody>()->velocity();
        torsoBody->AddForce({-2, 0, 0}, ForceMode::VelocityChange);
        Steps(25);
        // The arm keeps the drift it had (nothing pulls it any more); the torso pulls away.
        EXPECT_NEAR(arm->transform()->position().x, armX + armVelocity.x * 0.5f, 1e-3f);
        const float after = Vector3::Distance(torso->transform()->position(), arm->transform()->position());
        EXPECT_GT(after, gap + 0.9f);
        DestroyImmediate(torso);
        DestroyImmediate(arm);
    }
}

TEST_F(JointTest, JointWaitsForItsBodiesAndComesBackWithThem) {
    GameObject* torso = Object("Torso", {0, 0, 0});
    AddBox(torso);
    Rigidbody* torsoBody = AddBody(torso, false, false);
    GameObject* arm = Object("Arm", {1.2f, 0, 0});
    AddBox(arm);
    auto* joint = arm->AddComponent<CharacterJoint>();
    joint->connectedBody = torsoBody;
    Activate(arm);  // the torso is not in the world yet
    Steps(1);
    EXPECT_FALSE(joint->connected());  // no body on the arm's object either
    AddBody(arm, false, false);
    Activate(torso);
    Steps(1);
    EXPECT_TRUE(joint->connected());
    torso->SetActive(false);
    EXPECT_FALSE(joint->connected());
    torso->SetActive(true);
    Steps(1);
    EXPECT_TRUE(joint->connected());
}

}  // namespace
}  // namespace drelk::test

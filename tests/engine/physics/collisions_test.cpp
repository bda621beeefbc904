// Solid contacts: OnCollisionEnter once per begun contact, to both objects, with the velocity
// the two met at.
#include "engine/physics/physics_fixture.h"

namespace drelk::test {
namespace {

class CollisionTest : public PhysicsTest {};

TEST_F(CollisionTest, EnterOncePerBegunContactWhileResting) {
    Floor();
    GameObject* crate = Object("Crate", {0, 2, 0});
    AddBox(crate);
    AddBody(crate);
    Activate(crate);
    Steps(60);  // falls 1.5 m (about 0.55 s), then rests
    EXPECT_EQ(CountOf("Crate.CollisionEnter(Floor)"), 1);
    EXPECT_EQ(CountOf("Floor.CollisionEnter(Crate)"), 1);
    EXPECT_NEAR(crate->transform()->position().y, 0.5f, 0.02f);
    // The floor saw the crate come down at about sqrt(2 g h) = 5.4 m/s; the crate saw the floor
    // come up.
    const Collision& seenByCrate = crate->GetComponent<ContactProbe>()->lastCollision;
    EXPECT_NEAR(seenByCrate.relativeVelocity.y, 5.4f, 0.3f);
    EXPECT_NEAR(seenByCrate.point.y, 0.0f, 0.1f);  // within the step's travel

    // Lifted and dropped again: a second contact begins.
    crate->transform()->SetPosition({0, 1, 0});
    Steps(40);
    EXPECT_EQ(CountOf("Crate.CollisionEnter(Floor)"), 2);
}

TEST_F(CollisionTest, KinematicAndStaticNeverCollide) {
    Floor();
    GameObject* lift = Object("Lift", {0, 2, 0});
    AddBox(lift);
    Rigidbody* rb = AddBody(lift, /*kinematic=*/true);
    Activate(lift);
    for (int i = 1; i <= 20; ++i) {
        rb->MovePosition({0, 2 - 0.2f * static_cast<float>(i), 0});  // down through the floor
        Steps(1);
    }
    EXPECT_EQ(CountOf("Lift.CollisionEnter(Floor)"), 0);
    EXPECT_NEAR(lift->transform()->position().y, -2.0f, 1e-4f);
}

TEST_F(CollisionTest, KinematicMovePushesADynamicBody) {
    Floor();
    GameObject* crate = Object("Crate", {0, 0.5f, 0});
    AddBox(crate);
    AddBody(crate);
    GameObject* pusher = Object("Pusher", {-2, 0.5f, 0});
    AddBox(pusher);
    Rigidbody* rb = AddBody(pusher, /*kinematic=*/true);
    Activate(crate);
    Activate(pusher);
    for (int i = 1; i <= 50; ++i) {
        rb->MovePosition({-2 + 0.04f * static_cast<float>(i), 0.5f, 0});  // 2 m/s to x = 0
        Steps(1);
    }
    EXPECT_EQ(CountOf("Crate.CollisionEnter(Pusher)"), 1);
    EXPECT_GT(crate->transform()->position().x, 0.9f);  // pushed ahead of the pusher's face
}

}  // namespace
}  // namespace drelk::test

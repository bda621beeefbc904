// Trigger contacts: one enter per begun overlap and one exit when it ends, to both objects,
// however the overlap comes about; none without a body; none for a body's own parts.
#include "engine/physics/physics_fixture.h"

namespace drelk::test {
namespace {

class TriggerTest : public PhysicsTest {};

// How a 0.5 m "Mover" crosses a 2 m "Zone" at the origin, from x = -3 to x = +3 in 24 steps.
enum class Crossing {
    DynamicBody,           // a dynamic body with a velocity, the zone a static trigger
    KinematicMove,         // a kinematic body by MovePosition
    KinematicTransform,    // a kinematic body by its transform
    TriggerOnBody,         // the trigger rides on a kinematic body; the zone is a static solid
    ZoneMovedByTransform,  // a static trigger moved by its transform over a resting kinematic body
};

struct CrossingCase {
    const char* name;
    Crossing how;
    int enterStep, exitStep;
};

TEST_F(TriggerTest, EnterOnceAndExitOnceWhateverMoves) {
    const CrossingCase cases[] = {
        // The boxes overlap from step 8 (x = -1) to step 16 (x = 1), touch at steps 7 and 17 and
        // are apart from step 18. A dynamic body's contacts are found at the start of the step
        // after its move, so it is seen one step later.
        {"dynamic body", Crossing::DynamicBody, 9, 19},
        {"kinematic MovePosition", Crossing::KinematicMove, 8, 18},
        {"kinematic transform", Crossing::KinematicTransform, 8, 18},
        {"trigger on the body", Crossing::TriggerOnBody, 8, 18},
        {"zone moved by transform", Crossing::ZoneMovedByTransform, 8, 18},
    };
    for (const CrossingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Calls().clear();
        const bool zoneMoves = c.how == Crossing::ZoneMovedByTransform;
        GameObject* zone = Object("Zone", {zoneMoves ? 3.0f : 0.0f, 0, 0});
        AddBox(zone, {2, 2, 2}, /*trigger=*/c.how != Crossing::TriggerOnBody);
        GameObject* mover = Object("Mover", {zoneMoves ? 0.0f : -3.0f, 0, 0});
        AddBox(mover, {0.5f, 0.5f, 0.5f}, /*trigger=*/c.how == Crossing::TriggerOnBody);
        Rigidbody* rb = AddBody(mover, /*kinematic=*/c.how != Crossing::DynamicBody, /*gravity=*/false);
        Activate(zone);
        Activate(mover);
        if (c.how == Crossing::DynamicBody) rb->SetVelocity({0.25f / kStep, 0, 0});

        int enteredAt = -1, exitedAt = -1;
        for (int step = 1; step <= 24; ++step) {
            const float x = -3.0f + 0.25f * static_cast<float>(step);
            switch (c.how) {
                case Crossing::DynamicBody:
                    break;
                case Crossing::KinematicMove:
                case Crossing::TriggerOnBody:
                    rb->MovePosition({x, 0, 0});
                    break;
                case Crossing::KinematicTransform:
                    mover->transform()->SetPosition({x, 0, 0});
                    break;
                case Crossing::ZoneMovedByTransform:
                    zone->transform()->SetPosition({-x, 0, 0});
                    break;
            }
            Steps(1);
            if (enteredAt < 0 && CountOf("Zone.TriggerEnter(Mover)") == 1) enteredAt = step;
            if (exitedAt < 0 && CountOf("Zone.TriggerExit(Mover)") == 1) exitedAt = step;
        }
        EXPECT_EQ(CountOf("Zone.TriggerEnter(Mover)"), 1);
        EXPECT_EQ(CountOf("Mover.TriggerEnter(Zone)"), 1);
        EXPECT_EQ(CountOf("Zone.TriggerExit(Mover)"), 1);
        EXPECT_EQ(CountOf("Mover.TriggerExit(Zone)"), 1);
        EXPECT_EQ(enteredAt, c.enterStep);
        EXPECT_EQ(exitedAt, c.exitStep);
        EXPECT_EQ(CountOf("Zone.CollisionEnter(Mover)"), 0);
        DestroyImmediate(zone);
        DestroyImmediate(mover);
    }
}

TEST_F(TriggerTest, NothingBetweenStaticThingsOrInsideOneBody) {
    // Two static colliders, one a trigger, overlapping: no body, no contact.
    GameObject* zone = Object("Zone", {});
    AddBox(zone, {2, 2, 2}, true);
    GameObject* wall = Object("Wall", {0.5f, 0, 0});
    AddBox(wall);
    // A body whose own child is a trigger inside its solid box.
    GameObject* crate = Object("Crate", {10, 0, 0});
    AddBox(crate);
    AddBody(crate, /*kinematic=*/true);
    GameObject* sensor = Object("Sensor", {}, 0, crate->transform());
    AddBox(sensor, {0.5f, 0.5f, 0.5f}, true);
    for (GameObject* g : {zone, wall, crate}) Activate(g);
    Steps(5);
    wall->transform()->SetPosition({-0.5f, 0, 0});  // a static collider moved within the trigger
    Steps(5);
    EXPECT_TRUE(Calls().empty()) << Calls().front();
}

TEST_F(TriggerTest, ObjectsLeaveWhenDeactivatedAndComeBackWhenActivated) {
    GameObject* zone = Object("Zone", {});
    AddBox(zone, {2, 2, 2}, true);
    GameObject* mover = Object("Mover", {});
    AddBox(mover);
    AddBody(mover, /*kinematic=*/true);
    Activate(zone);
    Activate(mover);
    Steps(2);
    EXPECT_EQ(CountOf("Zone.TriggerEnter(Mover)"), 1);

    mover->SetActive(false);  // leaves without an exit: its components are off
    Steps(3);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit, 10, Physics::kAllLayers, /*hitTriggers=*/false));
    EXPECT_EQ(CountOf("Zone.TriggerExit(Mover)"), 0);

    mover->SetActive(true);
    Steps(3);
    EXPECT_EQ(CountOf("Zone.TriggerEnter(Mover)"), 2);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit, 10, Physics::kAllLayers, false));
    EXPECT_EQ(hit.transform(), mover->transform());
}

TEST_F(TriggerTest, ChildColliderReportsToItsObjectAndItsBodysObject) {
    GameObject* zone = Object("Zone", {});
    AddBox(zone, {2, 2, 2}, true);
    GameObject* player = Object("Player", {-3, 0, 0});
    Rigidbody* rb = AddBody(player, /*kinematic=*/true);
    GameObject* hand = Object("Hand", {0, 0, 0}, 0, player->transform());
    AddBox(hand, {0.5f, 0.5f, 0.5f});
    Activate(zone);
    Activate(player);
    rb->MovePosition({0, 0, 0});
    Steps(2);
    EXPECT_EQ(CountOf("Hand.TriggerEnter(Zone)"), 1);
    EXPECT_EQ(CountOf("Player.TriggerEnter(Zone)"), 1);
    EXPECT_EQ(CountOf("Zone.TriggerEnter(Hand)"), 1);
    EXPECT_EQ(player->transform()->position(), Vector3::zero());  // the move was written back
}

}  // namespace
}  // namespace drelk::test

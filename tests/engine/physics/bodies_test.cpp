// Bodies and the scene: kinematic switching, compound bodies from child colliders, poses kept
// in sync both ways, hulls, and objects leaving and rejoining the world.
#include <cmath>

#include "engine/physics/physics_fixture.h"

namespace drelk::test {
namespace {

class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, KinematicStaysPutFallsWhenSwitchedOffStopsWhenOn) {
    struct Case {
        const char* name;
        // Switches the body between kinematic and dynamic. The cases do it through the setter and
        // by writing the public field, and both have to work the same.
        void (*set)(Rigidbody& rb, bool kinematic);
    };
    const Case cases[] = {
        {"setter", [](Rigidbody& rb, bool on) { rb.SetKinematic(on); }},
        {"field", [](Rigidbody& rb, bool on) { rb.isKinematic = on; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = Object("Body", {0, 10, 0});
        AddBox(g);
        Rigidbody* rb = AddBody(g, /*kinematic=*/true);
        Activate(g);
        Steps(25);
        // An exact comparison: a kinematic body must not drift at all.
        EXPECT_EQ(g->transform()->position().y, 10.0f);

        c.set(*rb, false);
        Steps(25);  // 0.5 s: about 1.2 m down
        const float fell = 10.0f - g->transform()->position().y;
        // Half of g times 0.5 s squared, about 1.23 m. The margin covers the error of moving in
        // 0.02 s steps.
        EXPECT_NEAR(fell, 0.5f * 9.81f * 0.25f, 0.1f);
        EXPECT_LT(rb->velocity().y, -4.0f);

        c.set(*rb, true);
        // The body was falling at nearly 5 m/s just before the switch, so any speed left over
        // would show as movement or in the velocity check.
        const Vector3 held = g->transform()->position();
        Steps(25);
        EXPECT_EQ(g->transform()->position(), held);
        EXPECT_EQ(rb->velocity(), Vector3::zero());
        DestroyImmediate(g);
    }
}

TEST_F(BodyTest, ChildColliderBelongsToItsAncestorsBody) {
    Floor();
    // A body with no collider of its own; its grandchild's box hangs 1 m below it, with an
    // object in between that has no collider.
    GameObject* crate = Object("Crate", {0, 3, 0});
    Rigidbody* rb = AddBody(crate);
    // Links the body to the box without having a collider, so the search for the owning body has
    // to go up more than one level.
    GameObject* frame = Object("Frame", {0, -0.5f, 0}, 0, crate->transform());
    GameObject* bottom = Object("Bottom", {0, -0.5f, 0}, 0, frame->transform());
    BoxCollider* box = AddBox(bottom);
    Activate(crate);
    EXPECT_EQ(box->attachedRigidbody(), rb);
    Steps(75);
    // Only the child's box holds the body up: it rests on it, 1.5 m above the floor.
    EXPECT_NEAR(crate->transform()->position().y, 1.5f, 0.02f);
    EXPECT_NEAR(bottom->transform()->position().y, 0.5f, 0.02f);
    // One contact is reported once to the collider's object and once to the body's object.
    EXPECT_EQ(CountOf("Bottom.CollisionEnter(Floor)"), 1);
    EXPECT_EQ(CountOf("Crate.CollisionEnter(Floor)"), 1);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.rigidbody(), rb);
    // The box rests with its centre at 0.5, so its top is 1 m above the floor.
    EXPECT_NEAR(hit.point.y, 1.0f, 0.02f);

    // The body goes: the collider is static where it is.
    DestroyImmediate(rb);
    EXPECT_EQ(box->attachedRigidbody(), nullptr);
    // The collider has no body to move it any more, so it must stay in place through further
    // steps.
    Steps(10);
    EXPECT_NEAR(bottom->transform()->position().y, 0.5f, 0.02f);
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
    EXPECT_EQ(hit.collider, box);
    EXPECT_EQ(hit.rigidbody(), nullptr);
}

TEST_F(BodyTest, DynamicBodyWritesItsPoseToTheTransform) {
    GameObject* g = Object("Tumbler", {0, 5, 0});
    AddBox(g, {1, 2, 0.5f});
    Rigidbody* rb = AddBody(g);
    Activate(g);
    rb->SetAngularVelocity({0, 3, 1});
    const std::uint32_t before = g->transform()->changeCount();
    Steps(10);
    // The step has to write through the transform in a way that raises its change count, so code
    // that watches the count notices the move.
    EXPECT_GT(g->transform()->changeCount(), before);
    EXPECT_TRUE(Vector3::Near(g->transform()->position(), rb->position(), 1e-5f));
    EXPECT_TRUE(Quaternion::Near(g->transform()->rotation(), rb->rotation()));
    EXPECT_LT(g->transform()->position().y, 4.9f);
    // The spin is about 3.2 rad/s, so 0.2 s turns the body by roughly 36 degrees.
    EXPECT_GT(Quaternion::Angle(g->transform()->rotation(), Quaternion::identity()), 20.0f);

    // A transform set by code moves the body there (keeping its velocity).
    g->transform()->SetPosition({3, 5, 0});
    Steps(1);
    EXPECT_NEAR(rb->position().x, 3.0f, 1e-4f);
    // After 0.2 s of falling the body moves at about 2 m/s, so the one step takes it some 4 cm
    // below the new height. The margin allows for that.
    EXPECT_NEAR(rb->position().y, 5.0f, 0.1f);
}

TEST_F(BodyTest, MovedStaticColliderIsHitWhereItIsNow) {
    struct Case {
        const char* name;
        bool moveParent;
    };
    // In the second case the pillar's own local position does not change, so its collider has to
    // follow a move made on the parent.
    for (const Case c : {Case{"object moved", false}, Case{"parent moved", true}}) {
        SCOPED_TRACE(c.name);
        GameObject* base = Object("Base", {0, 0, 0});
        GameObject* pillar = Object("Pillar", {0, 0, 0}, 0, base->transform());
        AddBox(pillar);
        Activate(base);
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
        (c.moveParent ? base : pillar)->transform()->SetPosition({5, 0, 0});
        // No step in between: queries see the scene as it is.
        EXPECT_FALSE(Physics::Raycast({0, 5, 0}, Vector3::down(), hit));
        ASSERT_TRUE(Physics::Raycast({5, 5, 0}, Vector3::down(), hit));
        EXPECT_EQ(hit.collider->name(), "Pillar");
        // The ray starts at y = 5 and the 1 m box has its top at 0.5.
        EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
        // Scaled: the collider grows with its object.
        pillar->transform()->SetLocalScale({1, 4, 1});
        ASSERT_TRUE(Physics::Raycast({5, 5, 0}, Vector3::down(), hit));
        // Four times as tall, the box reaches up to y = 2, so the ray is 3 m long.
        EXPECT_NEAR(hit.distance, 3.0f, 1e-3f);
        DestroyImmediate(base);
    }
}

TEST_F(BodyTest, DeactivatedBodyLeavesAndComesBack) {
    GameObject* g = Object("Crate", {0, 10, 0});
    AddBox(g);
    AddBody(g);
    Activate(g);
    Steps(10);
    g->SetActive(false);
    const Vector3 held = g->transform()->position();
    Steps(10);
    EXPECT_EQ(g->transform()->position(), held);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({0, 20, 0}, Vector3::down(), hit));
    g->SetActive(true);
    // No step has run since the object came back, so activation alone must put the collider into
    // queries again.
    EXPECT_TRUE(Physics::Raycast({0, 20, 0}, Vector3::down(), hit));
    Steps(10);
    EXPECT_LT(g->transform()->position().y, held.y - 0.1f);
}

TEST_F(BodyTest, ColliderChangesApplyAtTheNextStep) {
    struct Case {
        const char* name;
        void (*change)(BoxCollider& box);
        float restsAt;  // NAN: falls through the floor
    };
    // The resting height is the distance from the origin to the box's underside: 1 for the 2 m
    // box, and 0 once the centre is raised by 0.5. A trigger or a disabled collider holds nothing
    // up.
    const Case cases[] = {
        {"size grows",
         [](BoxCollider& b) {
             b.size = {2, 2, 2};
         },
         1.0f},
        {"center moves up",
         [](BoxCollider& b) {
             b.center = {0, 0.5f, 0};
         },
         0.0f},
        {"becomes a trigger", [](BoxCollider& b) { b.isTrigger = true; }, NAN},
        {"disabled", [](BoxCollider& b) { b.SetEnabled(false); }, NAN},
    };
    Floor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = Object("Crate", {0, 0.5f, 0});
        BoxCollider* box = AddBox(g);
        AddBody(g);
        Activate(g);
        // A sleeping body is not simulated, so the change made next also has to wake it. Otherwise
        // it would stay at 0.5 in every case.
        Steps(150);  // asleep by now
        c.change(*box);
        Steps(50);
        const float y = g->transform()->position().y;
        if (std::isnan(c.restsAt))
            EXPECT_LT(y, -1.0f);
        else
            EXPECT_NEAR(y, c.restsAt, 0.03f);
        DestroyImmediate(g);
    }
}

TEST_F(BodyTest, EveryShapeRestsOnItsLowestPoint) {
    // A 1 m cube's corners, plus an inner point a hull must drop.
    using Points = std::vector<Vector3>;
    Points corners;
    // The bits of i choose the signs, as in a count from 0 to 7, which gives all eight corners.
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
    corners.push_back({0.1f, 0.2f, 0});
    struct Case {
        const char* name;
        // All builders share one signature; only the two hull cases use the points.
        void (*build)(GameObject& g, const Points& corners);
        float restsAt;  // height of the object's origin
        float width;    // bounds along X
    };
    // A capsule is 2 m long with a radius of 0.5, so it rests at 1 when standing and at 0.5 when
    // lying along X, where it is 2 m wide. A box with its centre raised by 1 has its underside 0.5
    // above the origin, which therefore ends up below the floor.
    const Case cases[] = {
        {"box", [](GameObject& g, const Points&) { g.AddComponent<BoxCollider>(); }, 0.5f, 1},
        {"flattened box",
         [](GameObject& g, const Points&) {
             g.AddComponent<BoxCollider>();
             g.transform()->SetLocalScale({1, 0.5f, 1});
         },
         0.25f, 1},
        {"sphere, scaled twice",
         [](GameObject& g, const Points&) {
             g.AddComponent<SphereCollider>();
             g.transform()->SetLocalScale({2, 2, 2});
         },
         1, 2},
        {"standing capsule", [](GameObject& g, const Points&) { g.AddComponent<CapsuleCollider>(); }, 1, 1},
        {"lying capsule", [](GameObject& g, const Points&) { g.AddComponent<CapsuleCollider>()->direction = 0; }, 0.5f,
         2},
        {"box with its center raised",
         [](GameObject& g, const Points&) {
             g.AddComponent<BoxCollider>()->center = {0, 1, 0};
         },
         -0.5f, 1},
        {"hull from points",
         [](GameObject& g, const Points& corners) { g.AddComponent<MeshCollider>()->points = corners; }, 0.5f, 1},
        {"hull from the mesh",
         [](GameObject& g, const Points& corners) {
             auto mesh = std::make_shared<Mesh>();
             mesh->vertices = corners;
             g.AddComponent<MeshFilter>()->mesh = mesh;
             // No points are set here, so the hull has to come from the mesh filter on the same
             // object.
             g.AddComponent<MeshCollider>();
         },
         0.5f, 1},
    };
    Floor();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = Object("Shape", {0, 3, 0});
        c.build(*g, corners);
        AddBody(g);
        Activate(g);
        // 1.5 s, while the longest drop, 3.5 m, takes about 0.85 s. That leaves time to settle.
        Steps(75);
        EXPECT_NEAR(g->transform()->position().y, c.restsAt, 0.03f);  // hulls keep a 1 cm margin
        EXPECT_NEAR(g->GetComponent<Collider>()->bounds().size().x, c.width, 0.05f);
        DestroyImmediate(g);
    }
}

}  // namespace
}  // namespace drelk::test

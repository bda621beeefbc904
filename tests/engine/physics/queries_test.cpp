// Queries between steps: what moved, joined, left or changed layer since the last query is seen
// by the next one without a step, and a query in a world where nothing changed looks at no
// record at all.
#include <algorithm>
#include <cmath>

#include "engine/physics/physics_fixture.h"

namespace drelk::test {
namespace {

class QueryTest : public PhysicsTest {
protected:
    /// The collider straight below (x, z), or "" for none.
    static std::string Below(float x, float z, int layerMask = Physics::kAllLayers) {
        RaycastHit hit;
        if (!Physics::Raycast({x, 10, z}, Vector3::down(), hit, Mathf::Infinity, layerMask)) return "";
        return hit.collider->name();
    }
    /// A row of static boxes the queries below have to look past.
    void Clutter(int n) {
        for (int i = 0; i < n; ++i) {
            GameObject* g = Object("Clutter", {-20.0f - 2.0f * static_cast<float>(i), 0, 30});
            AddBox(g);
            Activate(g);
        }
    }
};

// Each way a collider can be carried to a new place: it is hit there by the very next query.
TEST_F(QueryTest, MovedColliderIsHitAtItsNewPlaceBeforeAnyStep) {
    enum class Setup { Static, KinematicBody, TriggerUnderMovedParent, TriggerOnBodyMovedByParent, ChildOfBody };
    struct Case {
        const char* name;
        Setup setup;
    };
    const Case cases[] = {
        {"static collider", Setup::Static},
        {"collider on a kinematic body", Setup::KinematicBody},
        {"trigger under a moved parent", Setup::TriggerUnderMovedParent},
        {"trigger on a body whose parent moved", Setup::TriggerOnBodyMovedByParent},
        {"collider on a child of a moved body", Setup::ChildOfBody},
    };
    Clutter(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* mover = Object("Mover", {0, 0, 0});
        GameObject* target = mover;
        switch (c.setup) {
            case Setup::Static:
                AddBox(target);
                break;
            case Setup::KinematicBody:
                AddBox(target);
                AddBody(target, /*kinematic=*/true, /*gravity=*/false);
                break;
            case Setup::TriggerUnderMovedParent:
                target = Object("Target", {0, 0, 0}, 0, mover->transform());
                AddBox(target, Vector3::one(), /*trigger=*/true);
                break;
            case Setup::TriggerOnBodyMovedByParent:
                target = Object("Target", {0, 0, 0}, 0, mover->transform());
                AddBox(target, Vector3::one(), /*trigger=*/true);
                AddBody(target, /*kinematic=*/true, /*gravity=*/false);
                break;
            case Setup::ChildOfBody:
                AddBody(mover, /*kinematic=*/true, /*gravity=*/false);
                target = Object("Target", {0, 0, 0}, 0, mover->transform());
                AddBox(target);
                break;
        }
        Activate(mover);
        Steps(1);
        const std::string name = target->name();
        ASSERT_EQ(Below(0, 0), name);
        const bool trigger = target->GetComponent<Collider>()->isTrigger;
        for (const float x : {5.0f, 9.0f}) {
            mover->transform()->SetPosition({x, 0, 0});
            // A ray that passes triggers by comes first: the next one that meets them still
            // finds the trigger where its body now is.
            RaycastHit solidHit;
            const bool solid = Physics::Raycast({x, 10, 0}, Vector3::down(), solidHit, Mathf::Infinity,
                                                Physics::kAllLayers, /*hitTriggers=*/false);
            EXPECT_EQ(solid, !trigger);
            EXPECT_EQ(Below(0, 0), "");
            EXPECT_EQ(Below(x, 0), name);
            const std::vector<Collider*> near = Physics::OverlapSphere({x, 0, 0}, 0.2f);
            ASSERT_EQ(near.size(), 1u);
            EXPECT_EQ(near[0]->name(), name);
        }
        // And the step agrees with where the queries put it.
        Steps(1);
        EXPECT_EQ(Below(9, 0), name);
        DestroyImmediate(mover);
    }
}

TEST_F(QueryTest, ActivationAndLayerChangesBetweenQueries) {
    struct Case {
        const char* name;
        bool body;
        bool onChild;  // the collider on a child, its parent switched
    };
    const Case cases[] = {{"static", false, false}, {"kinematic body", true, false}, {"child of a parent", false, true}};
    constexpr int kSolid = 1 << 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* parent = Object("Parent", {0, 0, 0});
        GameObject* g = c.onChild ? Object("Box", {0, 0, 0}, 3, parent->transform()) : parent;
        g->SetLayer(3);
        AddBox(g);
        if (c.body) AddBody(g, /*kinematic=*/true, /*gravity=*/false);
        Activate(parent);
        EXPECT_EQ(Below(0, 0, kSolid), g->name());
        parent->SetActive(false);
        EXPECT_EQ(Below(0, 0), "");
        parent->SetActive(true);
        EXPECT_EQ(Below(0, 0, kSolid), g->name());
        g->SetLayer(4);
        EXPECT_EQ(Below(0, 0, kSolid), "");
        EXPECT_EQ(Below(0, 0, 1 << 4), g->name());
        g->SetLayer(3);
        EXPECT_EQ(Below(0, 0, kSolid), g->name());
        // A collider switched off alone, between two queries.
        g->GetComponent<BoxCollider>()->SetEnabled(false);
        EXPECT_EQ(Below(0, 0), "");
        g->GetComponent<BoxCollider>()->SetEnabled(true);
        EXPECT_EQ(Below(0, 0), g->name());
        DestroyImmediate(parent);
    }
}

// A transform that moved and was then destroyed before the next query leaves nothing behind.
TEST_F(QueryTest, MovedThenDestroyedBeforeTheQuery) {
    GameObject* g = Object("Box", {0, 0, 0});
    AddBox(g);
    Activate(g);
    ASSERT_EQ(Below(0, 0), "Box");
    g->transform()->SetPosition({3, 0, 0});
    DestroyImmediate(g);
    EXPECT_EQ(Below(0, 0), "");
    EXPECT_EQ(Below(3, 0), "");
}

// A moved subtree whose make-up changed since an earlier query had looked under it: the query
// after the next move sees what the subtree carries now, not what it carried then.
TEST_F(QueryTest, MovedSubtreeIsReadAgainAfterItsMakeUpChanged) {
    enum class Change { AdoptsOutsider, ReleasesRider, GrowsChild, LosesRidersCollider, RiderGetsBody };
    struct Case {
        const char* name;
        Change change;
        std::vector<std::pair<float, std::string>> below;  // after the move: x -> what is hit
    };
    const Case cases[] = {
        {"an outsider re-parented under it", Change::AdoptsOutsider, {{23, "Outsider"}, {20, ""}, {6, "Rider"}}},
        {"its rider re-parented out", Change::ReleasesRider, {{3, "Rider"}, {6, ""}}},
        {"a child made under it", Change::GrowsChild, {{8, "Late"}, {6, "Rider"}}},
        {"its rider's collider destroyed", Change::LosesRidersCollider, {{6, ""}, {3, ""}}},
        {"its rider given a body", Change::RiderGetsBody, {{6, "Rider"}, {3, ""}}},
    };
    Clutter(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* mover = Object("Mover", {0, 5, 0});
        GameObject* rider = Object("Rider", {0, 0, 0}, 0, mover->transform());
        AddBox(rider);
        GameObject* outsider = Object("Outsider", {20, 0, 0});
        AddBox(outsider);
        Activate(mover);
        Activate(outsider);
        mover->transform()->SetPosition({3, 5, 0});
        ASSERT_EQ(Below(3, 0), "Rider");  // this query looked under the mover
        switch (c.change) {
            case Change::AdoptsOutsider:
                outsider->transform()->SetParent(mover->transform(), /*worldPositionStays=*/true);
                break;
            case Change::ReleasesRider:
                rider->transform()->SetParent(nullptr, /*worldPositionStays=*/true);
                break;
            case Change::GrowsChild: {
                GameObject* late = Object("Late", {2, 0, 0}, 0, mover->transform());
                AddBox(late);
                Activate(late);
                break;
            }
            case Change::LosesRidersCollider:
                DestroyImmediate(rider->GetComponent<BoxCollider>());
                break;
            case Change::RiderGetsBody:
                AddBody(rider, /*kinematic=*/true, /*gravity=*/false);
                break;
        }
        mover->transform()->SetPosition({6, 5, 0});
        for (const auto& [x, name] : c.below) EXPECT_EQ(Below(x, 0), name) << "at x " << x;
        Steps(1);
        for (const auto& [x, name] : c.below) EXPECT_EQ(Below(x, 0), name) << "after a step, at x " << x;
        DestroyImmediate(mover);
        DestroyImmediate(outsider);
        if (c.change == Change::ReleasesRider) DestroyImmediate(rider);
    }
}

// Queries in a still world do no work per record; a move costs the records it carries.
TEST_F(QueryTest, StillWorldQueriesLookAtNoRecord) {
    Floor();
    Clutter(200);
    GameObject* crate = Object("Crate", {0, 3, 0});
    AddBox(crate);
    AddBody(crate, /*kinematic=*/true, /*gravity=*/false);
    GameObject* sensor = Object("Sensor", {0, 0, 0}, 0, crate->transform());
    AddBox(sensor, Vector3::one(), /*trigger=*/true);
    Activate(crate);
    Steps(2);
    RaycastHit hit;
    Physics::Raycast({0, 10, 0}, Vector3::down(), hit);  // takes whatever the step left
    const std::uint64_t before = physics().recordVisits();
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
        EXPECT_EQ(hit.collider->name(), "Crate");
        Physics::RaycastAll({0, 10, 0}, Vector3::down());
        Physics::OverlapSphere({0, 0, 0}, 1);
    }
    EXPECT_EQ(physics().recordVisits(), before);
    // Something that is no physics at all moves: still nothing to look at.
    GameObject* decor = world.NewObject("Decor");
    decor->transform()->SetPosition({1, 1, 1});
    Physics::Raycast({0, 10, 0}, Vector3::down(), hit);
    EXPECT_EQ(physics().recordVisits(), before);
    // The crate moves: its body and the two colliders it carries, once.
    crate->transform()->SetPosition({0, 4, 0});
    crate->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
    ASSERT_TRUE(Physics::Raycast({0, 10, 0}, Vector3::down(), hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    Physics::Raycast({0, 10, 0}, Vector3::down(), hit);
    EXPECT_EQ(physics().recordVisits(), before + 3);
}

// Where a ray meets each kind of shape, turned and scaled, and rays that start inside.
TEST_F(QueryTest, RaysMeetEveryShapeWhereItIs) {
    enum class Kind { Box, Sphere, Capsule };
    struct Case {
        const char* name;
        Kind kind;
        Vector3 euler, scale;
        Vector3 origin, direction;
        float distance;  // < 0: no hit
        Vector3 normal;
    };
    const float diagonal = 0.5f * std::sqrt(2.0f);  // half a unit box's diagonal
    const Case cases[] = {
        {"box from above", Kind::Box, {}, {1, 1, 1}, {0, 5, 0}, {0, -1, 0}, 4.5f, {0, 1, 0}},
        {"box from the side", Kind::Box, {}, {1, 1, 1}, {-5, 0, 0}, {1, 0, 0}, 4.5f, {-1, 0, 0}},
        {"box turned onto its edge", Kind::Box, {0, 0, 45}, {1, 1, 1}, {0, 5, 0}, {0, -1, 0}, 5 - diagonal,
         {0, 0, 0}},
        {"box scaled", Kind::Box, {}, {1, 4, 1}, {0, 5, 0}, {0, -1, 0}, 3.0f, {0, 1, 0}},
        {"box missed", Kind::Box, {}, {1, 1, 1}, {0.6f, 5, 0}, {0, -1, 0}, -1, {}},
        {"box from inside", Kind::Box, {}, {1, 1, 1}, {0, 0.2f, 0}, {0, -1, 0}, -1, {}},
        {"sphere from above", Kind::Sphere, {}, {1, 1, 1}, {0, 5, 0}, {0, -1, 0}, 4.5f, {0, 1, 0}},
        {"sphere slant", Kind::Sphere, {}, {1, 1, 1}, {-5, 5, 0}, {1, -1, 0}, 5 * std::sqrt(2.0f) - 0.5f,
         {-diagonal, diagonal, 0}},
        {"sphere scaled", Kind::Sphere, {}, {2, 2, 2}, {0, 5, 0}, {0, -1, 0}, 4.0f, {0, 1, 0}},
        {"sphere from inside", Kind::Sphere, {}, {1, 1, 1}, {0, 0.1f, 0}, {0, 1, 0}, -1, {}},
        {"capsule from above", Kind::Capsule, {}, {1, 1, 1}, {0, 5, 0}, {0, -1, 0}, 4.0f, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* g = Object("Shape", {0, 0, 0});
        g->transform()->SetRotation(Quaternion::Euler(c.euler));
        g->transform()->SetLocalScale(c.scale);
        switch (c.kind) {
            case Kind::Box:
                AddBox(g);
                break;
            case Kind::Sphere:
                g->AddComponent<SphereCollider>()->radius = 0.5f;
                break;
            case Kind::Capsule: {
                auto* capsule = g->AddComponent<CapsuleCollider>();
                capsule->radius = 0.5f;
                capsule->height = 2;
                break;
            }
        }
        Activate(g);
        RaycastHit hit;
        const bool found = Physics::Raycast(c.origin, c.direction, hit);
        const std::vector<RaycastHit> all = Physics::RaycastAll(c.origin, c.direction);
        if (c.distance < 0) {
            EXPECT_FALSE(found);
            EXPECT_TRUE(all.empty());
        } else {
            ASSERT_TRUE(found);
            EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
            ASSERT_EQ(all.size(), 1u);
            EXPECT_NEAR(all[0].distance, hit.distance, 1e-5f);
            if (c.normal.sqrMagnitude() > 0) { EXPECT_LT((hit.normal - c.normal).magnitude(), 1e-2f); }
            EXPECT_NEAR(hit.normal.magnitude(), 1, 1e-3f);
        }
        DestroyImmediate(g);
    }
}

}  // namespace
}  // namespace drelk::test

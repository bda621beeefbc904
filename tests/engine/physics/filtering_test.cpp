// Layers: the collision matrix (the game's ignore pairs) filters contacts both ways and follows
// layer and matrix changes at run time; layer masks filter rays and overlap tests.
#include "engine/physics/physics_fixture.h"

namespace drelk::test {
namespace {

class FilteringTest : public PhysicsTest {
protected:
    FilteringTest() {
        // The pairs the game makes ignore each other.
        for (auto [a, b] : kGamePairs) Physics::IgnoreLayerCollision(a, b);
    }
    static constexpr std::pair<int, int> kGamePairs[] = {{10, 12}, {10, 19}, {11, 19}, {12, 19}, {9, 16},
                                                         {19, 19}, {11, 12}, {10, 14}, {10, 18}};
};

struct LayerCase {
    int body, ground;
    bool collide;
};

TEST_F(FilteringTest, IgnorePairsStopContactsBothWays) {
    std::vector<LayerCase> cases;
    for (auto [a, b] : kGamePairs) {
        cases.push_back({a, b, false});
        cases.push_back({b, a, false});
    }
    // Neighbours of the ignored pairs still collide.
    for (LayerCase c : std::initializer_list<LayerCase>{{10, 10, true},
                                                        {10, 11, true},
                                                        {12, 12, true},
                                                        {9, 19, true},
                                                        {16, 16, true},
                                                        {0, 19, true},
                                                        {18, 19, true}})
        cases.push_back(c);

    // Every case side by side, each a crate over a floor and a trigger zone, dropped at once.
    struct Placed {
        LayerCase c;
        GameObject* crate;
        GameObject* floor;
    };
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Vector3 at{20.0f * static_cast<float>(i), 0, 0};
        GameObject* floor = Object("Floor" + std::to_string(i), at + Vector3{0, -0.5f, 0}, cases[i].ground);
        AddBox(floor, {4, 1, 4});
        GameObject* zone = Object("Zone" + std::to_string(i), at + Vector3{0, 3, 0}, cases[i].ground);
        AddBox(zone, {2, 1, 2}, /*trigger=*/true);
        GameObject* crate = Object("Crate" + std::to_string(i), at + Vector3{0, 4, 0}, cases[i].body);
        AddBox(crate);
        AddBody(crate);
        for (GameObject* g : {floor, zone, crate}) Activate(g);
        placed.push_back({cases[i], crate, floor});
    }
    Steps(75);  // 1.5 s: a crate that is not stopped is far below its floor
    for (std::size_t i = 0; i < placed.size(); ++i) {
        const Placed& p = placed[i];
        SCOPED_TRACE("body layer " + std::to_string(p.c.body) + " over layer " + std::to_string(p.c.ground));
        const std::string n = std::to_string(i);
        const float y = p.crate->transform()->position().y;
        if (p.c.collide) {
            EXPECT_NEAR(y, 0.5f, 0.05f);
            EXPECT_EQ(CountOf("Crate" + n + ".CollisionEnter(Floor" + n + ")"), 1);
            EXPECT_EQ(CountOf("Zone" + n + ".TriggerEnter(Crate" + n + ")"), 1);
        } else {
            EXPECT_LT(y, -3.0f);
            EXPECT_EQ(CountOf("Crate" + n + ".CollisionEnter(Floor" + n + ")"), 0);
            EXPECT_EQ(CountOf("Zone" + n + ".TriggerEnter(Crate" + n + ")"), 0);
        }
        // Rays know nothing of the matrix: only their own mask.
        RaycastHit hit;
        const Vector3 above = p.floor->transform()->position() + Vector3{1.5f, 10, 0};
        EXPECT_TRUE(Physics::Raycast(above, Vector3::down(), hit, 20, 1 << p.c.ground, false));
        EXPECT_EQ(hit.transform(), p.floor->transform());
    }
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(19, 10));
    EXPECT_FALSE(Physics::GetIgnoreLayerCollision(10, 11));
}

TEST_F(FilteringTest, LayerAndMatrixChangesApplyAtTheNextStep) {
    struct Case {
        const char* name;
        void (*change)(GameObject& crate);
    };
    const Case cases[] = {
        {"crate moved to an ignored layer", [](GameObject& crate) { crate.SetLayer(12); }},
        {"layers made to ignore each other", [](GameObject&) { Physics::IgnoreLayerCollision(10, 11); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Physics::IgnoreLayerCollision(10, 11, false);
        GameObject* floor = Floor(/*layer=*/10);
        GameObject* crate = Object("Crate", {0, 1, 0}, /*layer=*/11);
        AddBox(crate);
        AddBody(crate);
        Activate(crate);
        Steps(150);  // long enough to fall asleep
        ASSERT_NEAR(crate->transform()->position().y, 0.5f, 0.05f);
        c.change(*crate);
        Steps(50);
        EXPECT_LT(crate->transform()->position().y, -1.0f);
        DestroyImmediate(floor);
        DestroyImmediate(crate);
    }
}

TEST_F(FilteringTest, RaysTakeMaskTriggersAndLength) {
    // Along +Z from the origin: a solid on layer 3 at z = 2, a trigger on 4 at z = 4, a solid on
    // 5 at z = 6 (each 1 m deep).
    GameObject* near = Object("Near", {0, 0, 2}, 3);
    AddBox(near);
    GameObject* zone = Object("Zone", {0, 0, 4}, 4);
    AddBox(zone, Vector3::one(), true);
    GameObject* far = Object("Far", {0, 0, 6}, 5);
    AddBox(far);
    for (GameObject* g : {near, zone, far}) Activate(g);

    struct RayCase {
        const char* name;
        int mask;
        bool triggers;
        float length;
        const char* first;  // nullptr: no hit
        float distance;
    };
    const RayCase cases[] = {
        {"everything", Physics::kAllLayers, true, Mathf::Infinity, "Near", 1.5f},
        {"past layer 3", ~(1 << 3), true, Mathf::Infinity, "Zone", 3.5f},
        {"past layer 3, no triggers", ~(1 << 3), false, Mathf::Infinity, "Far", 5.5f},
        {"layer 5 only", 1 << 5, true, 100, "Far", 5.5f},
        {"layer 5, too short", 1 << 5, true, 5.4f, nullptr, 0},
        {"no layers", 0, true, Mathf::Infinity, nullptr, 0},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        const bool found = Physics::Raycast({0, 0, 0}, {0, 0, 3}, hit, c.length, c.mask, c.triggers);
        ASSERT_EQ(found, c.first != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->name(), c.first);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_TRUE(Vector3::Near(hit.point, {0, 0, c.distance}, 1e-3f));
        EXPECT_TRUE(Vector3::Near(hit.normal, Vector3::back(), 1e-3f));
    }

    std::vector<RaycastHit> all = Physics::RaycastAll({0, 0, 0}, Vector3::forward());
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].collider->name(), "Near");
    EXPECT_EQ(all[1].collider->name(), "Zone");
    EXPECT_EQ(all[2].collider->name(), "Far");
    EXPECT_EQ(Physics::RaycastAll({0, 0, 0}, Vector3::forward(), 10, ~(1 << 5), false).size(), 1u);

    // A ray that starts inside a collider does not hit it.
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 2}, Vector3::forward(), hit));
    EXPECT_EQ(hit.collider->name(), "Zone");

    EXPECT_EQ(Physics::OverlapSphere({0, 0, 3}, 1.2f).size(), 2u);  // Near and Zone
    const std::vector<Collider*> onFive = Physics::OverlapSphere({0, 0, 4}, 5, 1 << 5);
    ASSERT_EQ(onFive.size(), 1u);
    EXPECT_EQ(onFive[0]->name(), "Far");
}

}  // namespace
}  // namespace drelk::test

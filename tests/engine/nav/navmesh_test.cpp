// The walkable mesh: what Build takes from the level, the queries, and carving by obstacles.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nav_fixture.h"
#include "platform/mesh.h"

namespace drelk::test {
namespace {

// A 2 × 2 × 2 m box mesh centred on the origin, front faces clockwise seen from outside.
std::shared_ptr<Mesh> BoxMesh(Vector3 size) {
    auto m = std::make_shared<Mesh>();
    const Vector3 h = size * 0.5f;
    // Bit 0 of i picks the x side, bit 1 the y side and bit 2 the z side, so corner 5 (binary 101)
    // is (+x, -y, +z). The index list below depends on this numbering.
    for (int i = 0; i < 8; ++i)
        m->vertices.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    m->submeshes = {{0, 2, 3, 0, 3, 1,    // -z
                     4, 5, 7, 4, 7, 6,    // +z
                     0, 4, 6, 0, 6, 2,    // -x
                     1, 3, 7, 1, 7, 5,    // +x
                     2, 6, 7, 2, 7, 3,    // +y
                     0, 1, 5, 0, 5, 4}};  // -y
    return m;
}

class NavMeshTest : public NavTest {};

// --- what the build takes -----------------------------------------------------------------------

// A wall across the way from (0, -5) to (0, 5), with a way round at x > 6. Each row changes
// how the wall is made; the path shows whether the build took it.
struct WallCase {
    const char* name;
    // Runs after the object has been placed at (-2, 1, 0), so a row may still move, turn or
    // reparent it.
    std::function<void(GameObject& wall)> make;  // turns a bare object at the wall into the wall
    bool blocks;
};

void AddBoxCollider(GameObject& g, Vector3 size) { g.AddComponent<BoxCollider>()->size = size; }

// Apart from the sphere, the rows all make the same wall, 16 m wide and centred on x = -2. It
// covers x from -10 to 6 on a floor that ends at 10 on both sides, so the way round is on the
// right.
const WallCase kWallCases[] = {
    {"static collider",
     [](GameObject& g) {
         AddBoxCollider(g, {16, 2, 1});
     },
     true},
    {"collider on a layer outside the mask",
     [](GameObject& g) {
         // Build is given the mask 1, which has only bit 0 set; layer 3 would need bit 3, a mask
         // of 8.
         g.SetLayer(3);
         AddBoxCollider(g, {16, 2, 1});
     },
     false},
    {"trigger collider",
     [](GameObject& g) {
         AddBoxCollider(g, {16, 2, 1});
         g.GetComponent<BoxCollider>()->isTrigger = true;
     },
     false},
    {"disabled collider",
     [](GameObject& g) {
         AddBoxCollider(g, {16, 2, 1});
         g.GetComponent<BoxCollider>()->SetEnabled(false);
     },
     false},
    {"collider of a dynamic body",
     [](GameObject& g) {
         g.AddComponent<Rigidbody>();
         AddBoxCollider(g, {16, 2, 1});
     },
     false},
    {"collider of a kinematic body",
     [](GameObject& g) {
         g.AddComponent<Rigidbody>()->isKinematic = true;
         AddBoxCollider(g, {16, 2, 1});
     },
     true},
    {"collider under a dynamic body's object",
     [](GameObject& g) {
         GameObject* body = CreateGameObject("body");
         body->AddComponent<Rigidbody>();
         g.transform()->SetParent(body->transform());
         AddBoxCollider(g, {16, 2, 1});
     },
     false},
    {"collider turned a quarter about y",
     [](GameObject& g) {
         g.transform()->SetRotation(Quaternion::Euler(0, 90, 0));
         AddBoxCollider(g, {1, 2, 16});
     },
     true},
    {"collider given by a centre offset and a scale",
     [](GameObject& g) {
         // The scale acts on both offset and size: the centre lands at x = -4 + 2 × 1 = -2 and the
         // width is 2 × 8 = 16, the same wall as in the first row.
         g.transform()->SetPosition({-4, 1, 0});
         g.transform()->SetLocalScale({2, 1, 1});
         auto* c = g.AddComponent<BoxCollider>();
         c->center = {1, 0, 0};
         c->size = {8, 2, 1};
     },
     true},
    {"mesh without a collider",
     [](GameObject& g) {
         g.AddComponent<MeshFilter>()->mesh = BoxMesh({16, 2, 1});
     },
     true},
    {"collider on an object carrying an obstacle (carved instead, here switched off)",
     [](GameObject& g) {
         AddBoxCollider(g, {16, 2, 1});
         g.AddComponent<NavMeshObstacle>()->SetEnabled(false);
     },
     false},
    {"collider and mesh under an object marked to stay out (a kinematic body, as a waiting player's)",
     [](GameObject& g) {
         GameObject* player = CreateGameObject("player");
         player->AddComponent<Rigidbody>()->isKinematic = true;
         // A kinematic body alone does not keep a collider out, as an earlier row shows, so the
         // open way here has to come from this component on the parent.
         player->AddComponent<NavMeshIgnore>();
         g.transform()->SetParent(player->transform());
         AddBoxCollider(g, {16, 2, 1});
         g.AddComponent<MeshFilter>()->mesh = BoxMesh({16, 2, 1});
     },
     false},
    {"sphere collider",
     [](GameObject& g) {
         g.transform()->SetPosition({0, 1, 0});
         g.AddComponent<SphereCollider>()->radius = 3;
     },
     true},
};

TEST_F(NavMeshTest, BuildTakesOnlyStaticGeometryOnTheMaskedLayers) {
    for (const WallCase& c : kWallCases) {
        SCOPED_TRACE(c.name);
        // A world per row keeps one row's wall out of the next build. It has to be made current
        // before the objects are created, since CreateGameObject is not told which world to use.
        World w;
        w.MakeCurrent();
        Floor(20, 20);
        GameObject* wall = CreateGameObject("wall");
        wall->transform()->SetPosition({-2, 1, 0});
        c.make(*wall);
        ASSERT_TRUE(NavMesh::Build(1));
        std::vector<Vector3> corners;
        ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, corners));
        // An unhindered path is just its start and its end; a third corner means that it bends
        // round something.
        const bool detour = corners.size() > 2;
        EXPECT_EQ(detour, c.blocks) << corners.size() << " corners, length " << PathLength(corners);
    }
    world.MakeCurrent();
}

TEST_F(NavMeshTest, MeshFloorIsWalkableAndTopsOfSmallBoxesAreLeftOut) {
    GameObject* floor = CreateGameObject("floor");
    auto quad = std::make_shared<Mesh>();
    quad->vertices = {{-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}};  // clockwise from above
    quad->submeshes = {{0, 1, 2, 0, 2, 3}};
    floor->AddComponent<MeshFilter>()->mesh = quad;
    Box("crate", {{2, 1, 2}, {2, 2, 2}});
    ASSERT_TRUE(NavMesh::Build(1));

    Vector3 on;
    ASSERT_TRUE(NavMesh::SamplePosition({-2, 1, -2}, 1.5f, on));
    EXPECT_NEAR(on.y, 0, 0.01f);
    EXPECT_NEAR(on.x, -2, 0.01f);
    EXPECT_NEAR(on.z, -2, 0.01f);
    // The crate's top is 2 m up and too small to walk: nothing there but the floor beside it.
    Vector3 near;
    // The floor beside the crate is in reach: about 1.5 m sideways (1 m of crate, 0.5 m of agent
    // radius) and 2.1 m down make 2.6 m, under the limit of 3.
    ASSERT_TRUE(NavMesh::SamplePosition({2, 2.1f, 2}, 3.0f, near));
    EXPECT_LT(near.y, 0.5f);
}

TEST_F(NavMeshTest, BuildFailsWithALogLineWhenNothingIsWalkable) {
    Box("wall", {{0, 1, 0}, {1, 2, 1}}, 4);
    EXPECT_FALSE(NavMesh::Build(1));
    EXPECT_TRUE(LoggedError("navigation: no static geometry"));
    EXPECT_FALSE(NavMesh::HasMesh());

    // This box is gathered, but its large faces lean at 60 degrees and its thin edges are only 0.2
    // m wide, so the build gets further than before and fails with the other message.
    Box("steep", {{0, 0, 0}, {10, 0.2f, 10}}, 0)->transform()->SetRotation(Quaternion::Euler(60, 0, 0));
    EXPECT_FALSE(NavMesh::Build(1));
    EXPECT_TRUE(LoggedError("navigation: nothing walkable"));
    Vector3 out;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, 5, out));
}

// --- queries ------------------------------------------------------------------------------------

TEST_F(NavMeshTest, SamplePositionFindsTheNearestMeshPointWithinTheDistance) {
    Floor(10, 10);
    ASSERT_TRUE(NavMesh::Build(1));
    struct Case {
        const char* name;
        Vector3 point;
        float maxDistance;
        bool found;
    };
    // The floor ends at x = 5 and the mesh at 4.5, so the point at 5.5 is 1 m away and found,
    // while the one at 9 is 4.5 m away and not.
    const Case cases[] = {
        {"above the floor", {1, 1, 1}, 1.5f, true},
        {"too far above", {1, 5, 1}, 1.5f, false},
        {"just off the edge", {5.5f, 0, 0}, 1.5f, true},
        {"far off the edge", {9, 0, 0}, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vector3 out{99, 99, 99};
        ASSERT_EQ(NavMesh::SamplePosition(c.point, c.maxDistance, out), c.found);
        if (!c.found) continue;
        EXPECT_LE(Vector3::Distance(out, c.point), c.maxDistance);
        EXPECT_NEAR(out.y, 0, 0.01f);
        // The mesh keeps the agent radius from the floor's edge.
        EXPECT_LE(std::fabs(out.x), 5 - 0.5f + 0.01f);
    }
}

TEST_F(NavMeshTest, CalculatePathRunsFromStartToEndAndReportsUnreachableEnds) {
    Floor(20, 20);
    // A closed pen in one corner: its inside is walkable but cut off.
    Box("pen-n", {{6, 1, 9.5f}, {8, 2, 1}});
    // The three walls reach the floor's edges at x = 10 and z = 10, which close the remaining
    // side. Inside, the floor is free for x from 3 to 10 and z from 3 to 9.
    Box("pen-s", {{6, 1, 2.5f}, {8, 2, 1}});
    Box("pen-w", {{2.5f, 1, 6}, {1, 2, 8}});
    ASSERT_TRUE(NavMesh::Build(1));

    std::vector<Vector3> corners;
    ASSERT_TRUE(NavMesh::CalculatePath({-6, 0, -6}, {6, 0, -6}, corners));
    ASSERT_EQ(corners.size(), 2u);
    EXPECT_LT(Flat(corners.front(), {-6, 0, -6}), 0.01f);
    EXPECT_LT(Flat(corners.back(), {6, 0, -6}), 0.01f);

    // Into the pen: the corners lead to the reachable point nearest it.
    EXPECT_FALSE(NavMesh::CalculatePath({-6, 0, -6}, {6, 0, 6}, corners));
    ASSERT_FALSE(corners.empty());
    // Inside the pen the west and south edges of the mesh are 2.5 m from the target. Outside, the
    // nearest mesh is about 4.5 m away: 4 m to the wall's outer face and 0.5 m of agent radius.
    EXPECT_GT(Flat(corners.back(), {6, 0, 6}), 2.5f);

    // Off the mesh at either end: nothing.
    EXPECT_FALSE(NavMesh::CalculatePath({-6, 0, -6}, {30, 0, 0}, corners));
    // The vector still held the partial path of the call before, so this also checks that a failed
    // call empties it.
    EXPECT_TRUE(corners.empty());
    EXPECT_FALSE(NavMesh::CalculatePath({30, 0, 0}, {-6, 0, -6}, corners));
    EXPECT_TRUE(corners.empty());
}

// --- carving ------------------------------------------------------------------------------------

TEST_F(NavMeshTest, ObstacleFootprintTurnsWithItsObject) {
    struct Case {
        const char* name;
        Quaternion rotation;
        // In the first case the two points mirror each other in z, so a turn taken the wrong way
        // round would swap the results. At x = 3 the beam's axis is at z = -3 × tan 30° = -1.73.
        Vector3 blocked, open;
    };
    // An 8 × 2 × 1 m beam; turned about y its long side runs along (cos 30°, 0, -sin 30°).
    const Case cases[] = {
        {"turned 30 degrees about y", Quaternion::Euler(0, 30, 0), {3, 0, -1.73f}, {3, 0, 1.73f}},
        {"tilted 30 degrees about x (carved as the box around it)",
         Quaternion::Euler(30, 0, 0),
         {3, 0, 1.2f},
         {3, 0, 2.2f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.MakeCurrent();
        Floor(20, 20);
        MakeObstacle({{0, 1, 0}, {8, 2, 1}})->transform()->SetRotation(c.rotation);
        ASSERT_TRUE(NavMesh::Build(1));
        Vector3 out;
        // For the tilted beam, the box around it reaches sin 30° × 1 + cos 30° × 0.5 = 0.93 m in
        // z, about 1.43 m with the agent radius. So z = 1.2 is carved and z = 2.2 is not.
        EXPECT_FALSE(NavMesh::SamplePosition(c.blocked, 0.3f, out));
        EXPECT_TRUE(NavMesh::SamplePosition(c.open, 0.3f, out));
    }
    world.MakeCurrent();
}

// Two walls across the floor with a 3 m gap in the middle; `around` leaves a way round at x > 8.
class NavGapTest : public NavMeshTest {
protected:
    void MakeGap(bool around) {
        Floor(24, 20);
        // Covers x from -12, the floor's edge, to -1.5. The right wall starts at 1.5 and ends at
        // 8, leaving 4 m free, or at 12, leaving nothing.
        Box("wall-left", {{-6.75f, 1, 0}, {10.5f, 2, 1}});
        if (around)
            Box("wall-right", {{4.75f, 1, 0}, {6.5f, 2, 1}});
        else
            Box("wall-right", {{6.75f, 1, 0}, {10.5f, 2, 1}});
    }
    // Where the path from (0, -5) to (0, 5) crosses the walls' line (x), or NaN when it fails.
    float Crossing() {
        std::vector<Vector3> c;
        // NaN fails every ordered comparison, so a caller that expects a crossing below or above
        // some x also fails when there is no path.
        if (!NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, c)) return std::nanf("");
        // Takes the first segment that goes from negative z to zero or more and interpolates x at
        // z = 0; the test also keeps the divisor above zero. From (0, -5) to (9, 1) the result is
        // 9 × 5 / 6 = 7.5.
        for (std::size_t i = 1; i < c.size(); ++i)
            if (c[i - 1].z < 0 && c[i].z >= 0)
                return c[i - 1].x + (c[i].x - c[i - 1].x) * (-c[i - 1].z) / (c[i].z - c[i - 1].z);
        return std::nanf("");
    }
};

TEST_F(NavGapTest, ObstacleClosesTheGapUntilItIsRemoved) {
    struct Case {
        const char* name;
        bool around;
        std::function<void(NavMeshObstacle&)> open;
    };
    const Case cases[] = {
        {"destroyed, way round", true, [](NavMeshObstacle& o) { Destroy(&o); }},
        {"disabled, way round", true, [](NavMeshObstacle& o) { o.SetEnabled(false); }},
        {"its object deactivated, no way round", false, [](NavMeshObstacle& o) { o.gameObject()->SetActive(false); }},
        {"moved out of the way, no way round", false,
         [](NavMeshObstacle& o) {
             o.transform()->SetPosition({0, 1, -8});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        w.MakeCurrent();
        MakeGap(c.around);
        NavMeshObstacle* door = MakeObstacle({{0, 1, 0}, {3, 2, 1}});
        ASSERT_TRUE(NavMesh::Build(1));
        // Measured before the change, to show that the obstacle really was carved. Otherwise the
        // last check would pass with an obstacle that never closed anything.
        const float closed = Crossing();
        if (c.around)
            EXPECT_GT(closed, 8.0f);
        else
            EXPECT_TRUE(std::isnan(closed));

        c.open(*door);
        w.Frame(kFrame);  // the change is carved in by the next frame's agent step
        w.Frame(kFrame);
        EXPECT_LT(std::fabs(Crossing()), 1.5f);
    }
    world.MakeCurrent();
}

TEST_F(NavMeshTest, ManyObstaclesGoneInOneFrameAllOpenTheWay) {
    Floor(24, 20);
    std::vector<NavMeshObstacle*> fence;
    // The pieces touch: the first covers x from -12 to -10.8, the last, at -11.4 + 1.2 × 19 =
    // 11.4, from 10.8 to 12. Together they span the whole floor, with no way round.
    for (int i = 0; i < 20; ++i) fence.push_back(MakeObstacle({{-11.4f + 1.2f * i, 1, 0}, {1.2f, 2, 1}}));
    ASSERT_TRUE(NavMesh::Build(1));
    std::vector<Vector3> corners;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, corners));

    for (NavMeshObstacle* o : fence) Destroy(o);
    world.Frame(kFrame);
    world.Frame(kFrame);
    ASSERT_TRUE(NavMesh::CalculatePath({0, 0, -5}, {0, 0, 5}, corners));
    EXPECT_EQ(corners.size(), 2u);
}

TEST_F(NavGapTest, ObstaclesCarryOverARebuild) {
    MakeGap(false);
    MakeObstacle({{0, 1, 0}, {3, 2, 1}});
    ASSERT_TRUE(NavMesh::Build(1));
    // The obstacle is not touched between the builds, so the second one has to carve it again by
    // itself.
    ASSERT_TRUE(NavMesh::Build(1));
    EXPECT_TRUE(std::isnan(Crossing()));
}

}  // namespace
}  // namespace drelk::test

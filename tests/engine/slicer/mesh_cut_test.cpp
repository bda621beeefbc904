// Cutting meshes: closed pieces whose volumes add up, for plain, concave, holed, round and
// degenerate cases; attributes and cap slots; meshes that are not closed; no allocation once warm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "engine/mesh/mesh_checks.h"
#include "engine/slicer/alloc_count.h"
#include "engine/slicer/cut_shapes.h"
#include "engine/slicer/mesh_cut.h"

namespace drelk::test {
namespace {

constexpr float kNoCheck = std::numeric_limits<float>::quiet_NaN();

struct CutCase {
    std::string name;
    std::function<Mesh()> mesh;
    CutPlane plane;
    bool cuts;        // false: the plane must leave the mesh alone
    float negVolume;  // kNoCheck: only the sum is checked
    int loops, holes;
    friend void PrintTo(const CutCase& c, std::ostream* os) { *os << c.name; }
};

Mesh UnitCube() { return *Meshes::Box({1, 1, 1}); }

class CutTest : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutTest, PiecesAreClosedAndVolumesAddUp) {
    const CutCase& c = GetParam();
    const Mesh mesh = c.mesh();
    ASSERT_EQ(ClosedProblem(mesh), "") << "the test mesh itself";
    MeshCutter cutter;
    Mesh neg, pos;
    const bool cut = cutter.Cut(mesh, c.plane, neg, pos);
    ASSERT_EQ(cut, c.cuts);
    if (!cut) {
        EXPECT_TRUE(neg.vertices.empty() && pos.vertices.empty());
        EXPECT_EQ(neg.triangleCount() + pos.triangleCount(), 0u);
        return;
    }
    EXPECT_EQ(ClosedProblem(neg), "") << "negative piece";
    EXPECT_EQ(ClosedProblem(pos), "") << "positive piece";
    EXPECT_EQ(FacesAgainstNormals(neg), 0);
    EXPECT_EQ(FacesAgainstNormals(pos), 0);
    EXPECT_NEAR(neg.volume() + pos.volume(), mesh.volume(), 1e-4f);
    if (!std::isnan(c.negVolume)) {
        EXPECT_NEAR(neg.volume(), c.negVolume, 1e-4f);
    }
    EXPECT_EQ(cutter.stats().loops, c.loops);
    EXPECT_EQ(cutter.stats().holes, c.holes);
    EXPECT_EQ(cutter.stats().openChains, 0);
    // Every vertex of a piece lies on its side of the plane (or on the plane).
    const Vector3 n = c.plane.normal.normalized();
    for (const Vector3& p : neg.vertices) EXPECT_LE(Vector3::Dot(p - c.plane.point, n), 1e-4f);
    for (const Vector3& p : pos.vertices) EXPECT_GE(Vector3::Dot(p - c.plane.point, n), -1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Slicer, CutTest,
    ::testing::Values(
        CutCase{"CubeMiddle", UnitCube, {{0, 0, 0}, {1, 0, 0}}, true, 0.5f, 1, 0},
        CutCase{"CubeOffCentre", UnitCube, {{0.2f, 0, 0}, {1, 0, 0}}, true, 0.7f, 1, 0},
        CutCase{"CubeTilted", UnitCube, {{0, 0, 0}, {0.3f, 1, 0.2f}}, true, 0.5f, 1, 0},
        CutCase{"CubeTiltedOffCentre", UnitCube, {{0.1f, -0.2f, 0.05f}, {-1, 0.4f, 2}}, true, kNoCheck, 1, 0},
        // The section crosses both arms of the L: two loops.
        CutCase{"ConcaveTwoLoops", LShape, {{1.25f, 1.25f, 0}, {1, 1, 0}}, true, 2.75f, 2, 0},
        CutCase{"ConcaveOneLoop", LShape, {{0, 0.5f, 0}, {0, 1, 0}}, true, 1.0f, 1, 0},
        // A face of the mesh lies in the plane, facing the cut's front, then its back.
        CutCase{"StepFaceInPlane", LShape, {{0, 1, 0}, {0, 1, 0}}, true, 2.0f, 1, 0},
        CutCase{"OverhangInPlane", [] { return Cells({{0, 0, 0}, {0, 1, 0}, {1, 1, 0}}); }, {{0, 1, 0}, {0, 1, 0}},
                true, 1.0f, 1, 0},
        // Across the hole of the frame: a ring with a hole.
        CutCase{"FrameWithHole", Frame, {{1.5f, 1.5f, 0.5f}, {0.1f, 0.05f, 1}}, true, 4.0f, 1, 1},
        CutCase{"FrameTwoLoops", Frame, {{0, 1.5f, 0}, {0, 1, 0}}, true, 4.0f, 2, 0},
        CutCase{"SphereCentre", [] { return *Meshes::Sphere(1, 24, 12); }, {{0, 0, 0}, {0.3f, 1, 0.1f}}, true,
                kNoCheck, 1, 0},
        // The equator is a ring of vertices lying exactly in the plane.
        CutCase{"SphereThroughVertexRing", [] { return *Meshes::Sphere(1, 24, 12); }, {{0, 0, 0}, {0, 1, 0}}, true,
                kNoCheck, 1, 0},
        CutCase{"FlatSphere", [] { return *Meshes::Sphere(1, 16, 9, Color::white(), false); },
                {{0, 0.1f, 0}, {1, 0.5f, 0}}, true, kNoCheck, 1, 0},
        CutCase{"Capsule", [] { return *Meshes::Capsule(0.5f, 2, 12); }, {{0, 0.3f, 0}, {0.2f, 1, 0}}, true, kNoCheck,
                1, 0},
        // Degenerate planes: a face, a lone corner, two opposite edges, three corners, slivers.
        CutCase{"PlaneOnFace", UnitCube, {{0.5f, 0, 0}, {1, 0, 0}}, false, kNoCheck, 0, 0},
        CutCase{"PlaneOnFaceFromInside", UnitCube, {{0.5f, 0, 0}, {-1, 0, 0}}, false, kNoCheck, 0, 0},
        CutCase{"PlaneTouchesCorner", UnitCube, {{0.5f, 0.5f, 0.5f}, {1, 1, 1}}, false, kNoCheck, 0, 0},
        CutCase{"PlaneThroughOppositeEdges", UnitCube, {{0, 0, 0}, {1, -1, 0}}, true, 0.5f, 1, 0},
        CutCase{"PlaneThroughThreeCorners", UnitCube, {{0.5f, 0.5f, -0.5f}, {1, 1, 1}}, true, 5.0f / 6, 1, 0},
        CutCase{"SliverWithinTolerance", UnitCube, {{0.5f - 1e-7f, 0, 0}, {1, 0, 0}}, false, kNoCheck, 0, 0},
        CutCase{"ThinSliver", UnitCube, {{0.499f, 0, 0}, {1, 0, 0}}, true, 0.999f, 1, 0},
        CutCase{"PlaneMisses", UnitCube, {{2, 0, 0}, {1, 0, 0}}, false, kNoCheck, 0, 0},
        CutCase{"ZeroNormal", UnitCube, {{0, 0, 0}, {0, 0, 0}}, false, kNoCheck, 0, 0},
        CutCase{"NotFinite", UnitCube, {{std::nanf(""), 0, 0}, {1, 0, 0}}, false, kNoCheck, 0, 0}),
    [](const auto& info) { return info.param.name; });

TEST(MeshCutTest, AttributesAreInterpolatedAndTheCapHasItsOwn) {
    const Color body{0.8f, 0.2f, 0.1f, 1}, cap{0.9f, 0.9f, 0.3f, 1};
    const Mesh cube = *Meshes::Box({1, 1, 1}, body);
    MeshCutter cutter;
    Mesh neg, pos;
    CutOptions options;
    options.capColor = cap;
    ASSERT_TRUE(cutter.Cut(cube, {{0, 0, 0}, {2, 0, 0}}, neg, pos, options));
    ASSERT_EQ(neg.submeshes.size(), 2u);
    ASSERT_EQ(pos.submeshes.size(), 2u);
    EXPECT_EQ(cutter.stats().capSubmesh, 1);
    for (const Mesh* m : {&neg, &pos}) {
        ASSERT_EQ(m->normals.size(), m->vertices.size());
        ASSERT_EQ(m->uv.size(), m->vertices.size());
        ASSERT_EQ(m->colors.size(), m->vertices.size());
        const float side = m == &neg ? 1.0f : -1.0f;  // the cap faces the part that was cut away
        for (std::uint32_t i : m->submeshes[1]) {
            EXPECT_EQ(m->colors[i], cap);
            EXPECT_TRUE(Vector3::Near(m->normals[i], {side, 0, 0}));
            EXPECT_NEAR(m->vertices[i].x, 0, 1e-6f);
        }
        for (std::uint32_t i : m->submeshes[0]) EXPECT_EQ(m->colors[i], body);
    }
    // The top face's u runs along x from 0 to 1: its points on the cut read u = 0.5.
    int topCutPoints = 0;
    for (std::uint32_t i : neg.submeshes[0]) {
        if (neg.vertices[i].y == 0.5f && neg.normals[i].y == 1.0f && neg.vertices[i].x == 0.0f) {
            EXPECT_NEAR(neg.uv[i].x, 0.5f, 1e-6f);
            ++topCutPoints;
        }
    }
    EXPECT_GT(topCutPoints, 0);
    // Both caps use the same planar mapping, so the cut faces match when put back together.
    auto capUv = [](const Mesh& m, Vector3 p) {
        for (std::uint32_t i : m.submeshes[1])
            if (Vector3::Near(m.vertices[i], p)) return m.uv[i];
        return Vector2{-99, -99};
    };
    const Vector3 corner{0, 0.5f, 0.5f};
    EXPECT_EQ(capUv(neg, corner), capUv(pos, corner));
}

TEST(MeshCutTest, APieceCutAgainKeepsOneCapSlot) {
    MeshCutter cutter;
    Mesh neg, pos, neg2, pos2;
    ASSERT_TRUE(cutter.Cut(*Meshes::Sphere(1, 16, 8), {{0, 0.1f, 0}, {0, 1, 0}}, neg, pos));
    const float before = pos.volume();
    CutOptions again;
    again.capSubmesh = cutter.stats().capSubmesh;
    ASSERT_TRUE(cutter.Cut(pos, {{0.2f, 0, 0}, {1, 0.3f, 0}}, neg2, pos2, again));
    EXPECT_EQ(neg2.submeshes.size(), 2u);
    EXPECT_EQ(pos2.submeshes.size(), 2u);
    EXPECT_EQ(ClosedProblem(neg2), "");
    EXPECT_EQ(ClosedProblem(pos2), "");
    EXPECT_NEAR(neg2.volume() + pos2.volume(), before, 1e-4f);
    // The old cap was cut too: both pieces carry part of it in the same slot.
    EXPECT_GT(pos2.submeshes[1].size(), 3 * cutter.stats().capTriangles);
}

TEST(MeshCutTest, MeshesThatAreNotClosedAreCutWithoutCrashing) {
    MeshCutter cutter;
    Mesh neg, pos;
    // A box without its top: the section is an open chain, left uncapped like the mesh itself.
    ASSERT_TRUE(cutter.Cut(OpenBox(), {{0, 0, 0}, {1, 0, 0}}, neg, pos));
    EXPECT_EQ(cutter.stats().openChains, 1);
    EXPECT_EQ(cutter.stats().capTriangles, 0u);
    // Two whole faces, and three faces of two triangles split in three each.
    EXPECT_EQ(neg.triangleCount() + pos.triangleCount(), 2u * 2 + 3u * 2 * 3);

    // Two cubes sharing an edge (non-manifold there), a repeated triangle, an index out of range
    // and an unused vertex far away: pieces with valid indices, whatever their shape.
    Mesh odd;
    Meshes::Append(odd, *Meshes::Box({1, 1, 1}), Matrix4x4::identity());
    Meshes::Append(odd, *Meshes::Box({1, 1, 1}), Matrix4x4::TRS({1, 1, 0}, Quaternion::identity(), {1, 1, 1}));
    odd.submeshes[0].insert(odd.submeshes[0].end(), {0, 1, 2, 0, 1, 2, 0, 1, 999});
    odd.vertices.push_back({50, 50, 50});
    odd.normals.push_back({0, 1, 0});
    odd.uv.emplace_back();
    odd.colors.push_back(Color::white());
    for (const CutPlane& plane : {CutPlane{{0.5f, 0, 0}, {1, 0, 0}}, CutPlane{{0.5f, 0.5f, 0}, {1, 1, 0}},
                                  CutPlane{{0.2f, 0.1f, 0}, {0.3f, 1, 0.2f}}}) {
        if (!cutter.Cut(odd, plane, neg, pos)) continue;
        for (const Mesh* m : {&neg, &pos})
            for (const auto& s : m->submeshes)
                for (std::uint32_t i : s) ASSERT_LT(i, m->vertices.size());
        EXPECT_GT(neg.triangleCount(), 0u);
        EXPECT_GT(pos.triangleCount(), 0u);
    }

    Mesh broken = UnitCube();
    broken.vertices[3].x = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(cutter.Cut(broken, {{0, 0, 0}, {1, 0, 0}}, neg, pos));
    EXPECT_FALSE(cutter.Cut(Mesh{}, {{0, 0, 0}, {1, 0, 0}}, neg, pos));
}

TEST(MeshCutTest, RepeatedCutsDoNotAllocate) {
    const Mesh sphere = *Meshes::Sphere(1, 32, 16);
    MeshCutter cutter;
    Mesh neg, pos;
    const CutPlane planes[] = {{{0, 0, 0}, {0.3f, 1, 0.1f}}, {{0.1f, 0, 0}, {1, 0.2f, 0}}};
    for (const CutPlane& p : planes) ASSERT_TRUE(cutter.Cut(sphere, p, neg, pos));  // warm up
    StartCountingAllocations();
    bool all = true;
    for (int i = 0; i < 4; ++i)
        for (const CutPlane& p : planes) all &= cutter.Cut(sphere, p, neg, pos);
    EXPECT_EQ(StopCountingAllocations(), 0);
    EXPECT_TRUE(all);
}

}  // namespace
}  // namespace drelk::test

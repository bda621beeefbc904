// The mesh library: procedural shapes are closed and outward, boxes are textured in metres,
// flat shading and normal recalculation keep the shape, Append follows its pose (mirrors
// included).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/mesh/mesh_checks.h"
#include "platform/mesh.h"

namespace drelk::test {
namespace {

constexpr float kPi = 3.14159265f;

struct ShapeCase {
    std::string name;
    std::function<std::shared_ptr<Mesh>()> make;
    float volumeLo, volumeHi;
    Vector3 min, max;
    std::size_t triangles;
    float uvMax = 1;  ///< every UV lies in 0..uvMax on both axes
    friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class ShapeTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTest, ClosedOutwardAndTextured) {
    const ShapeCase& c = GetParam();
    const Color tint{0.2f, 0.4f, 0.6f, 1};
    const std::shared_ptr<Mesh> m = c.make();
    ASSERT_EQ(m->submeshes.size(), 1u);
    EXPECT_EQ(m->triangleCount(), c.triangles);
    EXPECT_EQ(ClosedProblem(*m), "");
    EXPECT_EQ(FacesAgainstNormals(*m), 0);
    EXPECT_GE(m->volume(), c.volumeLo);
    EXPECT_LE(m->volume(), c.volumeHi);
    const Bounds b = m->bounds();
    EXPECT_TRUE(Vector3::Near(b.min(), c.min, 1e-5f)) << b.min().x << " " << b.min().y << " " << b.min().z;
    EXPECT_TRUE(Vector3::Near(b.max(), c.max, 1e-5f)) << b.max().x << " " << b.max().y << " " << b.max().z;
    ASSERT_EQ(m->normals.size(), m->vertices.size());
    ASSERT_EQ(m->uv.size(), m->vertices.size());
    ASSERT_EQ(m->colors.size(), m->vertices.size());
    for (std::size_t i = 0; i < m->vertices.size(); ++i) {
        EXPECT_NEAR(m->normals[i].magnitude(), 1.0f, 1e-4f);
        EXPECT_TRUE(m->uv[i].x >= 0 && m->uv[i].x <= c.uvMax && m->uv[i].y >= 0 && m->uv[i].y <= c.uvMax) << i;
        EXPECT_EQ(m->colors[i], tint);
    }
}

const Color kTint{0.2f, 0.4f, 0.6f, 1};
// Polygon volumes: an n-gon of circumradius r has area n/2 r² sin(2π/n).
const float kDodecagon = 6 * 0.25f * std::sin(2 * kPi / 12);

INSTANTIATE_TEST_SUITE_P(
    Meshes, ShapeTest,
    ::testing::Values(
        ShapeCase{"Box", [] { return Meshes::Box({2, 3, 4}, kTint); }, 24 - 1e-4f, 24 + 1e-4f, {-1, -1.5f, -2}, {1, 1.5f, 2}, 12, 4},
        ShapeCase{"SmoothSphere", [] { return Meshes::Sphere(1, 32, 16, kTint); }, 0.97f * 4.18879f, 4.18879f,
                  {-1, -1, -1}, {1, 1, 1}, 960},
        ShapeCase{"FlatSphere", [] { return Meshes::Sphere(1, 32, 16, kTint, false); }, 0.97f * 4.18879f, 4.18879f,
                  {-1, -1, -1}, {1, 1, 1}, 960},
        // The fewest rings and segments: two fans of three.
        ShapeCase{"TinySphere", [] { return Meshes::Sphere(1, 1, 1, kTint); }, 0.8f, 0.9f, {-0.5f, -1, -0.8660254f},
                  {1, 1, 0.8660254f}, 6},
        ShapeCase{"Cylinder", [] { return Meshes::Cylinder(0.5f, 2, 12, kTint); }, kDodecagon * 2 - 1e-4f,
                  kDodecagon * 2 + 1e-4f, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 48},
        ShapeCase{"Cone", [] { return Meshes::Cone(0.5f, 2, 12, kTint); }, kDodecagon * 2 / 3 - 1e-4f,
                  kDodecagon * 2 / 3 + 1e-4f, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, 24},
        ShapeCase{"Capsule", [] { return Meshes::Capsule(0.5f, 3, 16, kTint); }, 0.95f * 2.0944f, 2.0944f,
                  {-0.5f, -1.5f, -0.5f}, {0.5f, 1.5f, 0.5f}, 16 * 2 * 8},
        // Rounded boxes: a flat core on every axis (eight samples a face side, three bevel facets),
        // and a cube rounded all the way (the cores vanish: a ball of six curved faces). Both sit
        // inside the exact rounded solid (core box grown by a ball of the radius).
        ShapeCase{"RoundedBox", [] { return Meshes::RoundedBox({2, 3, 4}, 0.5f, 3, kTint); }, 0.98f * 22.236f, 22.236f,
                  {-1, -1.5f, -2}, {1, 1.5f, 2}, 6 * 7 * 7 * 2, 4},
        ShapeCase{"RoundedToABall", [] { return Meshes::RoundedBox({1, 1, 1}, 0.9f, 2, kTint); }, 0.85f * 0.5236f, 0.5236f,
                  {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 6 * 4 * 4 * 2},
        ShapeCase{"RoundedBoxWithoutRadiusIsABox", [] { return Meshes::RoundedBox({2, 3, 4}, 0, 3, kTint); }, 24 - 1e-4f,
                  24 + 1e-4f, {-1, -1.5f, -2}, {1, 1.5f, 2}, 12, 4},
        // Shorter than its diameter: a sphere, the two caps sharing the equator.
        ShapeCase{"RoundCapsule", [] { return Meshes::Capsule(0.5f, 0.2f, 8, kTint); }, 0.7f * 0.5236f, 0.5236f,
                  {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 8 * 2 * 3}),
    [](const auto& info) { return info.param.name; });

// Box faces are textured in metres: along every triangle one UV unit is one metre on both axes,
// square (no stretch) and not mirrored, and each face starts at 0 in its bottom-left corner.
TEST(BoxUvTest, EveryFaceRepeatsOncePerMetreFromItsCorner) {
    struct Case {
        const char* name;
        Vector3 size;
    } cases[] = {
        {"UnitCrate", {1, 1, 1}},
        {"Floor", {12, 1, 60}},
        {"LowWall", {4, 1.2f, 0.5f}},
        {"Pillar", {0.6f, 9, 0.6f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<Mesh> m = Meshes::Box(c.size);
        const std::vector<std::uint32_t>& s = m->submeshes[0];
        ASSERT_EQ(m->uv.size(), m->vertices.size());
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vector3 p0 = m->vertices[s[i]], n = m->normals[s[i]];
            const Vector3 e1 = m->vertices[s[i + 1]] - p0, e2 = m->vertices[s[i + 2]] - p0;
            const Vector2 d1 = m->uv[s[i + 1]] - m->uv[s[i]], d2 = m->uv[s[i + 2]] - m->uv[s[i]];
            const float det = d1.x * d2.y - d2.x * d1.y;
            ASSERT_NE(det, 0.0f) << "triangle " << i / 3 << " has no UV area";
            // Where a step of one unit in u and in v moves on the surface.
            const Vector3 alongU = (e1 * d2.y - e2 * d1.y) / det;
            const Vector3 alongV = (e2 * d1.x - e1 * d2.x) / det;
            EXPECT_NEAR(alongU.magnitude(), 1.0f, 1e-4f) << "triangle " << i / 3;
            EXPECT_NEAR(alongV.magnitude(), 1.0f, 1e-4f) << "triangle " << i / 3;
            EXPECT_NEAR(Vector3::Dot(alongU, alongV), 0.0f, 1e-4f) << "triangle " << i / 3;
            // u right and v up seen from outside: in our left-handed frame right × up points in.
            EXPECT_NEAR(Vector3::Dot(Vector3::Cross(alongU, alongV), n), -1.0f, 1e-4f) << "triangle " << i / 3;
        }
        // Four vertices per face: the lowest UV is the corner at 0, the highest the face's size.
        for (std::size_t f = 0; f < 6; ++f) {
            Vector2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
            Vector3 extent{};
            for (std::size_t k = 4 * f; k < 4 * f + 4; ++k) {
                lo = {std::min(lo.x, m->uv[k].x), std::min(lo.y, m->uv[k].y)};
                hi = {std::max(hi.x, m->uv[k].x), std::max(hi.y, m->uv[k].y)};
                for (std::size_t j = 4 * f; j < 4 * f + 4; ++j) {
                    const Vector3 d = m->vertices[k] - m->vertices[j];
                    extent = {std::max(extent.x, std::fabs(d.x)), std::max(extent.y, std::fabs(d.y)),
                              std::max(extent.z, std::fabs(d.z))};
                }
            }
            SCOPED_TRACE("face " + std::to_string(f));
            EXPECT_EQ(lo, Vector2(0, 0));
            // The face's two spans (the third, along its normal, is 0) are its UV range.
            float spans[3] = {extent.x, extent.y, extent.z};
            std::sort(spans, spans + 3);
            EXPECT_NEAR(spans[0], 0.0f, 1e-6f);
            EXPECT_NEAR(std::min(hi.x, hi.y), spans[1], 1e-4f);
            EXPECT_NEAR(std::max(hi.x, hi.y), spans[2], 1e-4f);
        }
    }
}

TEST(MeshTest, FlatShadingGivesEachFaceItsOwnVerticesAndKeepsTheShape) {
    Mesh m = *Meshes::Sphere(1, 12, 6);
    const Mesh smooth = m;
    m.MakeFlatShaded();
    ASSERT_EQ(m.vertices.size(), 3 * smooth.triangleCount());
    EXPECT_EQ(m.triangleCount(), smooth.triangleCount());
    EXPECT_EQ(ClosedProblem(m), "");
    EXPECT_NEAR(m.volume(), smooth.volume(), 1e-5f);
    const auto& s = m.submeshes[0];
    const auto& was = smooth.submeshes[0];
    for (std::size_t i = 0; i < s.size(); i += 3) {
        const Vector3 a = m.vertices[s[i]], b = m.vertices[s[i + 1]], c = m.vertices[s[i + 2]];
        const Vector3 face = Vector3::Cross(b - a, c - a).normalized();
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(Vector3::Near(m.normals[s[i + k]], face, 1e-5f));
            EXPECT_EQ(m.uv[s[i + k]], smooth.uv[was[i + k]]);
        }
    }
}

TEST(MeshTest, RecalculatedNormalsAverageOverSharedIndicesOnly) {
    // A regular tetrahedron with shared corners: each corner's normal points away from the centre.
    Mesh tet;
    tet.vertices = {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}};
    tet.submeshes = {{0, 1, 2, 0, 3, 1, 0, 2, 3, 1, 3, 2}};
    ASSERT_GT(tet.volume(), 0);
    tet.RecalculateNormals();
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(Vector3::Near(tet.normals[i], tet.vertices[i].normalized(), 1e-5f));

    // The box's faces have their own corners, so its hard edges stay hard.
    Mesh box = *Meshes::Box({1, 2, 3});
    const std::vector<Vector3> faceNormals = box.normals;
    box.RecalculateNormals();
    for (std::size_t i = 0; i < faceNormals.size(); ++i) EXPECT_TRUE(Vector3::Near(box.normals[i], faceNormals[i], 1e-5f));
}

struct PoseCase {
    std::string name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    friend void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }
};

class AppendTest : public ::testing::TestWithParam<PoseCase> {};

TEST_P(AppendTest, PartFollowsPoseAndStaysOutward) {
    const PoseCase& c = GetParam();
    Mesh into = *Meshes::Sphere(0.5f, 8, 4);
    const float sphereVolume = into.volume();
    const std::size_t before = into.vertices.size();
    const Mesh part = *Meshes::Box({1, 2, 3});
    Meshes::Append(into, part, Matrix4x4::TRS(c.position, c.rotation, c.scale));

    ASSERT_EQ(into.vertices.size(), before + part.vertices.size());
    ASSERT_EQ(into.normals.size(), into.vertices.size());
    EXPECT_EQ(into.triangleCount(), 8u * 2 * 3 + 12);
    EXPECT_EQ(ClosedProblem(into), "");
    EXPECT_EQ(FacesAgainstNormals(into), 0);
    const float det = std::fabs(c.scale.x * c.scale.y * c.scale.z);
    EXPECT_NEAR(into.volume(), sphereVolume + 6 * det, 1e-3f);
    for (std::size_t i = before; i < into.vertices.size(); ++i) EXPECT_NEAR(into.normals[i].magnitude(), 1, 1e-5f);
    // The first corner of the part lands where the pose puts it.
    const Vector3 expected = c.position + c.rotation * Vector3::Scale(part.vertices[0], c.scale);
    EXPECT_TRUE(Vector3::Near(into.vertices[before], expected, 1e-5f));
}

INSTANTIATE_TEST_SUITE_P(Meshes, AppendTest,
                         ::testing::Values(PoseCase{"Moved", {3, 0, 0}, Quaternion::identity(), {1, 1, 1}},
                                           PoseCase{"Turned", {0, 4, 1}, Quaternion::Euler(30, 45, 10), {1, 1, 1}},
                                           PoseCase{"Stretched", {0, 0, 5}, Quaternion::Euler(0, 90, 0), {2, 1, 0.5f}},
                                           PoseCase{"Mirrored", {-4, 0, 0}, Quaternion::Euler(0, 20, 0), {-1, 1, 1}}),
                         [](const auto& info) { return info.param.name; });

TEST(MeshTest, AppendFillsAttributesOnlyOneSideHas) {
    Mesh into;
    into.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    into.submeshes = {{0, 1, 2}};
    Mesh part = into;
    part.colors.assign(3, Color::red());
    part.submeshes = {{}, {0, 2, 1}};  // second material slot
    Meshes::Append(into, part, Matrix4x4::identity());
    ASSERT_EQ(into.colors.size(), 6u);
    EXPECT_EQ(into.colors[0], Color::white());
    EXPECT_EQ(into.colors[3], Color::red());
    EXPECT_TRUE(into.normals.empty());
    ASSERT_EQ(into.submeshes.size(), 2u);
    EXPECT_EQ(into.submeshes[1], (std::vector<std::uint32_t>{3, 5, 4}));

    // An empty mesh simply takes the part's layout.
    Mesh empty;
    Meshes::Append(empty, *Meshes::Box({1, 1, 1}), Matrix4x4::identity());
    EXPECT_EQ(empty.normals.size(), 24u);
    EXPECT_EQ(empty.uv.size(), 24u);
}

TEST(MeshTest, BoundsOfEmptyAndOffsetMeshes) {
    const Bounds none = Mesh{}.bounds();
    EXPECT_EQ(none.center, Vector3::zero());
    EXPECT_EQ(none.extents, Vector3::zero());
    Mesh m;
    Meshes::Append(m, *Meshes::Box({2, 2, 2}), Matrix4x4::TRS({10, 0, -3}, Quaternion::identity(), {1, 1, 1}));
    EXPECT_TRUE(Vector3::Near(m.bounds().min(), {9, -1, -4}));
    EXPECT_TRUE(Vector3::Near(m.bounds().size(), {2, 2, 2}));
    EXPECT_NEAR(m.volume(), 8, 1e-4f);  // far from the origin, still exact
}

}  // namespace
}  // namespace drelk::test

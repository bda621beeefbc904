/*
 * Turns a collider component into a Bullet shape in two stages. KeyOf copies the geometry fields
 * into a small key that is cheap to compare, and BuildShape makes the shape from that key and the
 * lossy scale. The kind comes from KindOf, whose dynamic casts are done once so that the polled
 * KeyOf can cast statically. Both stages find hull points through the same helper, so the key
 * describes the storage the hull is built from.
 */
#include "engine/physics/shapes.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_convert.h"

namespace drelk::physics_detail {

namespace {
// Bullet keeps convex shapes this far apart (a box's margin lies inside its faces, a hull's
// outside them): small enough not to show, large enough for stable contacts.
constexpr float kBoxMargin = 0.04f;
constexpr float kHullMargin = 0.01f;
// Lower limit for half extents and radii, so a zero size or scale still gives a shape with some
// volume.
constexpr float kMinExtent = 0.001f;

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
float MaxOf(Vector3 v) { return std::max(v.x, std::max(v.y, v.z)); }

// The collider's own points win over the MeshFilter's mesh. The result points into the component
// or the mesh, so it is for immediate use, not for keeping.
const std::vector<Vector3>* HullPoints(const MeshCollider& m) {
    if (!m.points.empty()) return &m.points;
    const MeshFilter* filter = m.GetComponent<MeshFilter>();
    if (filter && filter->mesh && !filter->mesh->vertices.empty()) return &filter->mesh->vertices;
    return nullptr;
}
}  // namespace

ShapeKind KindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
    if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
    if (dynamic_cast<const MeshCollider*>(&c)) return ShapeKind::Hull;
    return ShapeKind::None;
}

// `kind` must be what KindOf gave for this same collider, since the static casts are not checked.
ShapeKey KeyOf(const Collider& c, ShapeKind kind) {
    // Polled every step for every collider: static casts on the kind found once at join.
    ShapeKey k;
    k.kind = kind;
    switch (kind) {
        case ShapeKind::None:
            break;
        case ShapeKind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            k.center = box.center;
            k.dims = box.size;
            break;
        }
        case ShapeKind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            k.center = sphere.center;
            k.dims = {sphere.radius, 0, 0};
            break;
        }
        case ShapeKind::Capsule: {
            const auto& capsule = static_cast<const CapsuleCollider&>(c);
            k.center = capsule.center;
            k.dims = {capsule.radius, capsule.height, 0};
            // Values outside the three axes go to the nearest one: 5 becomes 2, the z axis.
            k.direction = std::clamp(capsule.direction, 0, 2);
            break;
        }
        case ShapeKind::Hull: {
            const std::vector<Vector3>* points = HullPoints(static_cast<const MeshCollider&>(c));
            if (!points) {
                // A hull without points changes kind, so its key differs from the one it gets when
                // points appear.
                k.kind = ShapeKind::None;
                break;
            }
            // Address and count stand for the points, which keeps polling from walking every
            // vertex.
            k.source = points->data();
            k.count = points->size();
            break;
        }
    }
    return k;
}

std::unique_ptr<btCollisionShape> BuildShape(const Collider& c, const ShapeKey& key, Vector3 scale) {
    // Boxes, spheres and capsules look the same when mirrored, so a negative scale counts by its
    // size only. The hull below uses the signed scale, because mirroring moves its points.
    const Vector3 s = Abs(scale);
    switch (key.kind) {
        case ShapeKind::None:
            return nullptr;
        case ShapeKind::Box: {
            // Bullet takes half extents: size 2 at scale 3 gives 3, and a flat side of 0 gives
            // 0.001.
            const Vector3 half = Vector3::Max(Vector3::Scale(Abs(key.dims), s) * 0.5f, Vector3::one() * kMinExtent);
            auto box = std::make_unique<btBoxShape>(ToBt(half));
            // The margin is taken from inside the faces; keep it well inside thin boxes.
            const float smallest = std::min(half.x, std::min(half.y, half.z));
            // A half extent of 0.1 gives a margin of 0.02; from 0.2 upwards the usual 0.04
            // applies.
            box->setMargin(std::min(kBoxMargin, smallest * 0.2f));
            return box;
        }
        case ShapeKind::Sphere:
            // A sphere cannot become an ellipsoid, so the largest axis decides: radius 0.5 at
            // scale (1, 2, 3) becomes 1.5.
            return std::make_unique<btSphereShape>(std::max(std::fabs(key.dims.x) * MaxOf(s), kMinExtent));
        case ShapeKind::Capsule: {
            const int axis = key.direction;
            const float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            const float along = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
            const float radius = std::max(std::fabs(key.dims.x) * across, kMinExtent);
            // Bullet wants the distance between the cap centres, not the full height. Height 2
            // with radius 0.5 leaves 1; height 0.8 leaves 0, which is a sphere.
            const float between = std::max(std::fabs(key.dims.y) * along - 2 * radius, 0.0f);
            if (axis == 0) return std::make_unique<btCapsuleShapeX>(radius, between);
            if (axis == 2) return std::make_unique<btCapsuleShapeZ>(radius, between);
            return std::make_unique<btCapsuleShape>(radius, between);
        }
        case ShapeKind::Hull: {
            const std::vector<Vector3>* points = HullPoints(static_cast<const MeshCollider&>(c));
            if (!points) return nullptr;
            auto hull = std::make_unique<btConvexHullShape>();
            // `false` puts off recomputing the bounding box for each point; it is done once at the
            // end.
            for (const Vector3& p : *points) hull->addPoint(ToBt(Vector3::Scale(p, scale)), false);
            // Keep only the hull's corners: meshes bring many inner and repeated vertices.
            hull->optimizeConvexHull();
            hull->setMargin(kHullMargin);
            hull->recalcLocalAabb();  // the cached box includes the margin of the time
            return hull;
        }
    }
    return nullptr;
}

}  // namespace drelk::physics_detail

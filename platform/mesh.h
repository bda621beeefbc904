#pragma once
/// Triangle meshes and the component that holds one.
///
/// A mesh is plain data: vertices with optional per-vertex normals, UVs and colours, and one
/// triangle list per material slot (submesh). Meshes are shared, immutable assets once handed to
/// a MeshFilter (`std::shared_ptr<const Mesh>`); code that changes geometry (the slicer, mesh
/// combining) builds a new Mesh. Units: metres; winding: clockwise seen from the front face
/// (left-handed convention), normals point out.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

struct Bounds {
    Vector3 center{};
    Vector3 extents{};  ///< half the size
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
};

struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;  ///< empty or one per vertex
    std::vector<Vector2> uv;       ///< empty or one per vertex
    std::vector<Color> colors;     ///< empty or one per vertex
    /// Triangle vertex indices per material slot (three per triangle).
    std::vector<std::vector<std::uint32_t>> submeshes;

    std::size_t triangleCount() const {
        std::size_t n = 0;
        for (const auto& s : submeshes) n += s.size() / 3;
        return n;
    }
    /// Smallest axis-aligned box around the vertices (all zero for an empty mesh).
    Bounds bounds() const;
    /// Enclosed volume in m³ of a closed, outward-wound mesh (every submesh counts). Positive when
    /// the winding is right; an open mesh gives a number with no meaning, never a failure.
    float volume() const;
    /// Flat normals: every triangle gets its own three vertices (the low-poly look).
    void MakeFlatShaded();
    /// Smooth normals from the triangles (shared vertices keep one averaged normal, weighted by
    /// triangle area; vertices that share a position but not an index keep their own).
    void RecalculateNormals();
};

/// Procedural meshes (centred on the origin, one submesh, one colour, flat shaded unless said).
/// Each is closed (every edge shared by exactly two triangles, counting positions) with outward
/// normals. Round shapes have their axis along Y; counts below the minimum (3 segments, 2 rings)
/// are raised to it. UVs: box faces run in metres from the face's bottom-left corner seen from
/// outside (u right, v up: a 2 × 3 face spans 0..2 × 0..3, a unit box 0..1); round sides
/// go u 0..1 around (from +X toward +Z) and v 0..1 from bottom to top; flat ends are mapped
/// from above, 0..1 across the diameter.
namespace Meshes {
std::shared_ptr<Mesh> Box(Vector3 size, Color color = Color::white());
/// A UV sphere: `segments` around, `rings` from pole to pole (triangles = 2·segments·(rings−1)).
std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings, Color color = Color::white(), bool smooth = true);
std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, Color color = Color::white());
/// Base at y = −height/2, tip at +height/2.
std::shared_ptr<Mesh> Cone(float radius, float height, int segments, Color color = Color::white());
/// `height` end to end, caps included (raised to 2·radius); each cap has segments/4 rings (at least 2).
std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, Color color = Color::white());
/// A box whose edges and corners are rounded with `radius` (at most half the smallest side; 0 or
/// less: Box), each bevel in `steps` facets (at least 1). Textured like Box, from the sharp box.
std::shared_ptr<Mesh> RoundedBox(Vector3 size, float radius, int steps, Color color = Color::white());
/// Appends `part` transformed by `pose` into `into` (same submesh index as in `part`). Normals
/// follow the pose (non-uniform scale included); a mirroring pose flips the winding so faces
/// stay outward. An empty `into` takes the part's attributes; otherwise an attribute only one
/// side has is filled in for the other (normal up, UV zero, colour white).
void Append(Mesh& into, const Mesh& part, const Matrix4x4& pose);
}  // namespace Meshes

/// Holds the mesh an object is drawn, cut and collided with.
class MeshFilter : public Component {
    DRELK_COMPONENT(MeshFilter, Component)
public:
    std::shared_ptr<const Mesh> mesh;
    // The mesh is set by code, not content; a copy of the object draws the same mesh.
    static void Describe(TypeBuilder<MeshFilter>& t) {
        t.CopyAlso([](MeshFilter& d, const MeshFilter& s) { d.mesh = s.mesh; });
    }
};

}  // namespace drelk

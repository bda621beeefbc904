// Mesh data operations: bounds, volume, normals, flat shading, appending.
#include <cmath>

#include "platform/mesh.h"

namespace drelk {

namespace {

// Derives data from an indexed triangle mesh (bounds, signed volume, smooth or flat normals) and
// merges one mesh into another under a pose. The bounds look at vertices alone, while the other
// calculations walk each submesh three indices at a time and ignore one or two left over. Wherever
// a normal comes out as zero, up takes its place, so lighting gets a usable direction.
Vector3 FaceCross(const std::vector<Vector3>& v, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return Vector3::Cross(v[b] - v[a], v[c] - v[a]);
}

// The indices are unsigned, so the upper limit is the only test needed. FaceCross indexes without
// checking, so this test has to come first.
bool ValidTriangle(std::size_t vertexCount, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    return a < vertexCount && b < vertexCount && c < vertexCount;
}

}  // namespace

Bounds Mesh::bounds() const {
    // An empty mesh has no vertices[0] to start from and gets default bounds.
    if (vertices.empty()) return {};
    Vector3 lo = vertices[0], hi = vertices[0];
    for (const Vector3& p : vertices) {
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    // The pair is centre and half size: x from 2 to 6 gives centre 4 and half size 2.
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f};
}

float Mesh::volume() const {
    // Divergence theorem over tetrahedra from a point near the mesh (not the origin), in double,
    // so a mesh far from the origin keeps its precision.
    const Vector3 o = bounds().center;
    double sum = 0;
    for (const auto& s : submeshes) {
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            if (!ValidTriangle(vertices.size(), s[i], s[i + 1], s[i + 2])) continue;
            // Each term is six times the signed volume of the tetrahedron from o to one triangle.
            // In a closed mesh the parts outside the surface cancel, and outward winding makes the
            // sum positive. An open mesh gives a number that depends on o.
            const Vector3 a = vertices[s[i]] - o, b = vertices[s[i + 1]] - o, c = vertices[s[i + 2]] - o;
            const double bx = b.x, by = b.y, bz = b.z, cx = c.x, cy = c.y, cz = c.z;
            sum += a.x * (by * cz - bz * cy) + a.y * (bz * cx - bx * cz) + a.z * (bx * cy - by * cx);
        }
    }
    return static_cast<float>(sum / 6.0);
}

void Mesh::RecalculateNormals() {
    std::vector<Vector3> sum(vertices.size());
    for (const auto& s : submeshes) {
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            if (!ValidTriangle(vertices.size(), s[i], s[i + 1], s[i + 2])) continue;
            // The unnormalised cross product weights each face by its area.
            const Vector3 n = FaceCross(vertices, s[i], s[i + 1], s[i + 2]);
            // Faces blend only where they share an index. Vertices doubled at a seam keep separate
            // normals even at the same position.
            sum[s[i]] += n;
            sum[s[i + 1]] += n;
            sum[s[i + 2]] += n;
        }
    }
    for (Vector3& n : sum) {
        const Vector3 u = n.normalized();
        // A vertex that no triangle uses, or whose faces cancel out, has a zero sum.
        n = u == Vector3::zero() ? Vector3::up() : u;
    }
    normals = std::move(sum);
}

void Mesh::MakeFlatShaded() {
    // An attribute without exactly one entry per vertex cannot be looked up by index, so it is
    // dropped from the result.
    const bool hasUv = uv.size() == vertices.size();
    const bool hasColors = colors.size() == vertices.size();
    Mesh flat;
    const std::size_t corners = triangleCount() * 3;
    flat.vertices.reserve(corners);
    flat.normals.reserve(corners);
    if (hasUv) flat.uv.reserve(corners);
    if (hasColors) flat.colors.reserve(corners);
    // Submesh numbers are kept, even for a submesh that ends up empty.
    flat.submeshes.resize(submeshes.size());
    for (std::size_t k = 0; k < submeshes.size(); ++k) {
        const auto& s = submeshes[k];
        auto& out = flat.submeshes[k];
        out.reserve(s.size());
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            if (!ValidTriangle(vertices.size(), s[i], s[i + 1], s[i + 2])) continue;
            Vector3 n = FaceCross(vertices, s[i], s[i + 1], s[i + 2]).normalized();
            if (n == Vector3::zero()) n = Vector3::up();
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t src = s[i + c];
                // The new index is the vertex count before the push, so this line must come first.
                // The first triangle gets 0, 1, 2 and the second 3, 4, 5.
                out.push_back(static_cast<std::uint32_t>(flat.vertices.size()));
                flat.vertices.push_back(vertices[src]);
                flat.normals.push_back(n);
                if (hasUv) flat.uv.push_back(uv[src]);
                if (hasColors) flat.colors.push_back(colors[src]);
            }
        }
    }
    *this = std::move(flat);
}

namespace Meshes {

// Submesh k of the part is added to submesh k of the target. The two must be different meshes,
// because the part is read while the target grows.
void Append(Mesh& into, const Mesh& part, const Matrix4x4& pose) {
    const std::size_t base = into.vertices.size();
    const std::size_t n = part.vertices.size();
    const bool partNormals = part.normals.size() == n;
    const bool partUv = part.uv.size() == n;
    const bool partColors = part.colors.size() == n;
    // In an empty target each missing attribute would match a vertex count of zero, so the part
    // alone decides.
    bool hasNormals = partNormals, hasUv = partUv, hasColors = partColors;
    if (base > 0) {
        // Keep an attribute when either side has it; fill the side that lacks it.
        hasNormals = partNormals || into.normals.size() == base;
        hasUv = partUv || into.uv.size() == base;
        hasColors = partColors || into.colors.size() == base;
    }
    if (hasNormals) into.normals.resize(base, Vector3::up());
    if (hasUv) into.uv.resize(base, Vector2{});
    if (hasColors) into.colors.resize(base, Color::white());

    // Normals go through the inverse transpose of the linear part: its cofactor matrix divided by
    // the determinant (only the sign of the determinant matters once normalised).
    const Vector3 c0{pose.m[0][0], pose.m[0][1], pose.m[0][2]};
    const Vector3 c1{pose.m[1][0], pose.m[1][1], pose.m[1][2]};
    const Vector3 c2{pose.m[2][0], pose.m[2][1], pose.m[2][2]};
    const float det = Vector3::Dot(c0, Vector3::Cross(c1, c2));
    const float sign = det < 0 ? -1.0f : 1.0f;
    // With a scale of 2 along X these are (1,0,0), (0,2,0) and (0,0,2), so the normal (1,1,0)
    // turns to (1,2,0) before normalising and stays perpendicular to the stretched surface.
    const Vector3 r0 = Vector3::Cross(c1, c2) * sign, r1 = Vector3::Cross(c2, c0) * sign, r2 = Vector3::Cross(c0, c1) * sign;

    into.vertices.reserve(base + n);
    for (const Vector3& p : part.vertices) into.vertices.push_back(pose.MultiplyPoint3x4(p));
    if (hasNormals) {
        for (std::size_t i = 0; i < n; ++i) {
            if (!partNormals) {
                into.normals.push_back(Vector3::up());
                continue;
            }
            const Vector3 v = part.normals[i];
            const Vector3 t = (r0 * v.x + r1 * v.y + r2 * v.z).normalized();
            into.normals.push_back(t == Vector3::zero() ? Vector3::up() : t);
        }
    }
    if (hasUv) {
        if (partUv) into.uv.insert(into.uv.end(), part.uv.begin(), part.uv.end());
        else into.uv.resize(base + n, Vector2{});
    }
    if (hasColors) {
        if (partColors) into.colors.insert(into.colors.end(), part.colors.begin(), part.colors.end());
        else into.colors.resize(base + n, Color::white());
    }

    if (into.submeshes.size() < part.submeshes.size()) into.submeshes.resize(part.submeshes.size());
    const bool mirror = det < 0;
    for (std::size_t k = 0; k < part.submeshes.size(); ++k) {
        const auto& s = part.submeshes[k];
        auto& out = into.submeshes[k];
        out.reserve(out.size() + s.size());
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            const auto a = static_cast<std::uint32_t>(base + s[i]);
            const auto b = static_cast<std::uint32_t>(base + s[i + 1]);
            const auto c = static_cast<std::uint32_t>(base + s[i + 2]);
            out.push_back(a);
            // A mirroring pose turns faces inside out, and swapping two corners turns them back:
            // with base 8, triangle 0, 1, 2 becomes 8, 10, 9.
            out.push_back(mirror ? c : b);
            out.push_back(mirror ? b : c);
        }
    }
}

}  // namespace Meshes

}  // namespace drelk

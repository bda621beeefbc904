#pragma once
// Checks shared by the mesh and slicer tests: closedness counted by positions (not vertex
// indices, so flat-shaded and capped meshes count), and faces that point the way their normals say.
#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/mesh.h"

namespace drelk::test {

using PosKey = std::tuple<float, float, float>;
inline PosKey KeyOf(Vector3 p) { return {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}; }

/// Empty when every edge (by position) is used once in each direction — closed and consistently
/// wound; otherwise the first problem found. Zero-length edges are ignored.
inline std::string ClosedProblem(const Mesh& m) {
    std::map<std::pair<PosKey, PosKey>, int> directed;
    for (const auto& s : m.submeshes)
        for (std::size_t i = 0; i + 2 < s.size(); i += 3)
            for (int e = 0; e < 3; ++e) {
                const PosKey a = KeyOf(m.vertices[s[i + e]]), b = KeyOf(m.vertices[s[i + (e + 1) % 3]]);
                if (a != b) ++directed[{a, b}];
            }
    if (directed.empty()) return "no triangles";
    for (const auto& [edge, count] : directed) {
        auto it = directed.find({edge.second, edge.first});
        const int back = it == directed.end() ? 0 : it->second;
        if (count != 1 || back != 1) {
            std::ostringstream os;
            const auto& [ax, ay, az] = edge.first;
            const auto& [bx, by, bz] = edge.second;
            os << "edge (" << ax << "," << ay << "," << az << ")->(" << bx << "," << by << "," << bz << ") used "
               << count << " times, its reverse " << back;
            return os.str();
        }
    }
    return {};
}

/// Number of triangles whose winding disagrees with their vertices' normals (0 when the mesh has
/// none). Flat triangles (three points in a line, as caps may have along a straight edge) are
/// skipped: they have no side to face.
inline int FacesAgainstNormals(const Mesh& m) {
    if (m.normals.size() != m.vertices.size()) return 0;
    int bad = 0;
    for (const auto& s : m.submeshes)
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vector3 a = m.vertices[s[i]], b = m.vertices[s[i + 1]], c = m.vertices[s[i + 2]];
            const Vector3 f = Vector3::Cross(b - a, c - a);
            const float longest = std::max({(b - a).sqrMagnitude(), (c - b).sqrMagnitude(), (a - c).sqrMagnitude()});
            if (f.magnitude() <= 1e-5f * longest) continue;
            const Vector3 n = m.normals[s[i]] + m.normals[s[i + 1]] + m.normals[s[i + 2]];
            if (Vector3::Dot(f, n) <= 0) ++bad;
        }
    return bad;
}

}  // namespace drelk::test

/*
 * Reduces a large mesh to its outermost vertices by testing each vertex against a set of
 * directions and keeping the farthest index for each. Small meshes are copied whole; otherwise the
 * six axes come first, the remaining directions spiral over the sphere, and repeated winners are
 * merged at the end.
 */
#include "engine/slicer/hull_points.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace drelk {

namespace {
constexpr int kMaxDirections = 256;
}

void HullPoints(const Mesh& mesh, int maxPoints, std::vector<Vector3>& out) {
    out.clear();
    const std::vector<Vector3>& v = mesh.vertices;
    maxPoints = std::clamp(maxPoints, 6, kMaxDirections);
    if (v.size() <= static_cast<std::size_t>(maxPoints)) {
        out.assign(v.begin(), v.end());
        return;
    }
    // Directions as separate arrays, so the inner loop below runs over them in vector lanes.
    std::array<float, kMaxDirections> dx{}, dy{}, dz{}, best{};
    std::array<std::int32_t, kMaxDirections> at{};
    const int count = maxPoints;
    const float axes[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (int j = 0; j < 6; ++j) dx[j] = axes[j][0], dy[j] = axes[j][1], dz[j] = axes[j][2];
    const int spread = count - 6;
    const float golden = Mathf::PI * (3.0f - std::sqrt(5.0f));
    for (int j = 0; j < spread; ++j) {
        // Heights sit mid-band, clear of the poles the axes already cover: spread 4 gives 0.75,
        // 0.25, -0.25, -0.75. At spread 0 the loop is skipped, so nothing divides by zero.
        const float y = 1.0f - 2.0f * (static_cast<float>(j) + 0.5f) / static_cast<float>(spread);
        const float r = std::sqrt(std::max(0.0f, 1.0f - y * y));
        const float a = golden * static_cast<float>(j);
        dx[6 + j] = r * std::cos(a);
        dy[6 + j] = y;
        dz[6 + j] = r * std::sin(a);
    }
    for (int j = 0; j < count; ++j) best[j] = -Mathf::Infinity;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const float px = v[i].x, py = v[i].y, pz = v[i].z;
        const auto index = static_cast<std::int32_t>(i);
        for (int j = 0; j < count; ++j) {
            const float d = px * dx[j] + py * dy[j] + pz * dz[j];
            // Strict comparison: the lowest index wins a tie.
            const bool better = d > best[j];
            best[j] = better ? d : best[j];
            at[j] = better ? index : at[j];
        }
    }
    // One vertex can win several directions; sorting puts its copies side by side for unique and
    // keeps mesh order.
    std::sort(at.begin(), at.begin() + count);
    const auto end = std::unique(at.begin(), at.begin() + count);
    for (auto it = at.begin(); it != end; ++it) out.push_back(v[static_cast<std::size_t>(*it)]);
}

}  // namespace drelk

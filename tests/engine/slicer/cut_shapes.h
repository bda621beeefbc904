#pragma once
// Test meshes for the slicer: shapes made of unit cells (concave and holed solids with no
// T-junctions) and an open box.
#include <algorithm>
#include <array>
#include <vector>

#include "platform/mesh.h"

namespace drelk::test {

/// A solid of unit cubes at the given integer cells: only faces between a filled and an empty
/// cell, each with its own four vertices (like Meshes::Box), wound clockwise from outside.
inline Mesh Cells(const std::vector<std::array<int, 3>>& cells) {
    auto filled = [&](int x, int y, int z) {
        return std::find(cells.begin(), cells.end(), std::array<int, 3>{x, y, z}) != cells.end();
    };
    struct Face {
        int dx, dy, dz;
        Vector3 u, v;  // right and up seen from outside
    };
    const Face faces[] = {{1, 0, 0, {0, 0, 1}, {0, 1, 0}},  {-1, 0, 0, {0, 0, -1}, {0, 1, 0}},
                          {0, 1, 0, {1, 0, 0}, {0, 0, 1}},  {0, -1, 0, {-1, 0, 0}, {0, 0, 1}},
                          {0, 0, 1, {-1, 0, 0}, {0, 1, 0}}, {0, 0, -1, {1, 0, 0}, {0, 1, 0}}};
    Mesh m;
    m.submeshes.resize(1);
    for (const auto& c : cells)
        for (const Face& f : faces) {
            if (filled(c[0] + f.dx, c[1] + f.dy, c[2] + f.dz)) continue;
            const Vector3 n{static_cast<float>(f.dx), static_cast<float>(f.dy), static_cast<float>(f.dz)};
            const Vector3 center = Vector3{c[0] + 0.5f, c[1] + 0.5f, c[2] + 0.5f} + n * 0.5f;
            const Vector3 u = f.u * 0.5f, v = f.v * 0.5f;
            const auto base = static_cast<std::uint32_t>(m.vertices.size());
            for (const Vector3& p : {center - u - v, center - u + v, center + u + v, center + u - v}) {
                m.vertices.push_back(p);
                m.normals.push_back(n);
            }
            for (std::uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.submeshes[0].push_back(base + i);
        }
    return m;
}

/// An L in the XY plane, one cell deep: three cells, volume 3.
inline Mesh LShape() { return Cells({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}); }

/// A 3×3 ring of cells around a hole along Z, one cell deep: volume 8.
inline Mesh Frame() {
    std::vector<std::array<int, 3>> cells;
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y)
            if (x != 1 || y != 1) cells.push_back({x, y, 0});
    return Cells(cells);
}

/// A unit cube without its top face.
inline Mesh OpenBox() {
    Mesh m = *Meshes::Box({1, 1, 1});
    auto& s = m.submeshes[0];
    s.erase(s.begin() + 12, s.begin() + 18);  // the third face in Box's order is +Y
    return m;
}

}  // namespace drelk::test

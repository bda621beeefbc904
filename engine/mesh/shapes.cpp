// Procedural meshes: box, and the round shapes turned about Y from a profile of rows.
//
// Winding: with rows listed from the top down and segments going from +X toward +Z, the
// triangles (top j, top j+1, bottom j) and (top j+1, bottom j+1, bottom j) face outward in our
// left-handed convention; a row of radius zero is a pole and its band is a fan.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/mesh.h"

namespace drelk::Meshes {

namespace {

struct Row {
    float y = 0;
    float radius = 0;  ///< 0: a pole (one point)
    float v = 0;       ///< texture coordinate along the profile
};

class Builder {
public:
    Builder(Mesh& m, Color color) : m_(m), color_(color) { m_.submeshes.resize(1); }
    std::uint32_t Add(Vector3 p, Vector2 uv) {
        m_.vertices.push_back(p);
        m_.uv.push_back(uv);
        m_.colors.push_back(color_);
        return static_cast<std::uint32_t>(m_.vertices.size() - 1);
    }
    void Tri(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        auto& s = m_.submeshes[0];
        s.push_back(a);
        s.push_back(b);
        s.push_back(c);
    }

private:
    Mesh& m_;
    Color color_;
};

// Turns the profile about Y. Bands whose rows share a height are flat ends and get their own
// vertices with a top-down mapping; the other bands share row vertices (so smooth normals can
// be shared too).
void Lathe(Mesh& m, Color color, const std::vector<Row>& rows, int segments) {
    Builder b(m, color);
    std::vector<float> cs(segments + 1), sn(segments + 1);
    for (int j = 0; j <= segments; ++j) {
        // j == segments is the seam: the same angle as j == 0, so the positions match exactly.
        const float a = 2.0f * Mathf::PI * static_cast<float>(j % segments) / static_cast<float>(segments);
        cs[j] = std::cos(a);
        sn[j] = std::sin(a);
    }
    float maxRadius = 0;
    for (const Row& r : rows) maxRadius = std::max(maxRadius, r.radius);
    const float planarScale = maxRadius > 0 ? 0.5f / maxRadius : 0.0f;

    auto point = [&](const Row& r, int j) {
        if (r.radius == 0) return Vector3{0, r.y, 0};
        return Vector3{r.radius * cs[j], r.y, r.radius * sn[j]};
    };
    // One row of vertices: a ring (segments + 1, the seam doubled) or a pole (one per segment,
    // each with its own u so the texture does not pinch).
    auto addRow = [&](const Row& r, bool planar) {
        const auto first = static_cast<std::uint32_t>(m.vertices.size());
        const int count = r.radius == 0 ? segments : segments + 1;
        for (int j = 0; j < count; ++j) {
            const Vector3 p = point(r, j);
            Vector2 uv;
            if (planar) uv = {p.x * planarScale + 0.5f, p.z * planarScale + 0.5f};
            else if (r.radius == 0) uv = {(static_cast<float>(j) + 0.5f) / static_cast<float>(segments), r.v};
            else uv = {static_cast<float>(j) / static_cast<float>(segments), r.v};
            b.Add(p, uv);
        }
        return first;
    };

    std::vector<std::uint32_t> shared(rows.size());
    std::vector<bool> made(rows.size(), false);
    for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
        const Row& top = rows[i];
        const Row& bottom = rows[i + 1];
        const bool planar = top.y == bottom.y;
        std::uint32_t t, u;
        if (planar) {
            t = addRow(top, true);
            u = addRow(bottom, true);
        } else {
            for (std::size_t k : {i, i + 1})
                if (!made[k]) {
                    shared[k] = addRow(rows[k], false);
                    made[k] = true;
                }
            t = shared[i];
            u = shared[i + 1];
        }
        for (int j = 0; j < segments; ++j) {
            const auto j0 = static_cast<std::uint32_t>(j), j1 = static_cast<std::uint32_t>(j + 1);
            if (top.radius == 0) {
                b.Tri(t + j0, u + j1, u + j0);
            } else if (bottom.radius == 0) {
                b.Tri(t + j0, t + j1, u + j0);
            } else {
                b.Tri(t + j0, t + j1, u + j0);
                b.Tri(t + j1, u + j1, u + j0);
            }
        }
    }
}

std::shared_ptr<Mesh> Flat(std::shared_ptr<Mesh> m) {
    m->MakeFlatShaded();
    return m;
}

}  // namespace

std::shared_ptr<Mesh> Box(Vector3 size, Color color) {
    auto m = std::make_shared<Mesh>();
    Builder b(*m, color);
    const Vector3 h = size * 0.5f;
    // Each face: its normal, then its right and up as seen from outside. Corners go bottom-left,
    // top-left, top-right, bottom-right: clockwise from outside. UVs run in metres from the
    // bottom-left corner, so a texture repeats at the same density on a 1 m crate and a 60 m
    // floor (a unit box still spans 0..1).
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        const Vector3 c = Vector3::Scale(f.n, h);
        const Vector3 u = Vector3::Scale(f.u, h);
        const Vector3 v = Vector3::Scale(f.v, h);
        const float su = std::fabs(Vector3::Dot(f.u, size)), sv = std::fabs(Vector3::Dot(f.v, size));
        const std::uint32_t p0 = b.Add(c - u - v, {0, 0});
        const std::uint32_t p1 = b.Add(c - u + v, {0, sv});
        const std::uint32_t p2 = b.Add(c + u + v, {su, sv});
        const std::uint32_t p3 = b.Add(c + u - v, {su, 0});
        for (int k = 0; k < 4; ++k) m->normals.push_back(f.n);
        b.Tri(p0, p1, p2);
        b.Tri(p0, p2, p3);
    }
    return m;
}

std::shared_ptr<Mesh> RoundedBox(Vector3 size, float radius, int steps, Color color) {
    const Vector3 h = size * 0.5f;
    radius = std::min(radius, std::min(h.x, std::min(h.y, h.z)));
    if (radius <= 0) return Box(size, color);
    steps = std::max(steps, 1);
    // The sample coordinates along one axis of half-extent e: the flat core's two ends, then the
    // bevel spread by equal angles (tan of 0..45 degrees) out to the face's edge. The negative half
    // is the exact negation of the positive one, so neighbouring faces meet on the same floats.
    auto samples = [&](float e) {
        const float core = e - radius;
        std::vector<float> half;
        if (core > 0) half.push_back(core);
        for (int k = 1; k <= steps; ++k) {
            const float a = 0.25f * Mathf::PI * static_cast<float>(k) / static_cast<float>(steps);
            half.push_back(k == steps ? e : core + radius * std::tan(a));
        }
        std::vector<float> all;
        for (auto it = half.rbegin(); it != half.rend(); ++it) all.push_back(-*it);
        if (core <= 0) all.push_back(0.0f);
        all.insert(all.end(), half.begin(), half.end());
        return all;
    };
    const Vector3 core{h.x - radius, h.y - radius, h.z - radius};
    // A point of the sharp box's surface pulled onto the rounded one: the nearest point of the
    // core box, pushed out by the radius toward the surface point.
    auto round = [&](Vector3 q) {
        const Vector3 c{Mathf::Clamp(q.x, -core.x, core.x), Mathf::Clamp(q.y, -core.y, core.y), Mathf::Clamp(q.z, -core.z, core.z)};
        return c + (q - c).normalized() * radius;
    };
    auto axisOf = [](Vector3 d) { return d.x != 0 ? 0 : d.y != 0 ? 1 : 2; };
    auto m = std::make_shared<Mesh>();
    Builder b(*m, color);
    // The faces as in Box: normal, right and up seen from outside; UVs in metres of the sharp
    // face from its bottom-left corner.
    struct Face {
        Vector3 n, u, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    const float extents[3] = {h.x, h.y, h.z};
    for (const Face& f : faces) {
        const float eu = extents[axisOf(f.u)], ev = extents[axisOf(f.v)];
        const std::vector<float> us = samples(eu), vs = samples(ev);
        const Vector3 c = Vector3::Scale(f.n, h);
        const auto first = static_cast<std::uint32_t>(m->vertices.size());
        for (float a : us)
            for (float bv : vs) b.Add(round(c + f.u * a + f.v * bv), {a + eu, bv + ev});
        const auto rows = static_cast<std::uint32_t>(vs.size());
        for (std::uint32_t i = 0; i + 1 < us.size(); ++i)
            for (std::uint32_t j = 0; j + 1 < rows; ++j) {
                const std::uint32_t p0 = first + i * rows + j, p1 = p0 + 1, p3 = p0 + rows, p2 = p3 + 1;
                b.Tri(p0, p1, p2);
                b.Tri(p0, p2, p3);
            }
    }
    return Flat(m);
}

std::shared_ptr<Mesh> Sphere(float radius, int segments, int rings, Color color, bool smooth) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<Row> rows(rings + 1);
    for (int i = 0; i <= rings; ++i) {
        const float a = Mathf::PI * static_cast<float>(i) / static_cast<float>(rings);
        rows[i] = {radius * std::cos(a), radius * std::sin(a), 1.0f - static_cast<float>(i) / static_cast<float>(rings)};
    }
    rows.front() = {radius, 0, 1};
    rows.back() = {-radius, 0, 0};
    auto m = std::make_shared<Mesh>();
    Lathe(*m, color, rows, segments);
    if (!smooth) return Flat(m);
    m->normals.reserve(m->vertices.size());
    for (const Vector3& p : m->vertices) m->normals.push_back(radius != 0 ? p / radius : Vector3::up());
    return m;
}

std::shared_ptr<Mesh> Cylinder(float radius, float height, int segments, Color color) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    auto m = std::make_shared<Mesh>();
    Lathe(*m, color, {{h, 0, 1}, {h, radius, 1}, {-h, radius, 0}, {-h, 0, 0}}, segments);
    return Flat(m);
}

std::shared_ptr<Mesh> Cone(float radius, float height, int segments, Color color) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    auto m = std::make_shared<Mesh>();
    Lathe(*m, color, {{h, 0, 1}, {-h, radius, 0}, {-h, 0, 0}}, segments);
    return Flat(m);
}

std::shared_ptr<Mesh> Capsule(float radius, float height, int segments, Color color) {
    segments = std::max(segments, 3);
    const int capRings = std::max(2, segments / 4);
    const float total = std::max(height, 2.0f * radius);
    const float half = total * 0.5f - radius;  // half the straight part
    auto v = [&](float y) { return total > 0 ? y / total + 0.5f : 0.5f; };
    std::vector<Row> rows;
    rows.push_back({half + radius, 0, 1});
    for (int i = 1; i <= capRings; ++i) {
        const float a = 0.5f * Mathf::PI * static_cast<float>(i) / static_cast<float>(capRings);
        const float y = half + (i == capRings ? 0.0f : radius * std::cos(a));
        rows.push_back({y, i == capRings ? radius : radius * std::sin(a), v(y)});
    }
    // With no straight part the two caps share the equator row.
    for (int i = half > 0 ? 0 : 1; i < capRings; ++i) {
        const float a = 0.5f * Mathf::PI * static_cast<float>(i) / static_cast<float>(capRings);
        const float y = -half - (i == 0 ? 0.0f : radius * std::sin(a));
        rows.push_back({y, i == 0 ? radius : radius * std::cos(a), v(y)});
    }
    rows.push_back({-half - radius, 0, 0});
    auto m = std::make_shared<Mesh>();
    Lathe(*m, color, rows, segments);
    return Flat(m);
}

}  // namespace drelk::Meshes

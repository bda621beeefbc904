// Mesh cutting. Sections: helpers · cut (classify, split) · section loops · caps.
//
// How the pieces stay closed: a vertex's side depends on its position only, and the point on a
// cut edge is computed from its endpoints in a fixed order (negative end first), so triangles
// that share an edge by position (even through different vertex indices, as flat-shaded meshes
// do) make the same point. The section is read from the negative piece alone: its triangle edges
// that lie in the plane, with opposite pairs cancelled, are exactly the boundary the cap must
// close; the positive piece's boundary is the same set reversed, so both caps are one
// triangulation used twice.
#include "engine/slicer/mesh_cut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace drelk {

// --- helpers ----------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kNone = 0xffffffffu;
constexpr std::size_t kKeepSubmeshCount = ~std::size_t{0};

std::uint32_t Bits(float f) {
    f += 0.0f;  // -0 and +0 are one position
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

std::uint32_t Mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    h ^= h >> 33;
    return static_cast<std::uint32_t>(h);
}

std::uint32_t HashPosition(const std::uint32_t k[3]) {
    return Mix((static_cast<std::uint64_t>(k[0]) << 32 | k[1]) ^ (static_cast<std::uint64_t>(k[2]) * 0x9e3779b97f4a7c15ull));
}

std::size_t PowerOfTwoAtLeast(std::size_t n) {
    std::size_t c = 64;
    while (c < n) c *= 2;
    return c;
}

// Two directions spanning the plane with Cross(t, b) == n: a counter-clockwise ring in (t, b)
// is clockwise seen from the +n side, the winding of a face whose outside is +n.
void PlaneBasis(Vector3 n, Vector3& t, Vector3& b) {
    const Vector3 axis = std::fabs(n.x) < 0.6f ? Vector3::right() : (std::fabs(n.y) < 0.6f ? Vector3::up() : Vector3::forward());
    t = Vector3::Cross(n, axis).normalized();
    b = Vector3::Cross(n, t);
}

double RingArea(const std::vector<FillPoint>& pts, const std::uint32_t* ids, std::uint32_t count) {
    double sum = 0;
    for (std::uint32_t i = 0, j = count - 1; i < count; j = i++)
        sum += (pts[ids[j]].x - pts[ids[i]].x) * (pts[ids[j]].y + pts[ids[i]].y);
    return sum * 0.5;  // positive for counter-clockwise
}

bool RingContains(const std::vector<FillPoint>& pts, const std::uint32_t* ids, std::uint32_t count, FillPoint p) {
    bool inside = false;
    for (std::uint32_t i = 0, j = count - 1; i < count; j = i++) {
        const FillPoint& a = pts[ids[i]];
        const FillPoint& b = pts[ids[j]];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
}

}  // namespace

struct MeshCutter::Piece {
    Mesh& mesh;
    std::vector<std::uint32_t>& remap;
    std::size_t triangles = 0;
};

// --- cut --------------------------------------------------------------------------------------

void MeshCutter::Reset(Mesh& m, std::size_t submeshes) {
    m.vertices.clear();
    m.normals.clear();
    m.uv.clear();
    m.colors.clear();
    if (submeshes != kKeepSubmeshCount) m.submeshes.resize(submeshes);
    for (auto& s : m.submeshes) s.clear();  // capacity kept for the next cut
}

bool MeshCutter::Cut(const Mesh& mesh, const CutPlane& plane, Mesh& neg, Mesh& pos, const CutOptions& options) {
    stats_ = {};
    Reset(neg, kKeepSubmeshCount);
    Reset(pos, kKeepSubmeshCount);
    const std::size_t vertexCount = mesh.vertices.size();
    if (vertexCount == 0 || vertexCount >= kNone || mesh.triangleCount() == 0) return false;
    const float length = plane.normal.magnitude();
    if (!(length > 0) || !std::isfinite(length) || !std::isfinite(plane.point.x + plane.point.y + plane.point.z))
        return false;
    const Vector3 n = plane.normal / length;
    normal_ = n;
    mesh_ = &mesh;
    hasNormals_ = mesh.normals.size() == vertexCount;
    hasUv_ = mesh.uv.size() == vertexCount;
    hasColors_ = mesh.colors.size() == vertexCount;

    // Signed distances, and the mesh's size for the tolerance.
    dist_.resize(vertexCount);
    side_.resize(vertexCount);
    const float offset = Vector3::Dot(n, plane.point);
    Vector3 lo = mesh.vertices[0], hi = lo;
    bool finite = true;
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const Vector3 p = mesh.vertices[i];
        const float d = Vector3::Dot(n, p) - offset;
        dist_[i] = d;
        finite &= std::isfinite(d);
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    if (!finite) return false;
    const Vector3 size = hi - lo;
    const float eps = std::max(std::max(size.x, std::max(size.y, size.z)) * kRelativeTolerance, 1e-7f);
    std::size_t negCount = 0, posCount = 0;
    for (std::size_t i = 0; i < vertexCount; ++i) {
        const float d = dist_[i];
        const std::int8_t s = d > eps ? 1 : (d < -eps ? -1 : 0);
        side_[i] = s;
        negCount += s < 0;
        posCount += s > 0;
    }
    if (negCount == 0 || posCount == 0) return false;

    const std::size_t subCount = mesh.submeshes.size();
    const int capSubmesh = options.capSubmesh >= 0 && static_cast<std::size_t>(options.capSubmesh) < subCount
                               ? options.capSubmesh
                               : static_cast<int>(subCount);
    const std::size_t outSubmeshes = std::max(subCount, static_cast<std::size_t>(capSubmesh) + 1);
    Reset(neg, outSubmeshes);
    Reset(pos, outSubmeshes);
    stats_.capSubmesh = capSubmesh;

    remapNeg_.assign(vertexCount, kNone);
    remapPos_.assign(vertexCount, kNone);
    weldOfVertex_.assign(vertexCount, kNone);
    edgeTable_.resize(PowerOfTwoAtLeast(edgeTable_.size()));
    std::fill(edgeTable_.begin(), edgeTable_.end(), kNone);
    edgePoints_.clear();
    weldTable_.resize(PowerOfTwoAtLeast(weldTable_.size()));
    for (WeldSlot& w : weldTable_) w.id = kNone;
    planePoints_.clear();
    planeEdges_.clear();

    Piece N{neg, remapNeg_};
    Piece P{pos, remapPos_};
    const std::vector<Vector3>& v = mesh.vertices;
    auto tri = [](Piece& piece, std::size_t k, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
        auto& out = piece.mesh.submeshes[k];
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
        ++piece.triangles;
    };

    for (std::size_t k = 0; k < subCount; ++k) {
        const std::vector<std::uint32_t>& s = mesh.submeshes[k];
        for (std::size_t i = 0; i + 2 < s.size(); i += 3) {
            std::uint32_t i0 = s[i], i1 = s[i + 1], i2 = s[i + 2];
            if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount) continue;
            const int s0 = side_[i0], s1 = side_[i1], s2 = side_[i2];
            const bool anyNeg = s0 < 0 || s1 < 0 || s2 < 0;
            const bool anyPos = s0 > 0 || s1 > 0 || s2 > 0;
            if (!anyNeg || !anyPos) {
                // Whole triangle. One lying in the plane bounds the piece its face looks away from.
                const bool toNeg = anyNeg || (!anyPos && Vector3::Dot(Vector3::Cross(v[i1] - v[i0], v[i2] - v[i0]), n) > 0);
                if (!toNeg) {
                    tri(P, k, Use(P, i0), Use(P, i1), Use(P, i2));
                    continue;
                }
                tri(N, k, Use(N, i0), Use(N, i1), Use(N, i2));
                if (s0 == 0 && s1 == 0) AddPlaneEdge(WeldVertex(i0), WeldVertex(i1));
                if (s1 == 0 && s2 == 0) AddPlaneEdge(WeldVertex(i1), WeldVertex(i2));
                if (s2 == 0 && s0 == 0) AddPlaneEdge(WeldVertex(i2), WeldVertex(i0));
                continue;
            }
            if (s0 == 0 || s1 == 0 || s2 == 0) {
                // One corner on the plane, the other two on either side: two triangles.
                if (s1 == 0) std::swap(i0, i1), std::swap(i1, i2);       // (i1, i2, i0)
                else if (s2 == 0) std::swap(i0, i2), std::swap(i1, i2);  // (i2, i0, i1)
                const std::uint32_t z = i0, p = i1, q = i2;
                const EdgePoint e = Split(N, P, p, q);
                if (side_[p] < 0) {
                    tri(N, k, Use(N, z), Use(N, p), e.neg);
                    tri(P, k, Use(P, z), e.pos, Use(P, q));
                    AddPlaneEdge(e.weld, WeldVertex(z));
                } else {
                    tri(P, k, Use(P, z), Use(P, p), e.pos);
                    tri(N, k, Use(N, z), e.neg, Use(N, q));
                    AddPlaneEdge(WeldVertex(z), e.weld);
                }
                continue;
            }
            // One corner alone on its side: a triangle there and a quad on the other side.
            if (s0 == s2) std::swap(i0, i1), std::swap(i1, i2);       // lone i1: (i1, i2, i0)
            else if (s0 == s1) std::swap(i0, i2), std::swap(i1, i2);  // lone i2: (i2, i0, i1)
            const std::uint32_t L = i0, A = i1, B = i2;
            const EdgePoint eA = Split(N, P, L, A);
            const EdgePoint eB = Split(N, P, L, B);
            const bool loneNeg = side_[L] < 0;
            Piece& lone = loneNeg ? N : P;
            Piece& other = loneNeg ? P : N;
            tri(lone, k, Use(lone, L), loneNeg ? eA.neg : eA.pos, loneNeg ? eB.neg : eB.pos);
            const std::uint32_t qa = loneNeg ? eA.pos : eA.neg, qb = loneNeg ? eB.pos : eB.neg;
            const std::uint32_t ua = Use(other, A), ub = Use(other, B);
            // The shorter diagonal makes the better pair of triangles.
            if ((planePoints_[eA.weld] - v[B]).sqrMagnitude() <= (v[A] - planePoints_[eB.weld]).sqrMagnitude()) {
                tri(other, k, qa, ua, ub);
                tri(other, k, qa, ub, qb);
            } else {
                tri(other, k, qa, ua, qb);
                tri(other, k, ua, ub, qb);
            }
            if (loneNeg) AddPlaneEdge(eA.weld, eB.weld);
            else AddPlaneEdge(eB.weld, eA.weld);
        }
    }
    if (N.triangles == 0 || P.triangles == 0) {
        // Only stray vertices were on one side.
        Reset(neg, kKeepSubmeshCount);
        Reset(pos, kKeepSubmeshCount);
        stats_ = {};
        return false;
    }

    TraceLoops();
    BuildCaps(neg, pos, capSubmesh, options);
    return true;
}

std::uint32_t MeshCutter::Use(Piece& piece, std::uint32_t v) {
    std::uint32_t& r = piece.remap[v];
    if (r != kNone) return r;
    Mesh& m = piece.mesh;
    r = static_cast<std::uint32_t>(m.vertices.size());
    m.vertices.push_back(mesh_->vertices[v]);
    if (hasNormals_) m.normals.push_back(mesh_->normals[v]);
    if (hasUv_) m.uv.push_back(mesh_->uv[v]);
    if (hasColors_) m.colors.push_back(mesh_->colors[v]);
    return r;
}

const MeshCutter::EdgePoint& MeshCutter::Split(Piece& neg, Piece& pos, std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    if (edgePoints_.size() * 2 >= edgeTable_.size()) {
        // Grow and re-insert (only while a cut is larger than any before it).
        edgeTable_.assign(edgeTable_.size() * 2, kNone);
        const std::size_t mask = edgeTable_.size() - 1;
        for (std::uint32_t i = 0; i < edgePoints_.size(); ++i) {
            std::size_t h = Mix((static_cast<std::uint64_t>(edgePoints_[i].a) << 32) | edgePoints_[i].b) & mask;
            while (edgeTable_[h] != kNone) h = (h + 1) & mask;
            edgeTable_[h] = i;
        }
    }
    const std::size_t mask = edgeTable_.size() - 1;
    std::size_t h = Mix((static_cast<std::uint64_t>(a) << 32) | b) & mask;
    while (edgeTable_[h] != kNone) {
        const EdgePoint& e = edgePoints_[edgeTable_[h]];
        if (e.a == a && e.b == b) return e;
        h = (h + 1) & mask;
    }
    // From the negative end, so every triangle on this edge (by position) gets the same point.
    const std::uint32_t lo = side_[a] < 0 ? a : b, hi = lo == a ? b : a;
    const float t = dist_[lo] / (dist_[lo] - dist_[hi]);
    const Mesh& m = *mesh_;
    const Vector3 p = Vector3::LerpUnclamped(m.vertices[lo], m.vertices[hi], t);
    EdgePoint e{a, b, static_cast<std::uint32_t>(neg.mesh.vertices.size()),
                static_cast<std::uint32_t>(pos.mesh.vertices.size()), Weld(p)};
    for (Mesh* out : {&neg.mesh, &pos.mesh}) {
        out->vertices.push_back(p);
        if (hasNormals_) {
            const Vector3 nn = Vector3::LerpUnclamped(m.normals[lo], m.normals[hi], t).normalized();
            out->normals.push_back(nn == Vector3::zero() ? m.normals[lo] : nn);
        }
        if (hasUv_) out->uv.push_back(m.uv[lo] + (m.uv[hi] - m.uv[lo]) * t);
        if (hasColors_) out->colors.push_back(m.colors[lo] + (m.colors[hi] - m.colors[lo]) * t);
    }
    edgeTable_[h] = static_cast<std::uint32_t>(edgePoints_.size());
    edgePoints_.push_back(e);
    return edgePoints_.back();
}

std::uint32_t MeshCutter::Weld(Vector3 p) {
    if (planePoints_.size() * 2 >= weldTable_.size()) {
        std::vector<WeldSlot> old;
        old.swap(weldTable_);
        weldTable_.resize(old.size() * 2);
        for (WeldSlot& w : weldTable_) w.id = kNone;
        const std::size_t mask = weldTable_.size() - 1;
        for (const WeldSlot& w : old) {
            if (w.id == kNone) continue;
            std::size_t h = HashPosition(w.key) & mask;
            while (weldTable_[h].id != kNone) h = (h + 1) & mask;
            weldTable_[h] = w;
        }
    }
    const std::uint32_t key[3] = {Bits(p.x), Bits(p.y), Bits(p.z)};
    const std::size_t mask = weldTable_.size() - 1;
    std::size_t h = HashPosition(key) & mask;
    while (weldTable_[h].id != kNone) {
        const WeldSlot& w = weldTable_[h];
        if (w.key[0] == key[0] && w.key[1] == key[1] && w.key[2] == key[2]) return w.id;
        h = (h + 1) & mask;
    }
    const auto id = static_cast<std::uint32_t>(planePoints_.size());
    weldTable_[h] = {{key[0], key[1], key[2]}, id};
    planePoints_.push_back(p);
    return id;
}

std::uint32_t MeshCutter::WeldVertex(std::uint32_t v) {
    std::uint32_t& w = weldOfVertex_[v];
    if (w == kNone) w = Weld(mesh_->vertices[v]);
    return w;
}

void MeshCutter::AddPlaneEdge(std::uint32_t a, std::uint32_t b) {
    if (a != b) planeEdges_.push_back({a, b});
}

// --- section loops ----------------------------------------------------------------------------

void MeshCutter::TraceLoops() {
    loopIds_.clear();
    loops_.clear();
    // Cancel edges met in both directions (inside the section, or shared by two triangles lying
    // in the plane); what is left is the boundary.
    std::sort(planeEdges_.begin(), planeEdges_.end(), [](const Directed& x, const Directed& y) {
        const std::uint32_t xl = std::min(x.a, x.b), xh = std::max(x.a, x.b);
        const std::uint32_t yl = std::min(y.a, y.b), yh = std::max(y.a, y.b);
        return xl != yl ? xl < yl : xh < yh;
    });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < planeEdges_.size();) {
        const std::uint32_t lo = std::min(planeEdges_[i].a, planeEdges_[i].b);
        const std::uint32_t hi = std::max(planeEdges_[i].a, planeEdges_[i].b);
        int net = 0;
        std::size_t j = i;
        for (; j < planeEdges_.size() && std::min(planeEdges_[j].a, planeEdges_[j].b) == lo &&
               std::max(planeEdges_[j].a, planeEdges_[j].b) == hi;
             ++j)
            net += planeEdges_[j].a == lo ? 1 : -1;
        for (int c = 0; c < std::abs(net); ++c) planeEdges_[kept++] = net > 0 ? Directed{lo, hi} : Directed{hi, lo};
        i = j;
    }
    planeEdges_.resize(kept);

    // Outgoing edges per point, and each point's surplus of outgoing edges (open chains start
    // where it is positive).
    const std::size_t points = planePoints_.size();
    outStart_.assign(points + 1, 0);
    pathPos_.assign(points, 0);
    for (const Directed& e : planeEdges_) {
        ++outStart_[e.a + 1];
        ++pathPos_[e.b];  // in-degree for now
    }
    for (std::size_t i = 0; i < points; ++i) outStart_[i + 1] += outStart_[i];
    outEdges_.resize(planeEdges_.size());
    cursor_.assign(outStart_.begin(), outStart_.end() - 1);  // fill cursor for now
    for (std::uint32_t i = 0; i < planeEdges_.size(); ++i) outEdges_[cursor_[planeEdges_[i].a]++] = i;
    edgeUsed_.assign(planeEdges_.size(), 0);
    cursor_.assign(outStart_.begin(), outStart_.end() - 1);  // next unused edge per point

    auto nextEdge = [this](std::uint32_t p) {
        std::uint32_t& c = cursor_[p];
        while (c < outStart_[p + 1] && edgeUsed_[outEdges_[c]]) ++c;
        return c < outStart_[p + 1] ? outEdges_[c] : kNone;
    };
    std::vector<std::uint32_t>& trail = trail_;
    auto trace = [&](std::uint32_t start) {
        trail.clear();
        trail.push_back(start);
        pathPos_[start] = 0;
        std::uint32_t cur = start;
        for (std::uint32_t e; (e = nextEdge(cur)) != kNone;) {
            edgeUsed_[e] = 1;
            const std::uint32_t next = planeEdges_[e].b;
            if (pathPos_[next] == kNone) {
                pathPos_[next] = static_cast<std::uint32_t>(trail.size());
                trail.push_back(next);
                cur = next;
                continue;
            }
            // Back at a point of this walk: the part since then is a loop (a walk through a point
            // where loops touch gives each loop on its own).
            const std::uint32_t k = pathPos_[next];
            const auto count = static_cast<std::uint32_t>(trail.size() - k);
            if (count >= 3) {
                loops_.push_back({static_cast<std::uint32_t>(loopIds_.size()), count});
                loopIds_.insert(loopIds_.end(), trail.begin() + k, trail.end());
            }
            for (std::size_t i = k + 1; i < trail.size(); ++i) pathPos_[trail[i]] = kNone;
            trail.resize(k + 1);
            cur = next;
        }
        if (trail.size() > 1) ++stats_.openChains;
        for (std::uint32_t p : trail) pathPos_[p] = kNone;
    };

    // Chain starts first, so an open chain is walked from its beginning.
    const std::vector<std::uint32_t>& inDegree = pathPos_;
    starts_.clear();
    for (std::uint32_t p = 0; p < points; ++p)
        if (outStart_[p + 1] - outStart_[p] > inDegree[p]) starts_.push_back(p);
    std::fill(pathPos_.begin(), pathPos_.end(), kNone);
    for (std::uint32_t p : starts_)
        while (nextEdge(p) != kNone) trace(p);
    for (std::uint32_t p = 0; p < points; ++p)
        while (nextEdge(p) != kNone) trace(p);
}

// --- caps -------------------------------------------------------------------------------------

void MeshCutter::BuildCaps(Mesh& neg, Mesh& pos, int capSubmesh, const CutOptions& options) {
    const std::size_t points = planePoints_.size();
    Vector3 t, b;
    PlaneBasis(normal_, t, b);
    points2d_.resize(points);
    for (std::size_t i = 0; i < points; ++i)
        points2d_[i] = {Vector3::Dot(planePoints_[i], t), Vector3::Dot(planePoints_[i], b)};

    // The cap runs against the piece's own boundary edges: reverse each loop. Then outer
    // boundaries turn counter-clockwise (positive area) and holes clockwise.
    const std::size_t loopCount = loops_.size();
    loopArea_.resize(loopCount);
    loopParent_.assign(loopCount, -1);
    for (std::size_t l = 0; l < loopCount; ++l) {
        std::uint32_t* ids = loopIds_.data() + loops_[l].start;
        std::reverse(ids, ids + loops_[l].count);
        loopArea_[l] = RingArea(points2d_, ids, loops_[l].count);
    }
    // Each hole belongs to the smallest outer loop around it. A hole inside none (a mesh wound
    // the wrong way) is capped on its own, so the piece still closes.
    for (std::size_t h = 0; h < loopCount; ++h) {
        if (loopArea_[h] >= 0) continue;
        const std::uint32_t* ids = loopIds_.data() + loops_[h].start;
        const FillPoint a = points2d_[ids[0]], c = points2d_[ids[1]];
        const FillPoint probe{(a.x + c.x) * 0.5, (a.y + c.y) * 0.5};
        double best = 0;
        for (std::size_t o = 0; o < loopCount; ++o) {
            if (loopArea_[o] <= 0 || loopArea_[o] < -loopArea_[h]) continue;
            if (loopParent_[h] >= 0 && loopArea_[o] >= best) continue;
            if (!RingContains(points2d_, loopIds_.data() + loops_[o].start, loops_[o].count, probe)) continue;
            loopParent_[h] = static_cast<int>(o);
            best = loopArea_[o];
        }
    }

    capTriangles_.clear();
    for (std::size_t o = 0; o < loopCount; ++o) {
        if (loopArea_[o] < 0 && loopParent_[o] >= 0) continue;  // a hole, filled with its outer loop
        rings_.clear();
        rings_.push_back(loops_[o]);
        for (std::size_t h = 0; h < loopCount; ++h)
            if (loopParent_[h] == static_cast<int>(o)) rings_.push_back(loops_[h]);
        ++stats_.loops;
        stats_.holes += static_cast<int>(rings_.size()) - 1;
        fill_.Fill(points2d_, loopIds_, rings_, capTriangles_);
    }
    stats_.capTriangles = capTriangles_.size() / 3;

    // Cap vertices are the cap's own (a hard edge with the sides): normal across the plane,
    // planar UVs, the cap colour.
    capNeg_.assign(points, kNone);
    capPos_.assign(points, kNone);
    auto capVertex = [&](Mesh& m, std::vector<std::uint32_t>& made, std::uint32_t id, Vector3 normal) {
        std::uint32_t& r = made[id];
        if (r != kNone) return r;
        r = static_cast<std::uint32_t>(m.vertices.size());
        m.vertices.push_back(planePoints_[id]);
        if (hasNormals_) m.normals.push_back(normal);
        if (hasUv_)
            m.uv.push_back({static_cast<float>(points2d_[id].x) * options.capUvScale,
                            static_cast<float>(points2d_[id].y) * options.capUvScale});
        if (hasColors_) m.colors.push_back(options.capColor);
        return r;
    };
    auto& negCap = neg.submeshes[capSubmesh];
    auto& posCap = pos.submeshes[capSubmesh];
    for (std::size_t i = 0; i < capTriangles_.size(); i += 3) {
        const std::uint32_t a = capTriangles_[i], b2 = capTriangles_[i + 1], c = capTriangles_[i + 2];
        negCap.push_back(capVertex(neg, capNeg_, a, normal_));
        negCap.push_back(capVertex(neg, capNeg_, b2, normal_));
        negCap.push_back(capVertex(neg, capNeg_, c, normal_));
        posCap.push_back(capVertex(pos, capPos_, a, -normal_));
        posCap.push_back(capVertex(pos, capPos_, c, -normal_));
        posCap.push_back(capVertex(pos, capPos_, b2, -normal_));
    }
}

}  // namespace drelk

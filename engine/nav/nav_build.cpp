// Building the walkable mesh: static geometry in, tile cache and mesh tiles out.
//
// Sections: gathering triangles · tile cache helpers · rasterising tiles · BuildNavTiles.
#include "engine/nav/nav_build.h"

#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/core/world.h"
#include "platform/engine/log.h"
#include "platform/mesh.h"
#include "platform/physics.h"

namespace drelk {

// --- gathering triangles ------------------------------------------------------------------------

namespace {

// Appends shapes to one NavGeometry in world space. A shape ends up either as a solid, a min and
// max corner in g_.solids, or as indexed triangles, three floats per vertex in g_.verts and three
// indices per triangle in g_.tris. Triangle order matters: the slope test in BuildInto takes a
// face's up side from its winding, so each path here settles the winding before it calls Triangle.
class GeometryWriter {
public:
    explicit GeometryWriter(NavGeometry& g) : g_(g) {}

    // Returns the index of the point just added: after the first insert the array holds 3 floats,
    // and 3 / 3 - 1 = 0. Equal points are not merged.
    int Vertex(Vector3 p) {
        g_.verts.insert(g_.verts.end(), {p.x, p.y, p.z});
        return static_cast<int>(g_.verts.size() / 3) - 1;
    }
    Vector3 At(int i) const { return {g_.verts[i * 3], g_.verts[i * 3 + 1], g_.verts[i * 3 + 2]}; }
    void Triangle(int a, int b, int c) { g_.tris.insert(g_.tris.end(), {a, b, c}); }

    // A face of a convex solid, turned to face away from `inside`. A face through `inside` (a
    // box of no height) faces up, so flat boxes still give a walkable top.
    void OutwardTriangle(int a, int b, int c, Vector3 inside) {
        // The normal n follows the winding, and its dot product with the direction from `inside`
        // to the triangle's centre is negative when the face looks inward; swapping b and c turns
        // it round. Callers can therefore list corners in either direction, as long as `inside`
        // lies within a convex shape.
        const Vector3 pa = At(a), pb = At(b), pc = At(c);
        const Vector3 n = Vector3::Cross(pb - pa, pc - pa);
        float side = Vector3::Dot(n, (pa + pb + pc) / 3.0f - inside);
        // Near zero the face passes through `inside` and has no outward side, so the sign of n.y
        // decides instead. The top and bottom of a tilted flat box then both face up.
        if (std::fabs(side) < 1e-9f) side = n.y;
        if (side < 0) std::swap(b, c);
        Triangle(a, b, c);
    }

    void Box(const Matrix4x4& pose, Vector3 center, Vector3 size) {
        const Vector3 h = size * 0.5f;
        // A box whose axes lie along the world's equals its own bounds, so it can be stored as a
        // solid and later filled from bottom to top. As triangles it would be rasterised as a
        // shell, with open space left between its bottom and top faces.
        if (AlongWorldAxes(pose)) {
            Vector3 lo{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity}, hi = -lo;
            // Bits 0, 1 and 2 of i choose the sign of x, y and z: corner 5 (binary 101) is +x, -y,
            // +z. All eight are needed because a quarter turn or negative scale changes which
            // corner is the lowest.
            for (int i = 0; i < 8; ++i) {
                const Vector3 p =
                    pose.MultiplyPoint3x4({center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                                           center.z + ((i & 4) ? h.z : -h.z)});
                lo = Vector3::Min(lo, p);
                hi = Vector3::Max(hi, p);
            }
            g_.solids.push_back({lo, hi});
            return;
        }
        int v[8];
        for (int i = 0; i < 8; ++i) {
            const Vector3 local{center.x + ((i & 1) ? h.x : -h.x), center.y + ((i & 2) ? h.y : -h.y),
                                center.z + ((i & 4) ? h.z : -h.z)};
            v[i] = Vertex(pose.MultiplyPoint3x4(local));
        }
        const Vector3 inside = pose.MultiplyPoint3x4(center);
        // Corners use the same bit numbering as above, and each row walks round the edge of one
        // face, so the split along f[0]-f[2] covers the face with two triangles. The rows do not
        // share one winding; OutwardTriangle settles that.
        static constexpr int kFaces[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                             {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
        for (const auto& f : kFaces) {
            OutwardTriangle(v[f[0]], v[f[1]], v[f[2]], inside);
            OutwardTriangle(v[f[0]], v[f[2]], v[f[3]], inside);
        }
    }

    // An eight-sided prism along local axis `axis` (0 X, 1 Y, 2 Z): how round colliders block.
    void Prism(const Matrix4x4& pose, Vector3 center, int axis, float radius, float halfLength) {
        constexpr int kSides = 8;
        // The other two axes follow in cyclic order: for axis 1 (Y), ua is 2 (Z) and va is 0 (X).
        const int ua = (axis + 1) % 3, va = (axis + 2) % 3;
        auto local = [&](float along, float u, float v) {
            float c[3] = {center.x, center.y, center.z};
            c[axis] += along;
            c[ua] += u;
            c[va] += v;
            return Vector3{c[0], c[1], c[2]};
        };
        int ring[2][kSides];
        for (int end = 0; end < 2; ++end)
            for (int i = 0; i < kSides; ++i) {
                // The corners sit on the circle, so the flat sides cut inside it: midway between
                // two corners the prism reaches radius * cos(22.5 degrees), about 0.92 of the
                // radius.
                const float a = 2.0f * Mathf::PI * static_cast<float>(i) / kSides;
                ring[end][i] = Vertex(pose.MultiplyPoint3x4(
                    local(end ? halfLength : -halfLength, radius * std::cos(a), radius * std::sin(a))));
            }
        const Vector3 inside = pose.MultiplyPoint3x4(center);
        for (int i = 0; i < kSides; ++i) {
            const int j = (i + 1) % kSides;
            OutwardTriangle(ring[0][i], ring[0][j], ring[1][j], inside);
            OutwardTriangle(ring[0][i], ring[1][j], ring[1][i], inside);
        }
        // Each end is a fan from its corner 0: i runs from 1 to 6, which gives six triangles for
        // eight corners.
        for (int end = 0; end < 2; ++end)
            for (int i = 1; i + 1 < kSides; ++i) OutwardTriangle(ring[end][0], ring[end][i], ring[end][i + 1], inside);
    }

    void MeshTriangles(const Matrix4x4& pose, const Mesh& mesh) {
        if (mesh.vertices.empty()) return;
        // Must be read before the vertices are added: it is the offset from this mesh's own
        // indices to their place in the shared array.
        const int base = static_cast<int>(g_.verts.size() / 3);
        for (const Vector3& p : mesh.vertices) Vertex(pose.MultiplyPoint3x4(p));
        // A mirroring pose turns the winding over.
        const Vector3 ex = pose.MultiplyVector({1, 0, 0}), ey = pose.MultiplyVector({0, 1, 0}),
                      ez = pose.MultiplyVector({0, 0, 1});
        // The triple product of the transformed axes is negative when the pose mirrors an odd
        // number of times. With scale (-1, 1, 1), ex x ey is (0, 0, -1) and its dot with ez is -1.
        // Without the swap below, floors of such a mesh would face down and not count as walkable.
        const bool mirrored = Vector3::Dot(Vector3::Cross(ex, ey), ez) < 0;
        const auto count = static_cast<std::uint32_t>(mesh.vertices.size());
        for (const auto& sub : mesh.submeshes)
            for (std::size_t i = 0; i + 2 < sub.size(); i += 3) {
                // A triangle with an index past the mesh's vertices is skipped whole; once base is
                // added, that index could land on another shape's vertex or past the array. One or
                // two indices left over at the end of a submesh are ignored by the loop bound.
                if (sub[i] >= count || sub[i + 1] >= count || sub[i + 2] >= count) continue;
                const int a = base + static_cast<int>(sub[i]);
                const int b = base + static_cast<int>(sub[i + 1]);
                const int c = base + static_cast<int>(sub[i + 2]);
                if (mirrored)
                    Triangle(a, c, b);
                else
                    Triangle(a, b, c);
            }
    }

private:
    // True when every local axis maps onto a world axis (quarter turns, any scale).
    static bool AlongWorldAxes(const Matrix4x4& pose) {
        for (const Vector3 axis : {Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}}) {
            const Vector3 d = pose.MultiplyVector(axis);
            // Components are compared with the largest one, so the scale does not matter. A one
            // degree turn gives about 0.017 against 1 and counts as two directions, so the box
            // goes the triangle way. An axis scaled to zero counts none and also returns false.
            const float big = std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)});
            const int along =
                (std::fabs(d.x) > 1e-5f * big) + (std::fabs(d.y) > 1e-5f * big) + (std::fabs(d.z) > 1e-5f * big);
            if (along != 1) return false;
        }
        return true;
    }

    // Held by reference, so the geometry must outlive the writer.
    NavGeometry& g_;
};

// The shift is done unsigned so that a mask with its top bit set, such as -1, works for layer 31
// too. Mask 5 holds layers 0 and 2. `layer` must be 0 to 31.
bool OnLayer(int mask, int layer) { return ((static_cast<unsigned>(mask) >> layer) & 1u) != 0; }

// Turns one collider into a box or a prism in its local space, with `pose` taking it to the world.
// A collider of a type not tested here adds nothing.
void AddCollider(const Collider& c, const Matrix4x4& pose, GeometryWriter& w) {
    if (const auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        w.Box(pose, box->center, box->size);
    } else if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) {
        // A sphere becomes an upright prism as tall as its diameter, so it has a flat top at the
        // height of its highest point.
        w.Prism(pose, sphere->center, 1, sphere->radius, sphere->radius);
    } else if (const auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = std::clamp(capsule->direction, 0, 2);
        // The half length is never less than the radius: height 1 with radius 0.7 gives 0.7, not
        // 0.5. The round ends are squared off at full length.
        w.Prism(pose, capsule->center, axis, capsule->radius, std::max(capsule->height * 0.5f, capsule->radius));
    } else if (const auto* mesh = dynamic_cast<const MeshCollider*>(&c)) {
        // Without points the collider is the MeshFilter's mesh, which is gathered on its own.
        if (mesh->points.empty()) return;
        // The points are replaced by their bounding box in local space, which blocks at least as
        // much as the points' hull and turns with the pose.
        Vector3 lo = mesh->points.front(), hi = lo;
        for (const Vector3& p : mesh->points) {
            lo = Vector3::Min(lo, p);
            hi = Vector3::Max(hi, p);
        }
        w.Box(pose, (lo + hi) * 0.5f, hi - lo);
    }
}

// `excluded`: under an agent, an obstacle or an ignore mark; `body`: the nearest Rigidbody at or above `g`.
void Gather(const GameObject& g, int layerMask, bool excluded, const Rigidbody* body, GeometryWriter& w) {
    // Ends the whole branch, since nothing under an inactive object is active in the hierarchy
    // either.
    if (!g.activeInHierarchy()) return;
    // Once set, the mark passes to all descendants; a child cannot clear it.
    excluded = excluded || g.GetComponent<NavMeshAgent>() || g.GetComponent<NavMeshObstacle>() ||
               g.GetComponent<NavMeshIgnore>();
    // An object's own body replaces the one from above, so a kinematic body under a moving one is
    // gathered again, and a moving body under a kinematic one is left out.
    if (const Rigidbody* own = g.GetComponent<Rigidbody>()) body = own;
    const bool moves = body && !body->isKinematic;
    // These tests decide only about this object. The children are visited either way, because they
    // may sit on another layer or have a body of their own.
    if (!excluded && !moves && OnLayer(layerMask, g.layer())) {
        const Matrix4x4 pose = g.transform()->localToWorldMatrix();
        for (const Collider* c : g.GetComponents<Collider>())
            if (c->enabled() && !c->isTrigger) AddCollider(*c, pose, w);
        for (const MeshFilter* f : g.GetComponents<MeshFilter>())
            if (f->mesh) w.MeshTriangles(pose, *f->mesh);
    }
    const Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) Gather(*t->GetChild(i)->gameObject(), layerMask, excluded, body, w);
}

}  // namespace

void CollectStaticGeometry(World& world, int layerMask, NavGeometry& out) {
    // Starts from empty, so a repeated call replaces the earlier geometry and does not add to it.
    out = NavGeometry{};
    GeometryWriter w(out);
    for (const GameObject* root : world.roots()) Gather(*root, layerMask, false, nullptr, w);
}

// --- tile cache helpers -------------------------------------------------------------------------

namespace {

// Layers are small and live in memory only: they are kept as they are.
struct CopyCompressor final : dtTileCacheCompressor {
    // Stored data is exactly as long as its source, so the source size is also the upper bound.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxCompressedSize, int* compressedSize) override {
        if (bufferSize > maxCompressedSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        // For a plain copy the stored size is the final size, so it can be checked against the
        // room in the target before anything is written.
        if (compressedSize > maxBufferSize) return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// The tile cache calls this for each mesh tile it builds, before the tile's data is created, so a
// tile rebuilt later gets the same areas and flags as at first.
struct WalkFlags final : dtTileCacheMeshProcess {
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas, unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            // Read before the next line overwrites the area. A polygon left with flags 0 matches
            // no include mask in a Detour query filter, so paths do not cross it.
            const bool walk = polyAreas[i] == DT_TILECACHE_WALKABLE_AREA;
            polyAreas[i] = kNavAreaWalk;
            polyFlags[i] = walk ? kNavFlagWalk : 0;
        }
    }
};

// Recast's problems go to the log.
class LogContext final : public rcContext {
public:
    LogContext() : rcContext(true) { enableTimer(false); }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // Progress messages are dropped; warnings and errors both come out as warnings.
        if (category == RC_LOG_PROGRESS) return;
        Debug::LogWarning(std::string("navigation: ") + std::string(msg, static_cast<std::size_t>(len)));
    }
};

// This and the next two deleters hand Recast's objects back through Recast's own free functions,
// since they come from its allocator and not from new. They let RasterizeTile return early at any
// step without a leak.
struct HeightfieldDeleter {
    void operator()(rcHeightfield* h) const { rcFreeHeightField(h); }
};
struct CompactDeleter {
    void operator()(rcCompactHeightfield* c) const { rcFreeCompactHeightfield(c); }
};
struct LayerSetDeleter {
    void operator()(rcHeightfieldLayerSet* l) const { rcFreeHeightfieldLayerSet(l); }
};

constexpr int kLayersPerTile = 4;  // room in the tile budget for stacked floors
// Size of the cache's fixed obstacle pool; requests beyond it are refused.
constexpr int kMaxObstacles = 512;
constexpr float kMaxEdgeError = 1.3f;  // contour simplification, cells
constexpr int kMinIslandCells = 64;    // walkable patches smaller than this (box tops) are dropped

// Smallest power of two not below v: 48 gives 64, and 0 or 1 gives 1. `v` must not exceed 2^31;
// the layer budget keeps it within 2^14 here.
unsigned NextPow2(unsigned v) {
    unsigned p = 1;
    while (p < v) p <<= 1;
    return p;
}
// Rounds down, so it is exact only for powers of two: 64 gives 6. BuildInto passes it the result
// of NextPow2 for that reason.
int Log2(unsigned v) {
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// The measures shared by all tiles of one build. bmin, bmax, cs and ch are in world units,
// tileCells, border and the walkable values are in cells, and maxSlope is in degrees.
struct TileGrid {
    float bmin[3], bmax[3];
    float cs, ch;
    int tileCells, border;
    int walkableHeight, walkableClimb, walkableRadius;
    float maxSlope;
    int tilesX, tilesZ;
};

// --- rasterising tiles ----------------------------------------------------------------------

// Rasterises the triangles of one tile (with its border) and adds its layers to the cache.
// Fills the cells a solid box covers (the cells its footprint overlaps with some area, as the
// triangle rasteriser would) with one span from its bottom to its top.
bool AddSolid(const NavGeometry::Solid& box, rcHeightfield& hf, int flagMergeThr, rcContext& ctx) {
    const float ics = 1.0f / hf.cs, ich = 1.0f / hf.ch;
    // The first cell rounds down and the last is the cell before the rounded-up end, so a box that
    // only touches a cell's edge does not enter it. With cells of 0.5, a box from 1.0 to 2.0
    // covers cells 2 and 3. The clamps cut the box to this tile's field.
    const int x0 = std::max(0, static_cast<int>(std::floor((box.min.x - hf.bmin[0]) * ics)));
    const int x1 = std::min(hf.width - 1, static_cast<int>(std::ceil((box.max.x - hf.bmin[0]) * ics)) - 1);
    const int z0 = std::max(0, static_cast<int>(std::floor((box.min.z - hf.bmin[2]) * ics)));
    const int z1 = std::min(hf.height - 1, static_cast<int>(std::ceil((box.max.z - hf.bmin[2]) * ics)) - 1);
    const float bottom = box.min.y - hf.bmin[1], top = box.max.y - hf.bmin[1];
    if (top < 0 || box.min.y > hf.bmax[1]) return true;
    // The bottom rounds down and the top rounds up: with cells 0.2 high, 0.199 to 1.199 above the
    // origin becomes cells 0 to 6. The top is kept at least one cell above the bottom, so a flat
    // box still leaves a surface.
    const int smin = std::clamp(static_cast<int>(std::floor(bottom * ich)), 0, RC_SPAN_MAX_HEIGHT);
    const int smax = std::clamp(static_cast<int>(std::ceil(top * ich)), smin + 1, RC_SPAN_MAX_HEIGHT);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x)
            if (!rcAddSpan(&ctx, hf, x, z, static_cast<unsigned short>(smin), static_cast<unsigned short>(smax),
                           RC_WALKABLE_AREA, flagMergeThr))
                return false;
    return true;
}

// Takes one tile through Recast's steps: triangles and solids into a heightfield, filters, a
// compact heightfield, erosion by the agent's radius, removal of small patches, and a split into
// layers for the cache. The tile is rasterised with a border of neighbouring ground, so erosion
// and filters see walls just outside it. On failure `error` is set and layers already added stay
// in the cache; BuildNavTiles clears them.
bool RasterizeTile(int tx, int tz, const TileGrid& grid, const NavGeometry& geo, const std::vector<int>& tris,
                   const std::vector<int>& solids, const std::vector<unsigned char>& areas, rcContext& ctx,
                   NavTiles& out, std::string& error) {
    const float tileSize = static_cast<float>(grid.tileCells) * grid.cs;
    const float pad = static_cast<float>(grid.border) * grid.cs;
    const float tbmin[3] = {grid.bmin[0] + static_cast<float>(tx) * tileSize - pad, grid.bmin[1],
                            grid.bmin[2] + static_cast<float>(tz) * tileSize - pad};
    const float tbmax[3] = {grid.bmin[0] + static_cast<float>(tx + 1) * tileSize + pad, grid.bmax[1],
                            grid.bmin[2] + static_cast<float>(tz + 1) * tileSize + pad};
    // The border lies on both sides: 64 tile cells with a border of 5 make a field 74 cells wide.
    const int cells = grid.tileCells + 2 * grid.border;

    std::unique_ptr<rcHeightfield, HeightfieldDeleter> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cells, cells, tbmin, tbmax, grid.cs, grid.ch)) {
        error = "out of memory for a heightfield";
        return false;
    }
    const float* v = geo.verts.data();
    for (const int t : tris) {
        const int* tri = &geo.tris[static_cast<std::size_t>(t) * 3];
        // Triangles too steep to walk on are rasterised too, with a null area: they still block
        // the space and hide what lies under them.
        if (!rcRasterizeTriangle(&ctx, v + tri[0] * 3, v + tri[1] * 3, v + tri[2] * 3, areas[t], *solid,
                                 grid.walkableClimb)) {
            error = "could not rasterise the level";
            return false;
        }
    }
    for (const int b : solids)
        if (!AddSolid(geo.solids[static_cast<std::size_t>(b)], *solid, grid.walkableClimb, ctx)) {
            error = "could not rasterise the level";
            return false;
        }
    // The order matters. This filter makes low steps walkable when a walkable span lies within
    // climbing reach below; the ledge filter must come after it, or its result could be undone at
    // drops.
    rcFilterLowHangingWalkableObstacles(&ctx, grid.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, grid.walkableHeight, grid.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, grid.walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactDeleter> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, grid.walkableHeight, grid.walkableClimb, *solid, *chf)) {
        error = "out of memory for a compact heightfield";
        return false;
    }
    // The compact heightfield holds what the later steps need, so the larger one is freed early.
    solid.reset();
    if (!rcErodeWalkableArea(&ctx, grid.walkableRadius, *chf)) {
        error = "could not keep the mesh clear of walls";
        return false;
    }
    // Unreachable patches (the tops of crates and walls) would only attract SamplePosition:
    // patches smaller than kMinIslandCells that do not reach the tile's edge are dropped.
    if (rcBuildRegionsMonotone(&ctx, *chf, grid.border, kMinIslandCells, 0)) {
        // Region 0 means not walkable or dropped for its size. Cells in the border carry a nonzero
        // border region, so they stay. With 0.25 m cells, 64 cells are 4 square metres, while the
        // top of a 1 m crate has only about 16.
        for (int i = 0; i < chf->spanCount; ++i)
            if (chf->spans[i].reg == 0) chf->areas[i] = RC_NULL_AREA;
    }

    std::unique_ptr<rcHeightfieldLayerSet, LayerSetDeleter> layers(rcAllocHeightfieldLayerSet());
    if (!layers || !rcBuildHeightfieldLayers(&ctx, *chf, grid.border, grid.walkableHeight, *layers)) {
        error = "could not split the level into layers";
        return false;
    }
    for (int i = 0; i < layers->nlayers; ++i) {
        const rcHeightfieldLayer& layer = layers->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        // The tile cache's y is the world's z.
        header.ty = tz;
        header.tlayer = i;
        std::memcpy(header.bmin, layer.bmin, sizeof header.bmin);
        std::memcpy(header.bmax, layer.bmax, sizeof header.bmax);
        // Layers come without the border, so a side is at most tileCells, which BuildInto limits
        // to 200; the casts to a byte lose nothing.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int size = 0;
        if (dtStatusFailed(dtBuildTileCacheLayer(out.compressor.get(), &header, layer.heights, layer.areas, layer.cons,
                                                 &data, &size))) {
            error = "could not store a tile layer";
            return false;
        }
        // On success the cache owns the data and frees it itself. On failure ownership stays here,
        // hence the dtFree.
        if (dtStatusFailed(out.cache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr))) {
            dtFree(data);
            error = "too many stacked floors for the tile budget";
            return false;
        }
    }
    return true;
}

}  // namespace

// --- BuildNavTiles ------------------------------------------------------------------------------

namespace {
// Works in this order: check the settings, measure the level, size the grid against the budgets,
// start the cache and the mesh, sort geometry into tiles, rasterise them, then build the mesh from
// the cached layers. It may return false with `out` half filled; BuildNavTiles cleans up after it.
bool BuildInto(const NavGeometry& geo, const NavMeshBuildSettings& s, NavTiles& out, std::string& error) {
    if (geo.empty()) {
        error = "no static geometry on the chosen layers";
        return false;
    }
    // Written as !(x > 0) so that a NaN in one of these three values is refused along with zero
    // and negatives.
    if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !(s.agentHeight > 0) || s.agentRadius < 0 || s.maxClimb < 0 ||
        s.tileCells < 16 || s.tileCells > 200) {
        error = "bad build settings";
        return false;
    }
    TileGrid grid{};
    Vector3 lo{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity}, hi = -lo;
    for (std::size_t i = 0; i + 2 < geo.verts.size(); i += 3) {
        const Vector3 p{geo.verts[i], geo.verts[i + 1], geo.verts[i + 2]};
        lo = Vector3::Min(lo, p);
        hi = Vector3::Max(hi, p);
    }
    for (const NavGeometry::Solid& b : geo.solids) {
        lo = Vector3::Min(lo, b.min);
        hi = Vector3::Max(hi, b.max);
    }
    // Heights are rounded up to whole cells above the origin: an origin just above a cell
    // boundary (and one cell below the lowest point) puts surfaces at multiples of the cell
    // height (floors at 0, crates 1 or 2 m high) exactly on the mesh, not up to a cell above.
    const float originY = std::floor(lo.y / s.cellHeight) * s.cellHeight - s.cellHeight + 0.001f;
    // With cells 0.2 high and the lowest point at 0, originY is -0.199. A floor at 0 is 0.995
    // cells up, rounds to 1 and lands at 0.001; a crate top at 1 is 5.995 cells up, rounds to 6
    // and lands at 1.001.
    grid.bmin[0] = lo.x, grid.bmin[1] = originY, grid.bmin[2] = lo.z;
    grid.bmax[0] = hi.x, grid.bmax[1] = hi.y, grid.bmax[2] = hi.z;
    grid.cs = s.cellSize;
    grid.ch = s.cellHeight;
    grid.tileCells = s.tileCells;
    // Each value rounds to the cautious side: height and radius up, climb down. With 0.2 high and
    // 0.3 wide cells, height 1.9 gives 10 cells, climb 0.5 gives 2 and radius 0.5 gives 2, so the
    // border is 5.
    grid.walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    grid.walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
    grid.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    grid.border = grid.walkableRadius + 3;
    grid.maxSlope = s.maxSlope;
    // The grid's size in doubles and its counts in 64 bits: a prop scaled by 1e7 spans more
    // cells than an int holds, and a wrapped count would slip past the budget below.
    const double spanX = static_cast<double>(hi.x) - lo.x, spanZ = static_cast<double>(hi.z) - lo.z;
    const double spanY = static_cast<double>(hi.y) - originY;
    constexpr double kMaxCells = 1e7;
    if (!std::isfinite(spanX) || !std::isfinite(spanZ) || !std::isfinite(spanY) || spanX / grid.cs > kMaxCells ||
        spanZ / grid.cs > kMaxCells || spanY / grid.ch > kMaxCells) {
        error = "level too large for the tile budget";
        return false;
    }
    int cellsX = 0, cellsZ = 0;  // within an int now; counted as Recast counts them
    rcCalcGridSize(grid.bmin, grid.bmax, grid.cs, &cellsX, &cellsZ);
    // Rounds up, so a part tile at the far side counts: 150 cells in tiles of 64 make 3 tiles.
    const std::int64_t tilesX = (cellsX + grid.tileCells - 1) / grid.tileCells;
    const std::int64_t tilesZ = (cellsZ + grid.tileCells - 1) / grid.tileCells;
    if (grid.tileCells + 2 * grid.border > 255) {
        // The limit covers the tile and both borders: 200 cells with a radius of 24 cells make 254
        // and pass, a radius of 25 makes 256 and fails.
        error = "tiles too large for the agent radius";
        return false;
    }
    constexpr std::int64_t kMaxLayers = std::int64_t{1} << 14;
    // A grid of 64 by 64 tiles gives 16384 layers, exactly the limit.
    const std::int64_t layers = tilesX * tilesZ * kLayersPerTile;
    if (layers > kMaxLayers) {
        error = "level too large for the tile budget";
        return false;
    }
    grid.tilesX = static_cast<int>(tilesX);
    grid.tilesZ = static_cast<int>(tilesZ);
    const int layerBudget = static_cast<int>(layers);
    const int tileBits = Log2(NextPow2(static_cast<unsigned>(layerBudget)));

    // The cache keeps plain pointers to these three, so `out` owns them and they must live as long
    // as the cache does.
    out.alloc = std::make_unique<dtTileCacheAlloc>();
    out.compressor = std::make_unique<CopyCompressor>();
    out.process = std::make_unique<WalkFlags>();
    dtTileCacheParams tcp{};
    std::memcpy(tcp.orig, grid.bmin, sizeof tcp.orig);
    tcp.cs = grid.cs;
    tcp.ch = grid.ch;
    tcp.width = grid.tileCells;
    tcp.height = grid.tileCells;
    // The cache takes agent sizes in world units, unlike the cell counts in `grid`.
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.maxClimb;
    tcp.maxSimplificationError = kMaxEdgeError;
    tcp.maxTiles = layerBudget;
    tcp.maxObstacles = kMaxObstacles;
    out.cache.reset(dtAllocTileCache());
    if (!out.cache || dtStatusFailed(out.cache->init(&tcp, out.alloc.get(), out.compressor.get(), out.process.get()))) {
        error = "could not start the tile cache";
        return false;
    }
    dtNavMeshParams np{};
    // Origin and tile size must equal the cache's, so that tile (x, z) means the same square in
    // both.
    std::memcpy(np.orig, grid.bmin, sizeof np.orig);
    np.tileWidth = static_cast<float>(grid.tileCells) * grid.cs;
    np.tileHeight = np.tileWidth;
    np.maxTiles = 1 << tileBits;
    // Tile and polygon numbers share 22 bits of Detour's 32-bit references, leaving the 10 it
    // needs to tell old references from new ones. 16384 layers take 14 bits and leave 8, or 256
    // polygons per tile.
    np.maxPolys = 1 << (22 - tileBits);
    out.mesh.reset(dtAllocNavMesh());
    if (!out.mesh || dtStatusFailed(out.mesh->init(&np))) {
        error = "could not start the mesh";
        return false;
    }

    LogContext ctx;
    const int triCount = geo.triangleCount();
    // All start as not walkable; the marking step raises only those whose slope is within
    // maxSlope. A level made only of solids has no triangles and skips it.
    std::vector<unsigned char> areas(static_cast<std::size_t>(triCount), RC_NULL_AREA);
    if (triCount > 0)
        rcMarkWalkableTriangles(&ctx, grid.maxSlope, geo.verts.data(), static_cast<int>(geo.verts.size() / 3),
                                geo.tris.data(), triCount, areas.data());

    // Each triangle and box goes to every tile whose rasterised area (tile plus border) it
    // overlaps.
    const std::size_t tileCount = static_cast<std::size_t>(grid.tilesX * grid.tilesZ);
    std::vector<std::vector<int>> bins(tileCount), solidBins(tileCount);
    const float tileSize = static_cast<float>(grid.tileCells) * grid.cs;
    const float pad = static_cast<float>(grid.border) * grid.cs;
    auto tileOf = [&](float v, float origin, int count) {
        // Clamped because padded bounds reach past the grid, and a point on its far edge would
        // fall into a tile that does not exist.
        return std::clamp(static_cast<int>(std::floor((v - origin) / tileSize)), 0, count - 1);
    };
    for (int t = 0; t < triCount; ++t) {
        float lo[2] = {Mathf::Infinity, Mathf::Infinity}, hi[2] = {-Mathf::Infinity, -Mathf::Infinity};
        for (int k = 0; k < 3; ++k) {
            const float* p = &geo.verts[static_cast<std::size_t>(geo.tris[t * 3 + k]) * 3];
            lo[0] = std::min(lo[0], p[0]);
            hi[0] = std::max(hi[0], p[0]);
            lo[1] = std::min(lo[1], p[2]);
            hi[1] = std::max(hi[1], p[2]);
        }
        // Widening the triangle by the border finds the same tiles as widening each tile. With 16
        // m tiles from 0 and a pad of 1.5, a triangle from x 15 to 15.5 becomes 13.5 to 17 and
        // goes to tiles 0 and 1, since tile 1's field starts at 14.5.
        const int x0 = tileOf(lo[0] - pad, grid.bmin[0], grid.tilesX),
                  x1 = tileOf(hi[0] + pad, grid.bmin[0], grid.tilesX);
        const int z0 = tileOf(lo[1] - pad, grid.bmin[2], grid.tilesZ),
                  z1 = tileOf(hi[1] + pad, grid.bmin[2], grid.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) bins[static_cast<std::size_t>(z * grid.tilesX + x)].push_back(t);
    }
    for (std::size_t b = 0; b < geo.solids.size(); ++b) {
        const NavGeometry::Solid& box = geo.solids[b];
        const int x0 = tileOf(box.min.x - pad, grid.bmin[0], grid.tilesX),
                  x1 = tileOf(box.max.x + pad, grid.bmin[0], grid.tilesX);
        const int z0 = tileOf(box.min.z - pad, grid.bmin[2], grid.tilesZ),
                  z1 = tileOf(box.max.z + pad, grid.bmin[2], grid.tilesZ);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                solidBins[static_cast<std::size_t>(z * grid.tilesX + x)].push_back(static_cast<int>(b));
    }

    for (int z = 0; z < grid.tilesZ; ++z)
        for (int x = 0; x < grid.tilesX; ++x) {
            const std::size_t i = static_cast<std::size_t>(z * grid.tilesX + x);
            // Tiles with no geometry put nothing in the cache, and building their mesh below then
            // succeeds with no result.
            if ((!bins[i].empty() || !solidBins[i].empty()) &&
                !RasterizeTile(x, z, grid, geo, bins[i], solidBins[i], areas, ctx, out, error))
                return false;
        }
    for (int z = 0; z < grid.tilesZ; ++z)
        for (int x = 0; x < grid.tilesX; ++x)
            if (dtStatusFailed(out.cache->buildNavMeshTilesAt(x, z, out.mesh.get()))) {
                error = "could not build a mesh tile";
                return false;
            }
    const dtNavMesh& mesh = *out.mesh;
    // A build can succeed at every step and still give no polygons, for instance when everything
    // is too steep or too narrow for the agent. One tile with polygons is enough; slots without a
    // header are unused.
    for (int i = 0; i < mesh.getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh.getTile(i);
        if (tile && tile->header && tile->header->polyCount > 0) return true;
    }
    error = "nothing walkable on the chosen layers";
    return false;
}

}  // namespace

bool BuildNavTiles(const NavGeometry& geo, const NavMeshBuildSettings& s, NavTiles& out, std::string& error) {
    // Whatever an earlier build left goes first, even if this one fails. The second Clear drops a
    // half-finished build, so after false the caller has only `error` to read and no partial mesh.
    out.Clear();
    if (BuildInto(geo, s, out, error)) return true;
    out.Clear();
    return false;
}

}  // namespace drelk

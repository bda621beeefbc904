#pragma once
// Building the walkable mesh: gathering the level's static triangles, and rasterising them into
// the tile cache whose layers are later carved by obstacles and turned into mesh tiles.
//
// The mesh is tiled so that an obstacle change rebuilds only the tiles it touches (a few
// milliseconds at most) instead of the whole level.
#include <DetourNavMesh.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/navigation.h"

namespace drelk {

class World;

/// Area id of walkable polygons in the built mesh, and the query flag they carry.
inline constexpr unsigned char kNavAreaWalk = 0;
inline constexpr unsigned short kNavFlagWalk = 1;

/// What the mesh is built from, in world space. Triangles (three indices each) wind with the
/// engine's convention: the formula cross product (b - a) × (c - a) points out of the front
/// face. Boxes that lie along the world axes (most floors, walls and crates) are kept as solid
/// boxes instead: filling their cells directly is several times cheaper than rasterising
/// twelve triangles, and exact.
struct NavGeometry {
    struct Solid {
        Vector3 min, max;
    };
    std::vector<float> verts;  // x, y, z per vertex
    std::vector<int> tris;
    std::vector<Solid> solids;
    int triangleCount() const { return static_cast<int>(tris.size() / 3); }
    bool empty() const { return tris.empty() && solids.empty(); }
};

/// Gathers what stands still on the masked layers of `world` (rules in platform/navigation.h).
void CollectStaticGeometry(World& world, int layerMask, NavGeometry& out);

struct NavMeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct TileCacheDeleter {
    void operator()(dtTileCache* c) const { dtFreeTileCache(c); }
};

/// A built mesh: its tiles and the tile cache that rebuilds them. The cache keeps pointers to
/// the helpers, so they are declared (and outlive it) first.
struct NavTiles {
    std::unique_ptr<dtTileCacheAlloc> alloc;
    std::unique_ptr<dtTileCacheCompressor> compressor;
    std::unique_ptr<dtTileCacheMeshProcess> process;
    std::unique_ptr<dtTileCache, TileCacheDeleter> cache;
    std::unique_ptr<dtNavMesh, NavMeshDeleter> mesh;

    /// Frees everything, the cache before its helpers.
    void Clear() {
        mesh.reset();
        cache.reset();
        process.reset();
        compressor.reset();
        alloc.reset();
    }
};

/// Rasterises `geometry` into a tile cache and builds every mesh tile into `out` (cleared first).
/// On failure returns false with the reason in `error`; `out` is then cleared.
bool BuildNavTiles(const NavGeometry& geometry, const NavMeshBuildSettings& settings, NavTiles& out,
                   std::string& error);

}  // namespace drelk

// Navigation benchmarks: building the walkable mesh of a level, and cutting an obstacle into it
// and out again (what a cut prop costs mid-game). BM_NavBuildRecast builds the same level on
// Recast and Detour alone: the same boxes filled as solid spans into the same tiles, the same
// filters, regions, layers and tile cache, and a query on the mesh, so the pair's ratio is what
// our layer adds (reading the scene, the crowd, obstacles).
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <DetourTileCache.h>
#include <DetourTileCacheBuilder.h>
#include <Recast.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/world.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace drelk {
namespace {

// The object gets a collider and no Rigidbody, so it is level geometry that does not move. center
// is the middle of the box, not its base: a 2 m crate standing on y = 0 needs a center at y = 1.
GameObject* StaticBox(std::string_view name, Vector3 center, Vector3 size) {
    GameObject* g = CreateGameObject(name);
    g->transform()->SetPosition(center);
    g->AddComponent<BoxCollider>()->size = size;
    return g;
}

struct LevelBox {
    Vector3 center, size;
};

// A flat 60 × 200 m level (floor top at y = 0) with 40 crates of 2 m standing on it, placed
// the same way every run.
std::vector<LevelBox> LevelBoxes() {
    // The floor has to stay the first entry, because MakeLevel names entry 0 the floor and treats
    // the rest as crates.
    std::vector<LevelBox> out{{{0, -0.5f, 0}, {60, 1, 200}}};
    std::uint32_t seed = 12345;
    // Steps a linear congruential generator, relying on unsigned wrap-around, and scales its top
    // 24 bits to a fraction in [0, 1). 24 bits is what a float holds exactly. Changing the
    // constants or the order of draws moves the crates and makes timings incomparable with earlier
    // runs.
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    // Braced initialisers run left to right, so x is drawn before z on any compiler. Nothing keeps
    // two crates from overlapping.
    for (int i = 0; i < 40; ++i) out.push_back({{next(-28, 28), 1, next(-98, 98)}, {2, 2, 2}});
    return out;
}

void MakeLevel() {
    const std::vector<LevelBox> boxes = LevelBoxes();
    StaticBox("floor", boxes[0].center, boxes[0].size);
    for (std::size_t i = 1; i < boxes.size(); ++i) StaticBox("crate", boxes[i].center, boxes[i].size);
}

void BM_NavBuild(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    MakeLevel();
    // BM_NavBuildRecast also uses default settings; change both together or the ratio stops
    // meaning anything.
    NavMeshBuildSettings settings;  // cell 0.3 m
    for (auto _ : state) benchmark::DoNotOptimize(NavMesh::Build(1, settings));
}
BENCHMARK(BM_NavBuild)->Unit(benchmark::kMillisecond);

// One frame that carves a 2 m box into the built level, then one that opens it again.
void BM_NavCarve(benchmark::State& state) {
    World world;
    world.MakeCurrent();
    MakeLevel();
    NavMesh::Build(1);
    GameObject* prop = CreateGameObject("prop");
    prop->transform()->SetPosition({3, 1, 5});
    auto* obstacle = prop->AddComponent<NavMeshObstacle>();
    obstacle->size = {2, 2, 2};
    // Carves the box once before timing, so the first iteration starts from the same state as the
    // later ones.
    world.Frame(1.0f / 60);
    // An iteration is two frames, first with the obstacle off and then with it on again, so the
    // reported time covers both.
    for (auto _ : state) {
        obstacle->SetEnabled(false);
        world.Frame(1.0f / 60);
        obstacle->SetEnabled(true);
        world.Frame(1.0f / 60);
    }
}
BENCHMARK(BM_NavCarve)->Unit(benchmark::kMillisecond);

// --- the same build on Recast and Detour alone ----------------------------------------------------

struct CopyCompressor final : dtTileCacheCompressor {
    // A plain copy never grows, so the input size is enough. dtBuildTileCacheLayer sizes its
    // output buffer from this value.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }
    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed, const int,
                      int* compressedSize) override {
        std::memcpy(compressed, buffer, static_cast<std::size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }
    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer, const int,
                        int* bufferSize) override {
        std::memcpy(buffer, compressed, static_cast<std::size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};
struct AllWalk final : dtTileCacheMeshProcess {
    // Called by the tile cache while it turns a layer into polygons. A default dtQueryFilter
    // passes only polygons with some flag set, so flag 1 makes a polygon usable and 0 shuts it
    // out. The flag must be worked out before the area is reset to 0.
    void process(dtNavMeshCreateParams* params, unsigned char* areas, unsigned short* flags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            flags[i] = areas[i] == DT_TILECACHE_WALKABLE_AREA ? 1 : 0;
            areas[i] = 0;
        }
    }
};

// One build: what a program written straight on the libraries would do for these boxes.
bool RawBuild(const std::vector<LevelBox>& boxes, const NavMeshBuildSettings& s) {
    rcContext ctx(false);
    float bmin[3] = {1e30f, 1e30f, 1e30f}, bmax[3] = {-1e30f, -1e30f, -1e30f};
    for (const LevelBox& b : boxes)
        for (int k = 0; k < 3; ++k) {
            const float c = k == 0 ? b.center.x : (k == 1 ? b.center.y : b.center.z);
            const float h = (k == 0 ? b.size.x : (k == 1 ? b.size.y : b.size.z)) * 0.5f;
            bmin[k] = std::min(bmin[k], c - h);
            bmax[k] = std::max(bmax[k], c + h);
        }
    // Rounds the bottom down to a whole cell, drops one more cell, then lifts it 1 mm so that
    // surfaces on a cell multiple don't fall exactly on a boundary. With a cell height of 0.25, -1
    // becomes -1.249; the floor top at 0 is then 4.996 cells up and rounds to 5, where rounding
    // error on an exact 5 could give 6.
    bmin[1] = std::floor(bmin[1] / s.cellHeight) * s.cellHeight - s.cellHeight + 0.001f;
    // Height and radius round up and climb rounds down, so the agent is never taken to be smaller
    // or more able than the settings say. A 0.5 m radius on 0.3 m cells becomes 2 cells.
    const int walkableHeight = static_cast<int>(std::ceil(s.agentHeight / s.cellHeight));
    const int walkableClimb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
    const int walkableRadius = static_cast<int>(std::ceil(s.agentRadius / s.cellSize));
    // Extra cells around each tile let erosion and filtering see the neighbouring geometry;
    // without them each tile edge would be treated as the edge of the world.
    const int border = walkableRadius + 3;
    int cellsX = 0, cellsZ = 0;
    rcCalcGridSize(bmin, bmax, s.cellSize, &cellsX, &cellsZ);
    const int tilesX = (cellsX + s.tileCells - 1) / s.tileCells, tilesZ = (cellsZ + s.tileCells - 1) / s.tileCells;
    // Finds the bits needed to number the tiles, allowing four layers per grid square. For
    // example, 4 × 11 squares ask for 176 tiles, so 8 bits and 256 slots.
    int tileBits = 0;
    while ((1 << tileBits) < tilesX * tilesZ * 4) ++tileBits;

    // The cache keeps pointers to these three locals, so they must outlive it; it is freed by hand
    // before the function returns.
    dtTileCacheAlloc alloc;
    CopyCompressor compressor;
    AllWalk process;
    dtTileCacheParams tcp{};
    std::memcpy(tcp.orig, bmin, sizeof tcp.orig);
    tcp.cs = s.cellSize;
    tcp.ch = s.cellHeight;
    tcp.width = tcp.height = s.tileCells;
    // The tile cache takes these in metres, while the Recast calls below take the cell counts
    // computed above.
    tcp.walkableHeight = s.agentHeight;
    tcp.walkableRadius = s.agentRadius;
    tcp.walkableClimb = s.maxClimb;
    tcp.maxSimplificationError = 1.3f;
    tcp.maxTiles = tilesX * tilesZ * 4;
    tcp.maxObstacles = 512;
    dtTileCache* cache = dtAllocTileCache();
    dtNavMesh* mesh = dtAllocNavMesh();
    dtNavMeshQuery* query = dtAllocNavMeshQuery();
    dtNavMeshParams np{};
    std::memcpy(np.orig, bmin, sizeof np.orig);
    np.tileWidth = np.tileHeight = static_cast<float>(s.tileCells) * s.cellSize;
    np.maxTiles = 1 << tileBits;
    // Tile and polygon bits share 22 bits of a 32-bit reference, since Detour wants at least 10
    // left for the salt. With 8 tile bits, a tile can hold 16384 polygons.
    np.maxPolys = 1 << (22 - tileBits);
    bool ok = cache && mesh && query && dtStatusSucceed(cache->init(&tcp, &alloc, &compressor, &process)) &&
              dtStatusSucceed(mesh->init(&np));
    const float tileSize = static_cast<float>(s.tileCells) * s.cellSize, pad = static_cast<float>(border) * s.cellSize;
    const int cells = s.tileCells + 2 * border;
    // Once ok turns false the loops end, but the frees inside the body are not guarded by it, so a
    // failed tile still releases its buffers.
    for (int tz = 0; ok && tz < tilesZ; ++tz)
        for (int tx = 0; ok && tx < tilesX; ++tx) {
            const float tmin[3] = {bmin[0] + static_cast<float>(tx) * tileSize - pad, bmin[1],
                                   bmin[2] + static_cast<float>(tz) * tileSize - pad};
            const float tmax[3] = {bmin[0] + static_cast<float>(tx + 1) * tileSize + pad, bmax[1],
                                   bmin[2] + static_cast<float>(tz + 1) * tileSize + pad};
            rcHeightfield* hf = rcAllocHeightfield();
            ok = rcCreateHeightfield(&ctx, *hf, cells, cells, tmin, tmax, s.cellSize, s.cellHeight);
            for (const LevelBox& b : boxes) {
                const float lo[3] = {b.center.x - b.size.x / 2, b.center.y - b.size.y / 2, b.center.z - b.size.z / 2};
                const float hi[3] = {b.center.x + b.size.x / 2, b.center.y + b.size.y / 2, b.center.z + b.size.z / 2};
                // Any cell the box touches counts as covered, and the range is inclusive. A box
                // from 1.0 to 3.1 m past the tile's edge on 0.3 m cells fills cells 3 to 10. A box
                // outside the tile ends up with its first cell above its last, so the fill loops
                // do nothing.
                const int x0 = std::max(0, static_cast<int>(std::floor((lo[0] - tmin[0]) / s.cellSize)));
                const int x1 = std::min(cells - 1, static_cast<int>(std::ceil((hi[0] - tmin[0]) / s.cellSize)) - 1);
                const int z0 = std::max(0, static_cast<int>(std::floor((lo[2] - tmin[2]) / s.cellSize)));
                const int z1 = std::min(cells - 1, static_cast<int>(std::ceil((hi[2] - tmin[2]) / s.cellSize)) - 1);
                const int smin = std::max(0, static_cast<int>(std::floor((lo[1] - tmin[1]) / s.cellHeight)));
                // At least one cell tall, so a very thin box still leaves a span.
                const int smax = std::max(smin + 1, static_cast<int>(std::ceil((hi[1] - tmin[1]) / s.cellHeight)));
                for (int z = z0; z <= z1; ++z)
                    for (int x = x0; x <= x1; ++x)
                        rcAddSpan(&ctx, *hf, x, z, static_cast<unsigned short>(smin),
                                  static_cast<unsigned short>(smax), RC_WALKABLE_AREA, walkableClimb);
            }
            // This pass can make spans walkable again, so it runs before the two that take
            // walkability away: next to drops higher than the climb, and under ceilings lower than
            // the agent.
            rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *hf);
            rcFilterLedgeSpans(&ctx, walkableHeight, walkableClimb, *hf);
            rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *hf);
            rcCompactHeightfield* chf = rcAllocCompactHeightfield();
            ok = ok && rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *hf, *chf);
            rcFreeHeightField(hf);
            ok = ok && rcErodeWalkableArea(&ctx, walkableRadius, *chf);
            // Regions under 64 cells that don't reach the tile border get id 0, and their spans
            // are closed here, which removes small islands. On 0.3 m cells that is about 5.8 m².
            if (ok && rcBuildRegionsMonotone(&ctx, *chf, border, 64, 0))
                for (int i = 0; i < chf->spanCount; ++i)
                    if (chf->spans[i].reg == 0) chf->areas[i] = RC_NULL_AREA;
            rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
            // Splits surfaces lying above one another into flat layers and strips the border, so
            // each layer is tileCells wide again.
            ok = ok && rcBuildHeightfieldLayers(&ctx, *chf, border, walkableHeight, *layers);
            rcFreeCompactHeightfield(chf);
            for (int i = 0; ok && i < layers->nlayers; ++i) {
                const rcHeightfieldLayer& layer = layers->layers[i];
                dtTileCacheLayerHeader header{};
                header.magic = DT_TILECACHE_MAGIC;
                header.version = DT_TILECACHE_VERSION;
                header.tx = tx;
                // The tile grid's y axis is world z.
                header.ty = tz;
                header.tlayer = i;
                std::memcpy(header.bmin, layer.bmin, sizeof header.bmin);
                std::memcpy(header.bmax, layer.bmax, sizeof header.bmax);
                // The header stores sizes and bounds in single bytes, so tileCells must not exceed
                // 255.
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
                // The free-data flag hands the buffer to the cache, which releases it when the
                // cache is freed.
                ok = dtStatusSucceed(
                         dtBuildTileCacheLayer(&compressor, &header, layer.heights, layer.areas, layer.cons, &data, &size)) &&
                     dtStatusSucceed(cache->addTile(data, size, DT_COMPRESSEDTILE_FREE_DATA, nullptr));
            }
            rcFreeHeightfieldLayerSet(layers);
        }
    // Adding a tile only stored its compressed layer. The polygons are made here, through
    // decompress and AllWalk::process, and linked to neighbouring tiles already in the mesh.
    for (int tz = 0; ok && tz < tilesZ; ++tz)
        for (int tx = 0; ok && tx < tilesX; ++tx) ok = dtStatusSucceed(cache->buildNavMeshTilesAt(tx, tz, mesh));
    ok = ok && dtStatusSucceed(query->init(mesh, 2048));
    // These accept null, so a failed allocation above can take the same way out.
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
    dtFreeTileCache(cache);
    return ok;
}

void BM_NavBuildRecast(benchmark::State& state) {
    const std::vector<LevelBox> boxes = LevelBoxes();
    const NavMeshBuildSettings settings;
    // The boxes are made outside the timed loop. A failed build reports an error, so the time of a
    // build cut short is not taken for a result.
    for (auto _ : state)
        if (!RawBuild(boxes, settings)) state.SkipWithError("the raw build failed");
}
BENCHMARK(BM_NavBuildRecast)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drelk

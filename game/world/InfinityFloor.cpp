/*
 * Keeps a 3 x 3 block of tiles centred on a followed object. Start fills the grid and lays it out;
 * Update finds the tile underfoot, rotates the grid indices so it lands in the middle, and calls
 * the layout again, which derives the outer positions from the centre tile.
 */
#include "game/world/InfinityFloor.h"

#include <cstddef>

namespace drelk {
namespace {
// The square of a tile placed at `corner`, edges included.
bool Contains(Vector3 corner, float size, Vector3 p) {
    return p.x >= corner.x && p.x <= corner.x + size && p.z >= corner.z && p.z <= corner.z + size;
}
// The remainder of a negative number is negative in C++, so -1 must be lifted to 2.
int Wrap3(int v) { return ((v % 3) + 3) % 3; }
}  // namespace

void InfinityFloor::Start() {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // A short list leaves empty handles, which the later loops skip.
            const std::size_t k = static_cast<std::size_t>(3 * i + j);
            _terrainGrid[i][j] = k < floorViews.size() ? floorViews[k] : Ref<InfinityView>();
        }
    UpdateTerrainPositionsAndNeighbors();
}

void InfinityFloor::UpdateTerrainPositionsAndNeighbors() {
    InfinityView* centre = _terrainGrid[1][1].get();
    if (!centre) return;  // content gives all nine tiles
    const Vector3 c = centre->transform()->position();
    const float s = size;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1) continue;
            // Column i steps along +x; row j steps along -z.
            if (InfinityView* tile = _terrainGrid[i][j].get())
                tile->transform()->SetPosition({c.x + static_cast<float>(i - 1) * s, c.y, c.z - static_cast<float>(j - 1) * s});
        }
    // Runs after the placing, so each tile times its move from the final layout.
    for (auto& column : _terrainGrid)
        for (auto& tile : column)
            if (tile) tile->Check();
}

void InfinityFloor::Update() {
    if (!PlayerObject) return;
    const Vector3 p = PlayerObject->transform()->position();

    int fi = 1, fj = 1;  // no tile under the player: no shift, but the layout still runs
    bool found = false;
    for (int i = 0; i < 3 && !found; ++i)
        for (int j = 0; j < 3 && !found; ++j) {
            InfinityView* tile = _terrainGrid[i][j].get();
            if (tile && Contains(tile->transform()->position(), size, p)) {
                fi = i;
                fj = j;
                found = true;
            }
        }
    // With no tile found the layout repeats every frame, and the restarted timers hold back
    // announcements.
    if (found && fi == 1 && fj == 1) return;

    std::array<std::array<Ref<InfinityView>, 3>, 3> next{};
    // Stepping onto tile (2, 1) sends column 2 to 1, 1 to 0 and 0 round to 2.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) next[Wrap3(i + 1 - fi)][Wrap3(j + 1 - fj)] = _terrainGrid[i][j];
    _terrainGrid = next;
    UpdateTerrainPositionsAndNeighbors();
}

}  // namespace drelk

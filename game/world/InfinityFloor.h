#pragma once
// An endless ground of nine equal square tiles kept as a 3 x 3 block around the player. When
// the player steps from the centre tile onto another one, the block is re-indexed so that tile
// becomes the centre and the tiles left too far behind jump to the far side. Tiles are only
// moved, never created or destroyed.
//
// Grid: the first index runs along world x (0: the -x column, 2: the +x column), the second
// along world z the other way (0: the +z row, 2: the -z row). A tile's position is its corner
// with the smallest x and z; it covers [x, x + size] x [z, z + size], edges included, so a
// point on a shared edge belongs to the tile visited first (i, then j, ascending).
#include <array>
#include <vector>

#include "game/world/InfinityView.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class InfinityFloor : public Component {
    DRELK_COMPONENT(InfinityFloor, Component)
public:
    Ref<GameObject> PlayerObject;              ///< whose position is followed
    std::vector<Ref<InfinityView>> floorViews;  ///< 9 tiles, row by row: entry 3 i + j is tile (i, j)
    float size = 10;                            ///< edge length of a tile
    /// The current arrangement, tile (i, j) at [i][j].
    std::array<std::array<Ref<InfinityView>, 3>, 3> _terrainGrid{};

    /// Places the eight outer tiles around the centre tile (1, 1), at its height, and restarts
    /// every tile's move timer (the centre's included). The centre tile never moves.
    void UpdateTerrainPositionsAndNeighbors();

    /// Fills the grid from `floorViews` and lays it out.
    void Start() override;
    /// Re-centres the block on the tile under the player (see the file comment).
    void Update() override;

    static void Describe(TypeBuilder<InfinityFloor>& t) {
        t.Field("PlayerObject", &InfinityFloor::PlayerObject)
            .Field("floorViews", &InfinityFloor::floorViews)
            .Field("size", &InfinityFloor::size)
            .Op("UpdateTerrainPositionsAndNeighbors", &InfinityFloor::UpdateTerrainPositionsAndNeighbors);
    }
};

}  // namespace drelk

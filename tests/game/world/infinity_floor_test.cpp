// The endless floor: the 3 x 3 block re-centres on the tile the player stands on (edges going to
// the tile visited first), outer tiles jump across, and only tiles that moved announce it,
// 0.2 s after they settle.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "game/world/InfinityFloor.h"
#include "game/world/InfinityView.h"
#include "platform/engine.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;
constexpr float kSize = 10;

class InfinityFloorTest : public ::testing::Test {
protected:
    InfinityFloorTest() {
        world.MakeCurrent();
        player = world.NewObject("Player");
        player->transform()->SetPosition({5, 0, 5});
        world.Activate(*player);

        GameObject* root = world.NewObject("Floor");
        floor = root->AddComponent<InfinityFloor>();
        floor->size = kSize;
        floor->PlayerObject = player;
        for (int k = 0; k < 9; ++k) {
            // Every tile starts at the origin: the first layout spreads them around the centre.
            GameObject* g = world.NewObject("Tile" + std::to_string(k), root->transform());
            tiles.push_back(g->AddComponent<InfinityView>());
            floor->floorViews.push_back(tiles.back());
        }
        world.Activate(*root);
        heard = InfinityView::OnChange.Subscribe([this](InfinityView* v) { announced.push_back(Index(v)); });
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) world.Frame(kFrame);
    }
    int Index(const InfinityView* v) const {
        return static_cast<int>(std::find(tiles.begin(), tiles.end(), v) - tiles.begin());
    }
    Vector3 At(int k) const { return tiles[static_cast<std::size_t>(k)]->transform()->position(); }

    // The block must always be nine distinct tiles laid out around the centre tile.
    void ExpectBlockAroundCentre() const {
        std::set<const InfinityView*> distinct;
        const Vector3 c = floor->_terrainGrid[1][1]->transform()->position();
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                const InfinityView* v = floor->_terrainGrid[i][j].get();
                ASSERT_NE(v, nullptr);
                distinct.insert(v);
                const Vector3 expected{c.x + (i - 1) * kSize, c.y, c.z - (j - 1) * kSize};
                EXPECT_TRUE(Vector3::Near(v->transform()->position(), expected)) << "tile (" << i << ", " << j << ")";
            }
        EXPECT_EQ(distinct.size(), 9u);
    }

    World world;
    GameObject* player = nullptr;
    InfinityFloor* floor = nullptr;
    std::vector<InfinityView*> tiles;  // tile k starts as grid (k / 3, k % 3)
    std::vector<int> announced;
    EventConnection heard;
};

TEST_F(InfinityFloorTest, FirstLayoutSpreadsTheTilesRowByRowAroundTheCentre) {
    Frames(1);
    for (int k = 0; k < 9; ++k) {
        const int i = k / 3, j = k % 3;
        SCOPED_TRACE("tile " + std::to_string(k));
        // Columns run along +x, rows along -z; the block covers x and z from -10 to 20.
        EXPECT_TRUE(Vector3::Near(At(k), {(i - 1) * kSize, 0, -(j - 1) * kSize}));
    }
}

TEST_F(InfinityFloorTest, StepsOffTheCentreReCentreTheBlock) {
    struct Case {
        const char* label;
        Vector3 player;
        int newCentre;          // the starting index of the tile that becomes the centre
        std::set<int> moved;    // tiles that jumped to the far side
        Vector3 jumpedTo;       // where one of them (the first) landed
    } cases[] = {
        {"inside the centre tile", {5, 0, 5}, 4, {}, {}},
        {"on the +x edge: the centre is visited first", {10, 0, 5}, 4, {}, {}},
        {"on the far corner: the +z tile is visited first", {10, 0, 10}, 3, {2, 5, 8}, {-10, 0, 20}},
        {"onto the +z tile", {5, 0, 12}, 3, {2, 5, 8}, {-10, 0, 20}},
        {"on the -x edge: the -x column wins", {0, 0, 5}, 1, {6, 7, 8}, {-20, 0, 10}},
        {"diagonally onto the +x +z tile", {15, 0, 15}, 6, {0, 1, 2, 5, 8}, {20, 0, 10}},
        {"beyond the block: nothing moves", {60, 0, 60}, 4, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        floor->PlayerObject->transform()->SetPosition({5, 0, 5});
        for (int k = 0; k < 9; ++k) floor->_terrainGrid[k / 3][k % 3] = tiles[static_cast<std::size_t>(k)];
        tiles[4]->transform()->SetPosition({0, 0, 0});
        floor->UpdateTerrainPositionsAndNeighbors();
        std::vector<Vector3> before;
        for (int k = 0; k < 9; ++k) before.push_back(At(k));

        player->transform()->SetPosition(c.player);
        Frames(1);

        EXPECT_EQ(Index(floor->_terrainGrid[1][1].get()), c.newCentre);
        std::set<int> moved;
        for (int k = 0; k < 9; ++k)
            if (!Vector3::Near(At(k), before[static_cast<std::size_t>(k)])) moved.insert(k);
        EXPECT_EQ(moved, c.moved);
        if (!c.moved.empty()) { EXPECT_TRUE(Vector3::Near(At(*c.moved.begin()), c.jumpedTo)); }
        ExpectBlockAroundCentre();
    }
}

TEST_F(InfinityFloorTest, OnlyTilesThatJumpedAnnounceOnceSettled) {
    Frames(20);  // a third of a second: every tile announces its first place once
    std::vector<int> all = announced;
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    announced.clear();

    const Vector3 oldPlace = At(2);
    player->transform()->SetPosition({5, 0, 12});  // onto the +z tile: the -z row jumps
    Frames(6);
    EXPECT_TRUE(announced.empty()) << "announced before 0.2 s";
    Frames(12);
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (std::vector<int>{2, 5, 8}));
    EXPECT_TRUE(Vector3::Near(tiles[2]->lastVect, oldPlace));
    EXPECT_TRUE(Vector3::Near(tiles[2]->currentVect, At(2)));

    announced.clear();
    Frames(30);
    EXPECT_TRUE(announced.empty()) << "a settled tile announces once";
}

TEST_F(InfinityFloorTest, ARelayoutWithinTheCountRestartsIt) {
    Frames(20);
    announced.clear();
    player->transform()->SetPosition({5, 0, 12});  // the -z row jumps to z = 20
    Frames(9);                                     // 0.15 s: not yet announced
    player->transform()->SetPosition({5, 0, 22});  // again onto the new +z row
    Frames(9);                                     // 0.15 s after the second jump
    // The first jumpers waited 0.3 s in all, but were moved again after 0.15 s.
    EXPECT_TRUE(announced.empty());
    Frames(8);
    std::sort(announced.begin(), announced.end());
    // The first jumpers (2, 5, 8) and the second (1, 4, 7), each once.
    EXPECT_EQ(announced, (std::vector<int>{1, 2, 4, 5, 7, 8}));
}

}  // namespace
}  // namespace drelk

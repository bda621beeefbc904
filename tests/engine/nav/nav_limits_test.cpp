// A level scaled far past any real one (a prop or the player scaled by 1e7) is refused by the
// mesh's tile budget at once: the tile count is counted in 64 bits, so it cannot wrap past the
// budget into a build that never ends.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/nav/nav_build.h"
#include "nav_fixture.h"

namespace drelk::test {
namespace {

TEST_F(NavTest, APropScaledFarPastAnyLevelIsRefusedByTheTileBudget) {
    Floor(20, 20);
    GameObject* prop = Box("prop", {{0, 0.5f, 0}, {1, 1, 1}});
    for (const float scale : {1e7f, 1e20f, 3e38f}) {
        SCOPED_TRACE(scale);
        prop->transform()->SetLocalScale({scale, 1, scale});
        LogRing::Clear();
        EXPECT_FALSE(NavMesh::Build(1));
        bool named = false;
        for (const LogLine& l : LogRing::Lines()) named = named || l.text.find("tile budget") != std::string::npos;
        EXPECT_TRUE(named) << "the log says why";
    }
    // Back to its size, the level builds.
    prop->transform()->SetLocalScale({1, 1, 1});
    EXPECT_TRUE(NavMesh::Build(1));
}

TEST(NavBuild, CountsThatWouldWrapAnIntAreRefused) {
    // Two points 1e9 m apart: 3.3e9 cells a side, more than an int holds.
    NavGeometry geo;
    geo.verts = {-5e8f, 0, -5e8f, 5e8f, 0, -5e8f, 5e8f, 0, 5e8f};
    geo.tris = {0, 1, 2};
    NavTiles tiles;
    std::string error;
    EXPECT_FALSE(BuildNavTiles(geo, NavMeshBuildSettings{}, tiles, error));
    EXPECT_EQ(error, "level too large for the tile budget");
}

}  // namespace
}  // namespace drelk::test

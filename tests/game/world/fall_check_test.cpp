// The fall check: a player below the check's height loses the level, every frame until the
// game is over; a player above it, or a game already over, is left alone.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/player/PlayerController.h"
#include "game/world/FallCheck.h"
#include "platform/engine.h"

namespace drelk {
namespace {

constexpr float kFrame = 1.0f / 60;

class FallCheckTest : public ::testing::Test {
protected:
    FallCheckTest() {
        world.MakeCurrent();
        GlobalData::ResetAll();
        GameObject* hub = world.NewObject("Hub");
        Controller* c = hub->AddComponent<Controller>();
        level = hub->AddComponent<LevelController>();
        player = world.NewObject("Player");
        PlayerController* pc = hub->AddComponent<PlayerController>();
        pc->playerTransform = player->transform();
        c->playerController = pc;
        c->levelController = level;
        world.Activate(*hub);
        world.Activate(*player);

        GameObject* mark = world.NewObject("FallCheck");
        mark->transform()->SetPosition({3, -5, 40});  // only its height counts
        mark->AddComponent<FallCheck>();
        world.Activate(*mark);
    }
    ~FallCheckTest() override { GlobalData::ResetAll(); }

    World world;
    LevelController* level = nullptr;
    GameObject* player = nullptr;
};

TEST_F(FallCheckTest, APlayerBelowTheMarkLosesTheLevelUntilTheGameIsOver) {
    struct Case {
        const char* label;
        float playerHeight;
        bool gameOver;
        bool lost;
    } cases[] = {
        {"on the ground, far above", 0, false, false},
        {"level with the mark", -5, false, false},
        {"fallen just below", -5.01f, false, true},
        {"fallen, but the game is already over", -20, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        GlobalData::isGameOver = c.gameOver;
        player->transform()->SetPosition({0, c.playerHeight, 0});
        world.Frame(kFrame);
        level->isSuccess = true;  // the probe: a lost level writes false
        world.Frame(kFrame);
        EXPECT_EQ(level->isSuccess, !c.lost);
    }
}

}  // namespace
}  // namespace drelk

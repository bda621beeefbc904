// Scene build and reload (design section 4, "Scenes").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;

// The scene builder puts the same Level with a Tile child in the world for each index, so `builds`
// is what tells which scene was made. Probe callbacks and the load notice land in one log,
// `Calls()`, which lets a test check their order against each other.
class Scenes : public EngineTest {
protected:
    Scenes() {
        world.SetSceneBuilder([this](World& w, int index) {
            builds.push_back(index);
            GameObject* level = w.NewObject("Level");
            level->AddComponent<Probe>();
            w.NewObject("Tile", level->transform())->AddComponent<Probe>();
        });
        loaded = SceneManager::sceneLoaded().Subscribe([](int index) { Note("sceneLoaded " + std::to_string(index)); });
    }
    std::vector<int> builds;
    EventConnection loaded;
};

TEST_F(Scenes, ReloadHappensAtTheStartOfTheNextFrameAndKeepsKeptObjects) {
    Probe* keeper = MakeProbe("Keeper", nullptr, [](Probe&, std::string_view cb) {
        // Two frames run before the one under test, so the request comes in the Update of the
        // third and leaves its LateUpdate still to run.
        if (cb == "Update" && Time::frameCount() == 3) {
            SceneManager::LoadScene(0);
            Note("requested");
        }
    });
    DontDestroyOnLoad(keeper->gameObject());
    world.LoadNow(0);
    Frames(2);
    // Refs rather than raw pointers, because they are tested again after the reload has destroyed
    // their objects; a Ref then reads as false.
    const Ref<GameObject> oldLevel = FindGameObject("Level");
    const Ref<Probe> oldTile = FindGameObject("Tile")->GetComponent<Probe>();
    ASSERT_TRUE(oldLevel);
    Calls().clear();

    world.Frame(0.02f);
    EXPECT_TRUE(SceneManager::isLoadPending());
    EXPECT_TRUE(oldLevel) << "nothing changes in the frame of the request";
    EXPECT_EQ(Calls().back(), "Tile.LateUpdate");

    Calls().clear();
    world.Frame(0.02f);
    // The old scene goes in two passes, all OnDisable before the first OnDestroy, while each new
    // object gets OnEnable right after its own Awake. The notice falls between waking and Start.
    // Keeper shows up only in the update steps: no teardown, no second Awake or Start.
    EXPECT_THAT(Calls(), ElementsAre("Level.OnDisable", "Tile.OnDisable", "Level.OnDestroy", "Tile.OnDestroy",  //
                                     "Level.Awake", "Level.OnEnable", "Tile.Awake", "Tile.OnEnable",            //
                                     "sceneLoaded 0",                                                           //
                                     "Level.Start", "Tile.Start",                                               //
                                     "Keeper.FixedUpdate", "Level.FixedUpdate", "Tile.FixedUpdate",             //
                                     "Keeper.Update", "Level.Update", "Tile.Update",                            //
                                     "Keeper.LateUpdate", "Level.LateUpdate", "Tile.LateUpdate"));
    EXPECT_THAT(builds, ElementsAre(0, 0));
    EXPECT_FALSE(SceneManager::isLoadPending());
    EXPECT_EQ(SceneManager::activeSceneIndex(), 0);
    EXPECT_FALSE(oldLevel);
    EXPECT_FALSE(oldTile);
    ASSERT_NE(FindGameObject("Level"), nullptr);
    // Keeper and the new Level; Tile is a child and does not count as a root.
    EXPECT_EQ(SceneRoots().size(), 2u);
    EXPECT_EQ(SceneRoots().front(), keeper->gameObject()) << "the kept object lives on, not awoken again";
}

TEST_F(Scenes, LaterRequestInTheSameFrameWins) {
    world.LoadNow(0);
    SceneManager::LoadScene(1);
    SceneManager::LoadScene(2);
    Frames(2);
    // Index 1 is never built, not even in the second frame: the later request replaces the earlier
    // one instead of queueing behind it.
    EXPECT_THAT(builds, ElementsAre(0, 2));
    EXPECT_EQ(SceneManager::activeSceneIndex(), 2);
}

TEST_F(Scenes, KeepingAChildKeepsItsWholeRoot) {
    world.LoadNow(0);
    GameObject* holder = CreateGameObject("Holder");
    GameObject* kept = CreateGameObject("Kept");
    kept->transform()->SetParent(holder->transform());
    // Only the child is marked; the holder has to survive through it.
    DontDestroyOnLoad(kept);
    const Ref<GameObject> holderRef = holder, keptRef = kept;
    SceneManager::LoadScene(0);
    Frames(1);
    EXPECT_TRUE(holderRef);
    EXPECT_TRUE(keptRef);
    EXPECT_EQ(keptRef->transform()->parent(), holderRef->transform());
}

Sequence DestroyThenReload(GameObject* victim) {
    co_await WaitForEndOfFrame{};
    Destroy(victim);             // after step 9: served by the next frame's step 9 ...
    SceneManager::LoadScene(0);  // ... but the reload at that frame's step 2 takes the object first
}

TEST_F(Scenes, DestroyPendingAcrossAReloadIsServedByTheReload) {
    world.LoadNow(0);
    Frames(1);
    GameObject* tile = FindGameObject("Tile");
    const Ref<GameObject> tileRef = tile;
    tile->GetComponent<Probe>()->StartSequence(DestroyThenReload(tile));
    // The first frame ends with both requests, the second reloads, and the third would show a
    // leftover destroy hitting the new scene.
    Frames(3);
    EXPECT_FALSE(tileRef);
    EXPECT_THAT(builds, ElementsAre(0, 0));
    EXPECT_EQ(SceneRoots().size(), 1u);
    ASSERT_NE(FindGameObject("Tile"), nullptr);
    // One Awake for each build.
    EXPECT_EQ(CountOf("Tile.Awake"), 2);
}

TEST_F(Scenes, SceneLoadedNoticeSeesTheNewSceneAwakeButNotStarted) {
    // Both start at the opposite of what is expected, so the test also fails if the notice never
    // comes.
    bool levelAwakeAtNotice = false, startedAtNotice = true;
    EventConnection check = SceneManager::sceneLoaded().Subscribe([&](int) {
        // Tile wakes last, so its OnEnable means the whole scene is awake.
        levelAwakeAtNotice = CountOf("Tile.OnEnable") == 1;
        startedAtNotice = CountOf("Level.Start") > 0;
    });
    world.LoadNow(0);
    EXPECT_TRUE(levelAwakeAtNotice);
    EXPECT_FALSE(startedAtNotice);
    world.Frame(1.0f / 60);
    EXPECT_EQ(CountOf("Level.Start"), 1);
}

}  // namespace
}  // namespace drelk::test

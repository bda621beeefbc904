// One whole game frame in the middle of level 3 under the built-in player: fixed steps, every
// component, physics, navigation, animation and UI; nothing is drawn.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/session.h"
#include "engine/core/settings_memory.h"
#include "game/flow/GlobalData.h"
#include "platform/engine.h"

namespace drelk {
namespace {

void BM_LevelFrame(benchmark::State& state) {
    constexpr float kFrame = 1.0f / 60;
    MemorySettingsStore store;
    store.SetInt("LEVEL_KEY", 3);
    store.SetInt("NEXT_BOSS_KEY", 1);
    GlobalData::ResetAll();
    Random::InitState(7);

    Session session;
    session.UseSettings(&store);
    std::vector<std::string> errors;
    if (!session.LoadContent(DRELK_SOURCE_DIR "/content", errors)) {
        state.SkipWithError(errors.empty() ? "content refused" : errors.front().c_str());
        return;
    }
    AutoPlayer player(session.world());
    double elapsed = 0;
    const auto step = [&] {
        elapsed += kFrame;
        player.Apply(elapsed, session.input());
        session.Frame(kFrame);
    };
    session.StartScene();
    // Into the level: the menu, the start and about two seconds of running (the built-in player
    // finishes level 3 some four seconds in, so the timed frames stay inside the level).
    for (int i = 0; i < 60 * 3; ++i) step();
    if (!GlobalData::isToMove) state.SkipWithError("the built-in player is not running the level");
    for (auto _ : state) step();
    if (!GlobalData::isToMove && !GlobalData::isGameOver) state.SkipWithError("the timed frames left the level");
}
// 60 frames (one second of play) per run, a fresh game each repetition.
BENCHMARK(BM_LevelFrame)->Iterations(60)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace drelk

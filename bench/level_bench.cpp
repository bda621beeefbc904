// Benchmarks that are the game, on the shipped content under the built-in player:
//  - BM_LevelFrame/i: one whole game frame (fixed steps, every component, physics, navigation,
//    animation and UI; nothing drawn) one second into level template i;
//  - BM_LevelWhole/i: template i played from its first frame to its end, every frame drawn
//    off-screen after it is simulated, as the app does; simulation and drawing timed apart;
//  - BM_LevelStress/N: N chasers and N/4 crates let loose ahead of the hero on Level2;
//  - BM_InstantiateReal/*: one copy of a shipped enemy, page and level template.
// The argument i is the template's place in the Hub's level lists (ordinary ones, then boss
// ones), its name the label. After the runs the slowest templates are named.
//
// This file also holds the benchmarks' main: the level list is read from the content at start,
// and a reporter collects the level figures on their way to the console.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/render/renderer.h"
#include "game/flow/GlobalData.h"
#include "platform/engine.h"
#include "platform/engine/log.h"
#include "tools/level_run.h"

namespace drelk {
namespace {

constexpr const char* kContent = DRELK_SOURCE_DIR "/content";
constexpr const char* kName = "BM_LevelFrame";
// The timed frames start this long after the hero is first allowed to run.
constexpr double kIntoTheRun = 1.0;
constexpr double kStartLimit = 15;

std::vector<LevelEntry>& Plan() {
    static std::vector<LevelEntry> plan;
    return plan;
}

// One untimed game of every template first: what a process pays once (glyphs rasterised on
// first use, caches and allocator pools growing) then stays out of whichever template is timed
// first, so each figure is the same whatever the filter picks.
void WarmUp() {
    for (const LevelEntry& entry : Plan()) {
        LevelRun run;
        std::string error;
        LevelRun::Options options;
        options.contentDir = kContent;
        if (!run.Start(entry, options, error) || !run.StepUntilRunning(kStartLimit)) continue;
        const double start = run.runningSince();
        while (!run.over() && run.seconds() - start < kIntoTheRun + 1) run.Step();
    }
}

void BM_LevelFrame(benchmark::State& state) {
    static const bool warm = (WarmUp(), true);
    (void)warm;
    const std::vector<LevelEntry>& plan = Plan();
    const auto at = static_cast<std::size_t>(state.range(0));
    if (at >= plan.size()) {
        state.SkipWithError("no such level template");
        return;
    }
    const LevelEntry& entry = plan[at];
    state.SetLabel(entry.name);
    LevelRun run;
    std::string error;
    LevelRun::Options options;
    options.contentDir = kContent;
    if (!run.Start(entry, options, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    if (!run.StepUntilRunning(kStartLimit)) {
        state.SkipWithError("the built-in player is not running the level");
        return;
    }
    // The sounds are made by now on a phone (its menu idles meanwhile); one pinned core never idles.
    run.session().world().System<AudioSystem>().bank().FinishBackground();
    const double start = run.runningSince();
    while (!run.over() && run.seconds() - start < kIntoTheRun) run.Step();
    if (run.over()) {
        state.SkipWithError("the level ended before the timed frames");
        return;
    }
    for (auto _ : state) run.Step();
    if (!GlobalData::isToMove && !GlobalData::isGameOver) state.SkipWithError("the timed frames left the level");
}

// --- whole levels -------------------------------------------------------------------------------

constexpr const char* kWholeName = "BM_LevelWhole";
constexpr double kWholeLimit = 40;              // game seconds: every shipped level ends well before
constexpr int kPictureWidth = 360, kPictureHeight = 640;  // a third of a phone: llvmpipe stays quick

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

struct Spread {
    double mean = 0, p99 = 0, max = 0;
};
Spread SpreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty()) return s;
    for (double x : v) s.mean += x;
    s.mean /= static_cast<double>(v.size());
    std::sort(v.begin(), v.end());
    s.p99 = v[std::min(v.size() - 1, static_cast<std::size_t>(static_cast<double>(v.size()) * 0.99))];
    s.max = v.back();
    return s;
}

void BM_LevelWhole(benchmark::State& state) {
    static const bool warm = (WarmUp(), true);
    (void)warm;
    const std::vector<LevelEntry>& plan = Plan();
    const auto at = static_cast<std::size_t>(state.range(0));
    if (at >= plan.size()) {
        state.SkipWithError("no such level template");
        return;
    }
    const LevelEntry& entry = plan[at];
    state.SetLabel(entry.name);
    std::vector<double> sim, draw, calls;
    double firstSecondDraw = 0;  // the slowest drawn frame in the level's first second
    std::string end;
    for (auto _ : state) {
        LevelRun run;
        std::string error;
        LevelRun::Options options;
        options.contentDir = kContent;
        options.picture = true;
        options.width = kPictureWidth;
        options.height = kPictureHeight;
        if (!run.Start(entry, options, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        // On a phone the menu idles while the sounds are made; here the timed frames come after.
        run.session().world().System<AudioSystem>().bank().FinishBackground();
        Renderer& renderer = run.session().world().System<Renderer>();
        std::vector<std::uint8_t> rgba;
        double total = 0;
        while (!run.over() && run.seconds() < kWholeLimit) {
            const auto t0 = std::chrono::steady_clock::now();
            run.Step();
            const auto t1 = std::chrono::steady_clock::now();
            if (!run.Picture(rgba, error)) {
                state.SkipWithError(error.c_str());
                return;
            }
            const auto t2 = std::chrono::steady_clock::now();
            sim.push_back(Seconds(t0, t1) * 1e3);
            draw.push_back(Seconds(t1, t2) * 1e3);
            if (run.seconds() <= 1.0) firstSecondDraw = std::max(firstSecondDraw, draw.back());
            calls.push_back(renderer.drawCalls());
            total += Seconds(t0, t1);
        }
        end = LevelEndText(run.end());
        state.SetIterationTime(sim.empty() ? 0 : total / static_cast<double>(sim.size()));
    }
    const Spread s = SpreadOf(sim), d = SpreadOf(draw), c = SpreadOf(calls);
    state.counters["frames"] = static_cast<double>(sim.size());
    state.counters["sim_p99_ms"] = s.p99;
    state.counters["sim_max_ms"] = s.max;
    state.counters["draw_ms"] = d.mean;
    state.counters["draw_p99_ms"] = d.p99;
    state.counters["draw_max_ms"] = d.max;
    state.counters["draw_first_s_max_ms"] = firstSecondDraw;
    state.counters["calls"] = c.mean;
    state.counters["calls_max"] = c.max;
    state.SetLabel(entry.name + " " + end);
}

// --- stress -------------------------------------------------------------------------------------

constexpr const char* kStressLevel = "Level2";  // 80 m long, 12 m wide, no gaps

void BM_LevelStress(benchmark::State& state) {
    static const bool warm = (WarmUp(), true);
    (void)warm;
    const auto found = std::find_if(Plan().begin(), Plan().end(), [](const LevelEntry& e) { return e.name == kStressLevel; });
    if (found == Plan().end()) {
        state.SkipWithError("no Level2 template");
        return;
    }
    LevelRun run;
    std::string error;
    LevelRun::Options options;
    options.contentDir = kContent;
    if (!run.Start(*found, options, error) || !run.StepUntilRunning(kStartLimit)) {
        state.SkipWithError(error.empty() ? "the built-in player is not running the level" : error.c_str());
        return;
    }
    run.session().world().System<AudioSystem>().bank().FinishBackground();
    const int chasers = static_cast<int>(state.range(0));
    const GameObject* chaser = run.session().content().Template("EnemyChaser");
    const GameObject* crate = run.session().content().Template("SliceCrate");
    if (!chaser || !crate) {
        state.SkipWithError("no EnemyChaser or SliceCrate template");
        return;
    }
    // Rows of ten across the track from 30 m ahead of the start to its end, a crate in every
    // fourth place: far enough that the timed frames end before the first chaser reaches the hero.
    for (int i = 0; i < chasers; ++i) {
        const float x = -4.5f + static_cast<float>(i % 10);
        const float z = 30 + static_cast<float>(i / 10) * (45.0f / std::max(1, chasers / 10));
        Instantiate(chaser, {x, 0, z}, Quaternion::Euler(0, 180, 0));
        if (i % 4 == 0) Instantiate(crate, {x + 0.5f, 0.7f, z + 0.6f}, Quaternion::identity());
    }
    for (int i = 0; i < 10; ++i) run.Step();
    for (auto _ : state) run.Step();
    state.SetLabel(std::to_string(chasers) + " chasers, " + std::to_string((chasers + 3) / 4) + " crates" +
                   (run.over() ? " (level over)" : ""));
}

// --- instantiating shipped templates -----------------------------------------------------------

const char* const kRealTemplates[] = {"EnemyChaser", "GamePlayPage", "Level4"};

void BM_InstantiateReal(benchmark::State& state) {
    static const bool warm = (WarmUp(), true);
    (void)warm;
    const char* name = kRealTemplates[state.range(0)];
    state.SetLabel(name);
    // A game under way (Level1 running), so what wakes in the copy finds the game around it.
    LevelRun run;
    std::string error;
    LevelRun::Options options;
    options.contentDir = kContent;
    if (!run.Start(Plan().front(), options, error) || !run.StepUntilRunning(kStartLimit)) {
        state.SkipWithError(error.empty() ? "the built-in player is not running the level" : error.c_str());
        return;
    }
    const GameObject* original = run.session().content().Template(name);
    if (!original) {
        state.SkipWithError("no such template");
        return;
    }
    for (auto _ : state) {
        GameObject* copy = Instantiate(original, {0, 0, -200}, Quaternion::identity());
        state.PauseTiming();
        DestroyImmediate(copy);
        state.ResumeTiming();
    }
}

// The console output as usual, plus the mean CPU time per frame of every level template.
class LevelFrameReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (!r.error_occurred && r.run_name.function_name == kWholeName) {
                auto get = [&r](const char* key) {
                    const auto it = r.counters.find(key);
                    return it == r.counters.end() ? 0.0 : static_cast<double>(it->second);
                };
                whole_.push_back({r.report_label, get("sim_p99_ms"), get("sim_max_ms"), get("calls_max")});
            }
            if (r.error_occurred || r.run_name.function_name != kName) continue;
            // Repetitions report their mean; a single run (no repetitions asked) reports itself.
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean") continue;
            if (r.run_type == Run::RT_Iteration && r.repetitions > 1) continue;
            const double ms = r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
            levels_.push_back({r.report_label, ms});
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintWorst() const {
        if (!whole_.empty()) {
            const Whole* p99 = &whole_.front();
            const Whole* slowest = p99;
            const Whole* calls = p99;
            for (const Whole& w : whole_) {
                if (w.p99 > p99->p99) p99 = &w;
                if (w.max > slowest->max) slowest = &w;
                if (w.calls > calls->calls) calls = &w;
            }
            std::printf("%s worst: p99 %s %.2f ms, slowest frame %s %.2f ms, most draw calls %s %.0f\n", kWholeName,
                        p99->name.c_str(), p99->p99, slowest->name.c_str(), slowest->max, calls->name.c_str(),
                        calls->calls);
        }
        if (levels_.empty()) return;
        const Level* worst = &levels_.front();
        const Level* best = worst;
        for (const Level& l : levels_) {
            if (l.ms > worst->ms) worst = &l;
            if (l.ms < best->ms) best = &l;
        }
        std::printf("%s worst: %s %.2f ms (best %s %.2f ms, %zu template%s)\n", kName, worst->name.c_str(), worst->ms,
                    best->name.c_str(), best->ms, levels_.size(), levels_.size() == 1 ? "" : "s");
    }

private:
    struct Level {
        std::string name;
        double ms;
    };
    std::vector<Level> levels_;
    struct Whole {
        std::string name;
        double p99, max, calls;
    };
    std::vector<Whole> whole_;
};

}  // namespace
}  // namespace drelk

int main(int argc, char** argv) {
    // Another output format goes to the library's own reporter (and no summary line).
    bool console = true;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0) console = false;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    using namespace drelk;
    std::vector<std::string> levels, bosses;
    std::string error;
    LogRing::SetEchoToStderr(false);
    if (ReadLevelLists(kContent, levels, bosses, error)) Plan() = PlanLevels(levels, bosses);
    else std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
    LogRing::SetEchoToStderr(true);
    if (!Plan().empty()) {
        // 60 frames (one second of play) per run, a fresh game each repetition.
        benchmark::RegisterBenchmark(kName, BM_LevelFrame)
            ->DenseRange(0, static_cast<int>(Plan().size()) - 1)
            ->Iterations(60)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMicrosecond);
        // One whole game per template (about 5-15 s of play each).
        benchmark::RegisterBenchmark(kWholeName, BM_LevelWhole)
            ->DenseRange(0, static_cast<int>(Plan().size()) - 1)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_LevelStress", BM_LevelStress)
            ->Arg(25)
            ->Arg(100)
            ->Arg(400)
            ->Iterations(60)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("BM_InstantiateReal", BM_InstantiateReal)
            ->DenseRange(0, 2)
            ->Unit(benchmark::kMicrosecond);
    }

    if (!console) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        LevelFrameReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_Color
                                                           : benchmark::ConsoleReporter::OO_None);
        benchmark::RunSpecifiedBenchmarks(&reporter);
        reporter.PrintWorst();
    }
    benchmark::Shutdown();
    return 0;
}

// One whole game frame in the middle of each level template under the built-in player: fixed
// steps, every component, physics, navigation, animation and UI; nothing is drawn. The argument
// is the template's place in the Hub's level lists (ordinary ones, then boss ones), its name the
// label. After the runs the slowest template is named.
//
// This file also holds the benchmarks' main: the level list is read from the content at start,
// and a reporter collects the level figures on their way to the console.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "game/flow/GlobalData.h"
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
    const double start = run.runningSince();
    while (!run.over() && run.seconds() - start < kIntoTheRun) run.Step();
    if (run.over()) {
        state.SkipWithError("the level ended before the timed frames");
        return;
    }
    for (auto _ : state) run.Step();
    if (!GlobalData::isToMove && !GlobalData::isGameOver) state.SkipWithError("the timed frames left the level");
}

// The console output as usual, plus the mean CPU time per frame of every level template.
class LevelFrameReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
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

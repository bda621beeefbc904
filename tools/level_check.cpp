// Plays every level template of the Hub's level lists on its own with the built-in player, from a
// fresh install, and says how each one ended. Exit 0: every level was won without an error line
// from the game; 1: a level was lost or logged errors (or the sheet could not be made); 2: bad
// arguments or content that cannot be read.
//   drelk-level-check [--content DIR] [--only NAME] [--seconds T] [--seeds N] [--sheet FILE.png]
//     --content DIR     the content folder (default: the shipped one)
//     --only NAME       just that template
//     --seconds T       game time a level may run before it counts as lost (default 120)
//     --seeds N         play each level N times, with N different seeds (default 1); a level
//                       passes only when every run is won, and the report gives the win count,
//                       which is how hard a level is for a player who does not look ahead
//     --sheet FILE.png  also a contact sheet: each level 6 s into its run (or as it ended, if
//                       sooner), in list order
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/session.h"
#include "engine/render/png.h"
#include "platform/engine/log.h"
#include "tools/contact_sheet.h"
#include "tools/level_run.h"

namespace {

using namespace drelk;

constexpr std::uint64_t kSeed = 7;
// The menu, the start button and the page swap take about a second; far longer means the built-in
// player cannot start the level at all.
constexpr double kStartLimit = 15;
// Far enough in to show what a level is about (most take 12-19 s), not just its start.
constexpr double kPictureAfter = 6;

const char* const kUsage =
    "usage: drelk-level-check [--content DIR] [--only NAME] [--seconds T] [--seeds N] [--sheet FILE.png]\n";

struct Args {
    std::string content;
    std::string only;
    double seconds = 120;
    int seeds = 1;
    std::string sheet;
};

bool Parse(int argc, char** argv, Args& a, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg != "--content" && arg != "--only" && arg != "--seconds" && arg != "--seeds" && arg != "--sheet") {
            error = "unknown argument " + arg;
            return false;
        }
        if (!hasValue) {
            error = arg + " needs a value";
            return false;
        }
        const std::string value = argv[++i];
        if (arg == "--content") a.content = value;
        else if (arg == "--only") a.only = value;
        else if (arg == "--sheet") a.sheet = value;
        else if (arg == "--seeds") {
            char* end = nullptr;
            const long n = std::strtol(value.c_str(), &end, 10);
            if (end == value.c_str() || *end != '\0' || n < 1 || n > 1000) {
                error = "--seeds wants a whole number from 1 to 1000, not " + value;
                return false;
            }
            a.seeds = static_cast<int>(n);
        } else {
            char* end = nullptr;
            a.seconds = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || *end != '\0' || !(a.seconds > 0)) {
                error = "--seconds wants a positive number of seconds, not " + value;
                return false;
            }
        }
    }
    return true;
}

struct Result {
    LevelEntry entry;
    bool won = false;
    std::string line;  // "won in 23.4 s" / "LOST (why: ...)"
    RgbaImage picture;
};

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

// Plays one template, pictured when `withPicture` and `wantPicture`; `wantPicture` is cleared for
// good when this machine has no off-screen GL.
Result Play(const LevelEntry& entry, const Args& args, const std::string& dir, std::uint64_t seed, bool withPicture,
            bool& wantPicture, std::string& pictureWhy) {
    Result r;
    r.entry = entry;
    LevelRun::Options options;
    options.contentDir = dir;
    options.seed = seed;
    options.picture = withPicture && wantPicture;
    auto run = std::make_unique<LevelRun>();
    std::string error;
    if (!run->Start(entry, options, error) && options.picture) {
        // Perhaps only the picture failed: once more without it, and no more pictures.
        pictureWhy = error;
        wantPicture = false;
        options.picture = false;
        run = std::make_unique<LevelRun>();
        error.clear();
        if (!run->Start(entry, options, error)) {
            wantPicture = true;  // not the picture's fault after all
            r.line = "LOST (why: cannot start: " + error + ")";
            return r;
        }
    } else if (!error.empty()) {
        r.line = "LOST (why: cannot start: " + error + ")";
        return r;
    }
    if (!run->StepUntilRunning(kStartLimit)) {
        r.line = "LOST (why: the built-in player did not get the level running in " + Seconds(kStartLimit) + ")";
        return r;
    }
    const double start = run->runningSince();
    bool pictured = false;
    std::string why;
    while (!run->over() && run->seconds() - start < args.seconds) {
        run->Step();
        if (options.picture && !pictured && run->seconds() - start >= kPictureAfter) {
            pictured = true;
            RgbaImage& p = r.picture;
            if (run->Picture(p.pixels, why)) {
                p.width = options.width;
                p.height = options.height;
            } else {
                p = {};
                pictureWhy = why;
            }
        }
    }
    if (options.picture && !pictured && run->Picture(r.picture.pixels, why)) {  // ended early
        r.picture.width = options.width;
        r.picture.height = options.height;
    }
    if (!run->over()) {
        r.line = "LOST (why: no end after " + Seconds(args.seconds) + ")";
    } else if (run->end() == LevelEnd::Won) {
        r.won = true;
        r.line = "won in " + Seconds(run->endedAt() - start);
    } else {
        r.line = std::string("LOST (why: ") + LevelEndText(run->end()) + ", after " + Seconds(run->endedAt() - start) + ")";
    }
    // A level the game cannot play without errors (a missing sound, a bad binding) is not won.
    if (r.won && !run->errors().empty()) {
        r.won = false;
        r.line += ", but the game logged errors";
    }
    for (std::size_t i = 0; i < run->errors().size() && i < 3; ++i) r.line += "\n    error: " + run->errors()[i];
    if (run->errors().size() > 3) r.line += "\n    (" + std::to_string(run->errors().size() - 3) + " more error lines)";
    return r;
}

std::string Title(const LevelEntry& e) { return e.name + " level " + std::to_string(e.level); }

}  // namespace

int main(int argc, char** argv) {
    Args args;
    std::string error;
    if (!Parse(argc, argv, args, error)) {
        std::fprintf(stderr, "drelk-level-check: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    const std::string dir = args.content.empty() ? DefaultContentDir(argv[0]) : args.content;
    // The game's own log lines would bury the report; the error lines come back per level.
    LogRing::SetEchoToStderr(false);

    std::vector<std::string> levels, bosses;
    if (!ReadLevelLists(dir, levels, bosses, error)) {
        std::fprintf(stderr, "drelk-level-check: %s\n", error.c_str());
        return 2;
    }
    std::vector<LevelEntry> plan = PlanLevels(levels, bosses);
    if (!args.only.empty()) {
        std::vector<LevelEntry> one;
        for (const LevelEntry& e : plan)
            if (e.name == args.only) one.push_back(e);
        if (one.empty()) {
            std::fprintf(stderr, "drelk-level-check: %s is not in the level lists of %s\n", args.only.c_str(), dir.c_str());
            return 2;
        }
        plan = one;
    }
    std::printf("level check: %zu level template%s from %s, up to %s each\n", plan.size(), plan.size() == 1 ? "" : "s",
                dir.c_str(), Seconds(args.seconds).c_str());
    std::fflush(stdout);

    const auto wallStart = std::chrono::steady_clock::now();
    bool wantPicture = !args.sheet.empty();
    std::string pictureWhy;
    ContactSheet sheet;
    std::vector<std::string> lost;
    for (const LevelEntry& entry : plan) {
        int won = 0;
        for (int k = 0; k < args.seeds; ++k) {
            const std::uint64_t seed = kSeed + static_cast<std::uint64_t>(k);
            // Only the first run of a level is pictured: one tile per level.
            Result r = Play(entry, args, dir, seed, k == 0, wantPicture, pictureWhy);
            const std::string title = args.seeds == 1 ? Title(entry) : Title(entry) + " seed " + std::to_string(seed);
            std::printf("%s: %s\n", title.c_str(), r.line.c_str());
            std::fflush(stdout);
            if (r.won) ++won;
            else lost.push_back(title + ": " + r.line.substr(0, r.line.find('\n')));
            if (k == 0 && !args.sheet.empty()) sheet.Add(r.picture, Title(entry) + (r.won ? "  won" : "  LOST"));
        }
        if (args.seeds > 1) {
            std::printf("%s: won %d of %d\n", Title(entry).c_str(), won, args.seeds);
            std::fflush(stdout);
        }
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    int status = lost.empty() ? 0 : 1;
    if (!args.sheet.empty()) {
        if (!wantPicture) {
            std::fprintf(stderr, "level check: no pictures here (%s); no sheet written\n", pictureWhy.c_str());
            status = 1;
        } else {
            const RgbaImage png = sheet.Compose();
            if (!WritePng(args.sheet, png.width, png.height, png.pixels)) {
                std::fprintf(stderr, "level check: cannot write %s\n", args.sheet.c_str());
                status = 1;
            } else {
                std::printf("level check: sheet of %zu level%s written to %s (%d x %d)\n", sheet.size(),
                            sheet.size() == 1 ? "" : "s", args.sheet.c_str(), png.width, png.height);
            }
        }
    }
    const std::size_t runs = plan.size() * static_cast<std::size_t>(args.seeds);
    std::printf("level check: %zu of %zu %s won (%.1f s wall)\n", runs - lost.size(), runs,
                args.seeds == 1 ? "levels" : "runs", wall);
    if (!lost.empty()) {
        std::fprintf(stderr, "level check: %zu %s lost:\n", lost.size(),
                     args.seeds == 1 ? (lost.size() == 1 ? "level" : "levels") : (lost.size() == 1 ? "run" : "runs"));
        for (const std::string& l : lost) std::fprintf(stderr, "  %s\n", l.c_str());
    }
    return status;
}

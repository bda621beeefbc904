// Plays every level template of the Hub's level lists on its own, from a fresh install, and says
// how each one ended. Exit 0: the built-in player won every level without an error line from the
// game; 1: it lost a level or the game logged errors (or the sheet could not be made); 2: bad
// arguments or content that cannot be read. The weaker players only measure how hard the levels
// are: their losses are the point, and never fail the check.
//   drelk-level-check [--content DIR] [--only NAME] [--seconds T] [--seeds N] [--player P]
//                     [--sheet FILE.png]
//     --content DIR     the content folder (default: the shipped one)
//     --only NAME       just that template
//     --seconds T       game time a level may run before it counts as lost (default 120)
//     --seeds N         play each level N times, with N different seeds (default 1); a level
//                       passes only when every run is won, and the report gives the win count,
//                       which is how hard a level is for a player who does not look ahead
//     --player P        who plays: builtin (steers along the way and sidesteps shots), straight
//                       (holds the finger straight up the screen, never steers), still (starts
//                       with the play button and never touches again), or all three. Default:
//                       builtin for one seed, all three with --seeds above 1, ending in a table
//                       of wins per level and player and the times the still player died at
//     --sheet FILE.png  also a contact sheet: each level 6 s into its run (or as it ended, if
//                       sooner), in list order, as the first player played it
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/session.h"
#include "engine/render/png.h"
#include "game/flow/Controller.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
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
    "usage: drelk-level-check [--content DIR] [--only NAME] [--seconds T] [--seeds N]\n"
    "                         [--player builtin|straight|still|all] [--sheet FILE.png]\n";

struct Args {
    std::string content;
    std::string only;
    double seconds = 120;
    int seeds = 1;
    std::string sheet;
    std::vector<PlayStyle> players;  // empty: the default for the number of seeds
};

bool Parse(int argc, char** argv, Args& a, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        if (arg != "--content" && arg != "--only" && arg != "--seconds" && arg != "--seeds" && arg != "--sheet" &&
            arg != "--player") {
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
        else if (arg == "--player") {
            PlayStyle style{};
            if (value == "all") {
                a.players = {PlayStyle::Builtin, PlayStyle::Straight, PlayStyle::Still};
            } else if (ParsePlayStyle(value.c_str(), style)) {
                a.players = {style};
            } else {
                error = "--player wants builtin, straight, still or all, not " + value;
                return false;
            }
        }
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
    if (a.players.empty()) {
        a.players = {PlayStyle::Builtin};
        if (a.seeds > 1) a.players = {PlayStyle::Builtin, PlayStyle::Straight, PlayStyle::Still};
    }
    return true;
}

struct Result {
    LevelEntry entry;
    bool won = false;
    double lostAfter = -1;  // seconds of running when a lost level ended (negative: not lost so)
    std::string line;  // "won in 23.4 s" / "LOST (why: ...)"
    RgbaImage picture;
};

// The hero's health as the level ended.
int HealthLeft() {
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    const PlayerView* view = pc ? pc->playerView.get() : nullptr;
    return view ? view->life : 0;
}

std::string Seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f s", s);
    return buf;
}

// Plays one template, pictured when `withPicture` and `wantPicture`; `wantPicture` is cleared for
// good when this machine has no off-screen GL.
Result Play(const LevelEntry& entry, const Args& args, const std::string& dir, std::uint64_t seed, PlayStyle player,
            bool withPicture, bool& wantPicture, std::string& pictureWhy) {
    Result r;
    r.entry = entry;
    LevelRun::Options options;
    options.player = player;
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
        r.line = std::string("LOST (why: the ") + PlayStyleName(player) + " player did not get the level running in " +
                 Seconds(kStartLimit) + ")";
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
        r.line = "won in " + Seconds(run->endedAt() - start) + ", " + std::to_string(HealthLeft()) + " health left";
    } else {
        r.lostAfter = run->endedAt() - start;
        r.line = std::string("LOST (why: ") + LevelEndText(run->end()) + ", after " + Seconds(r.lostAfter) + ")";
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
    std::vector<std::string> lost;  // the built-in player's lost runs: these fail the check
    const bool several = args.players.size() > 1;
    // Per level, per player: runs won, and the still player's times of death.
    struct Row {
        std::string title;
        std::vector<int> won;
        std::vector<double> stillDied;
    };
    std::vector<Row> rows;
    std::size_t builtinRuns = 0;
    for (const LevelEntry& entry : plan) {
        Row row{Title(entry), std::vector<int>(args.players.size(), 0), {}};
        for (std::size_t p = 0; p < args.players.size(); ++p) {
            const PlayStyle player = args.players[p];
            for (int k = 0; k < args.seeds; ++k) {
                const std::uint64_t seed = kSeed + static_cast<std::uint64_t>(k);
                // Only the first run of a level is pictured: one tile per level.
                const bool first = p == 0 && k == 0;
                Result r = Play(entry, args, dir, seed, player, first, wantPicture, pictureWhy);
                std::string title = args.seeds == 1 ? Title(entry) : Title(entry) + " seed " + std::to_string(seed);
                if (several || player != PlayStyle::Builtin) title += std::string(" ") + PlayStyleName(player);
                std::printf("%s: %s\n", title.c_str(), r.line.c_str());
                std::fflush(stdout);
                if (r.won) ++row.won[p];
                if (player == PlayStyle::Still) row.stillDied.push_back(r.lostAfter);
                if (player == PlayStyle::Builtin) {
                    ++builtinRuns;
                    if (!r.won) lost.push_back(title + ": " + r.line.substr(0, r.line.find('\n')));
                }
                if (first && !args.sheet.empty()) sheet.Add(r.picture, Title(entry) + (r.won ? "  won" : "  LOST"));
            }
            if (args.seeds > 1 && !several) {
                std::printf("%s: won %d of %d\n", Title(entry).c_str(), row.won[p], args.seeds);
                std::fflush(stdout);
            }
        }
        rows.push_back(row);
    }
    if (several) {
        // The table: how each player fares on each level, and when the one who never touches dies.
        std::printf("\nwins of %d run%s per level:\n%-22s", args.seeds, args.seeds == 1 ? "" : "s", "level");
        for (const PlayStyle player : args.players) std::printf(" %9s", PlayStyleName(player));
        const bool still = std::find(args.players.begin(), args.players.end(), PlayStyle::Still) != args.players.end();
        if (still) std::printf("   still player's end (s after the start, - when it did not die)");
        std::printf("\n");
        std::vector<int> total(args.players.size(), 0);
        for (const Row& row : rows) {
            std::printf("%-22s", row.title.c_str());
            for (std::size_t p = 0; p < row.won.size(); ++p) {
                char cell[16];
                std::snprintf(cell, sizeof cell, "%d/%d", row.won[p], args.seeds);
                std::printf(" %9s", cell);
                total[p] += row.won[p];
            }
            if (still) {
                std::printf("  ");
                for (const double t : row.stillDied) {
                    if (t < 0) std::printf("     -");
                    else std::printf(" %5.1f", t);
                }
            }
            std::printf("\n");
        }
        std::printf("%-22s", "all levels");
        for (const int t : total) {
            char cell[16];
            std::snprintf(cell, sizeof cell, "%d/%zu", t, rows.size() * static_cast<std::size_t>(args.seeds));
            std::printf(" %9s", cell);
        }
        std::printf("\n");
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
    const std::size_t runs = builtinRuns;
    if (runs > 0)
        std::printf("level check: %zu of %zu %s won by the built-in player (%.1f s wall)\n", runs - lost.size(), runs,
                    args.seeds == 1 ? "levels" : "runs", wall);
    else
        std::printf("level check: %zu runs played (%.1f s wall)\n", plan.size() * static_cast<std::size_t>(args.seeds), wall);
    if (!lost.empty()) {
        std::fprintf(stderr, "level check: %zu %s lost:\n", lost.size(),
                     args.seeds == 1 ? (lost.size() == 1 ? "level" : "levels") : (lost.size() == 1 ? "run" : "runs"));
        for (const std::string& l : lost) std::fprintf(stderr, "  %s\n", l.c_str());
    }
    return status;
}

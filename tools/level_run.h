#pragma once
// One level template played on its own, in-process, the way a fresh install would meet it: a
// new session on a memory settings store, fixed frames of 1/60 s, a fixed seed, the built-in
// player on the input. The level check and the level frame benchmark both play levels this way.
//
// The template is forced without touching the game: once scene 0 is built and before its first
// frame (when LevelController picks and builds the level), the scene's LevelController keeps
// only that template in the list the level number reads from. The game's own choice then lands
// on it, either directly (levels[0] on level 1) or through its random fallback over one entry.
//
//   std::vector<LevelEntry> plan = PlanLevels(levels, bosses);   // names from ReadLevelLists
//   LevelRun run;
//   if (!run.Start(plan[3], {contentDir}, error)) ...
//   while (!run.over() && run.seconds() < limit) run.Step();
//   run.end();   // Won, Life, DeadlyGround, Fall
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/session.h"
#include "engine/core/settings_memory.h"

namespace drelk {

class HeadlessPicture;

/// One template of the Hub's level lists and the level it is played as.
struct LevelEntry {
    std::string name;  ///< the template's name
    bool boss = false; ///< from `bosslevels` (else from `levels`)
    int index = 0;     ///< its place in its list
    int level = 1;     ///< stored as "LEVEL_KEY"
    int nextBoss = 1;  ///< stored as "NEXT_BOSS_KEY"
};

/// Every ordinary template, then every boss template, each with the level it is played as.
/// Ordinary template i is level i + 1; when that is a boss level (a multiple of 4) it is played
/// as the first ordinary level past the authored ones instead, where the game draws at random.
/// Boss template k >= 1 is level 4k with boss number k; boss template 0 is reached only by the
/// random draw, so it is played as boss number `bosses.size()` (level 4 × that). Ordinary
/// levels carry the boss number the game would hold there, (level - 1) / 4 + 1.
std::vector<LevelEntry> PlanLevels(const std::vector<std::string>& levels, const std::vector<std::string>& bosses);

/// The template names of scene 0's LevelController `levels` and `bosslevels`, in list order,
/// read by building the scene of `contentDir` once in a scratch session. False with `error`
/// when the content is refused or the scene has no LevelController.
[[nodiscard]] bool ReadLevelLists(const std::string& contentDir, std::vector<std::string>& levels,
                                  std::vector<std::string>& bosses, std::string& error);

/// How a level ended.
enum class LevelEnd {
    None,          ///< still going (or never started)
    Won,           ///< the level reported success
    Life,          ///< the hero's life ran out
    Fall,          ///< the hero dropped below a fall mark of the level
    DeadlyGround,  ///< lost otherwise: the hero touched a deadly layer
};
/// "won", "life", "fall", "deadly ground" ("running" for None).
const char* LevelEndText(LevelEnd end);

class LevelRun {
public:
    struct Options {
        std::string contentDir;
        std::uint64_t seed = 7;
        int width = 1080, height = 1920;  ///< the screen the input and the picture assume
        bool picture = false;             ///< make an off-screen GL picture for Picture()
        PlayStyle player = PlayStyle::Builtin;  ///< who plays (the built-in player or a weaker one)
    };
    static constexpr float kFrame = 1.0f / 60;

    LevelRun();
    ~LevelRun();
    LevelRun(const LevelRun&) = delete;
    LevelRun& operator=(const LevelRun&) = delete;

    /// Fresh process state, content loaded into a new session on an empty memory store holding
    /// the entry's "LEVEL_KEY" and "NEXT_BOSS_KEY", scene 0 built with only the entry's template
    /// left in its list, and one frame run (the level is built then). False with `error` when
    /// the content is refused, the scene has no LevelController, the template is unknown, the
    /// game built another template, or a picture was asked for and no GL is available. Call once.
    [[nodiscard]] bool Start(const LevelEntry& entry, const Options& options, std::string& error);

    /// One frame of kFrame seconds with the player's input.
    void Step();
    /// Steps until the hero may run or the game is over; false when `limit` seconds of game
    /// time pass first.
    bool StepUntilRunning(double limit);

    /// Game time since Start, in seconds.
    double seconds() const { return elapsed_; }
    /// Game time at which the hero was first allowed to run (negative: not yet).
    double runningSince() const { return runningSince_; }
    /// The hero may run now.
    bool running() const;
    /// The game is over (the level ended).
    bool over() const { return end_ != LevelEnd::None; }
    /// How the level ended, read on the frame it ended.
    LevelEnd end() const { return end_; }
    /// Game time at which the level ended (negative while it runs).
    double endedAt() const { return endedAt_; }
    /// Error lines the game logged since Start (the most recent ones still in the log ring).
    const std::vector<std::string>& errors() const { return errors_; }

    /// Draws the current frame off-screen (Options::picture) and reads it as RGBA, rows top
    /// first, width × height of the options. False with `error` otherwise.
    [[nodiscard]] bool Picture(std::vector<std::uint8_t>& rgbaTopDown, std::string& error);

    Session& session() { return *session_; }

private:
    void ReadEnd();
    void CollectErrors();

    Options options_;
    MemorySettingsStore store_;
    // The picture owns the GL context the world's renderer draws with: declared before the
    // session so it outlives the world.
    std::unique_ptr<HeadlessPicture> picture_;
    std::unique_ptr<Session> session_;
    std::unique_ptr<AutoPlayer> player_;
    double elapsed_ = 0;
    double runningSince_ = -1;
    double endedAt_ = -1;
    LevelEnd end_ = LevelEnd::None;
    std::size_t logMark_ = 0;
    std::vector<std::string> errors_;
};

}  // namespace drelk

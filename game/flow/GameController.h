#pragma once
// The flow of one game: what happens when the scene starts, when play starts, when the game
// ends in success or failure, and when the player replays or revives.
//
// Every new game reloads the scene, so the reset on the first frame prepares a fresh game, or,
// after a revive (GlobalData::isReviveTaken), restarts play at once with the progress and score
// of the failed game. What ends a level is decided by LevelController, which sets `isSuccess`
// and then calls DoGameOver.
//
// Start-up also makes nine pairs of physics layers ignore each other (kIgnoredLayerPairs).
// Layers with a fixed meaning: 11 enemies, 12 sliceable objects, 13 what stops projectiles,
// 15 the finish spot, 16 and 17 deadly to the player, 19 cut pieces, 20 camera-rotation zones.
#include <array>
#include <utility>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class LevelFailFinishAnimation;

class GameController : public Component {
    DRELK_COMPONENT(GameController, Component)
public:
    /// The layer pairs made to ignore each other at start-up, in this order.
    static constexpr std::array<std::pair<int, int>, 9> kIgnoredLayerPairs{{
        {10, 12}, {10, 19}, {11, 19}, {12, 19}, {9, 16}, {19, 19}, {11, 12}, {10, 14}, {10, 18}}};

    /// The level-end banner shown after a won level (its object starts inactive).
    Ref<LevelFailFinishAnimation> levelFailFinishAnimation;

    /// Start-up: the layer pairs, "menu_scene" to the social SDK, then DoReset.
    void Start() override;
    /// Runs the hit-stops and slow motions on real time (`TimeScale`).
    void Update() override;
    void OnEnable() override;
    /// A scene that goes away in the middle of a slow motion leaves the world at full speed.
    void OnDisable() override;

    /// Prepares the scene for a new game (menu), or after a revive restarts play at once with
    /// the old progress and score (the environment is not re-applied). Ends with the enemy
    /// spawn signal and the "technical" heartbeat.
    void DoReset();
    /// Starts play: the start cue, isToMove on (isGameOver off), the HUD page replaces the
    /// current one (no loading panel), "game_play_scene" and "level_start" with the level, and
    /// the player's body handed to physics. It does not check whether a game already runs: its
    /// callers (play button, joystick) guard with GlobalData::isToMove.
    void DoPlay();
    /// Ends the game with the outcome in LevelController::isSuccess: flags off, the hero's run
    /// stopped (with its cue: a level usually ends with the finger down), the camera spins and
    /// zooms, the gameplay music slides out. On success the banner shows (its
    /// animation later starts IE_GameOver); on failure IE_GameOver starts in this frame.
    /// Reports "game_over_scene". It does not check isGameOver: its callers do.
    void DoGameOver();
    /// The game-over sequence, on whatever component starts it: on success the player's
    /// victory pose ("Victory" 1..3, "IsVictory"), the player turned upright over 1 s, the
    /// game-over page replaces the HUD (once the page manager is idle: a swap still under way,
    /// such as the HUD coming in behind the menu's exit, is waited for), then one frame's wait.
    Sequence IE_GameOver();
    /// Does nothing: the back key during play has no effect.
    void DoPause() {}
    /// Reloads the scene behind the loading cover.
    void DoReplay();
    /// After a failed level: "revival_scene", isReviveTaken on, time scale 1, then a covered
    /// reload; the reset of the reloaded scene restarts play.
    void DoRevive();

    static void Describe(TypeBuilder<GameController>& t);
};

}  // namespace drelk

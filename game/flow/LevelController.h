#pragma once
// Which level is played and when it ends. Keeps the player's level number and the boss count in
// the settings store, builds the level from a template on its first frame, applies the current
// colour environment, holds the level's progress count and target, reports the end of a level
// to GameController and unlocks the next level after a win. Every fourth level is a boss level
// with its own templates; the environment moves on after each boss win.
//
// Content calls three more services: UpdateProgress (one unit of progress), CheckToShowCombo
// (once per kill: the kill-combo message and bonus) and GetCoinOrLife (a pick-up from the pool).
//
// Settings (ints): "LEVEL_KEY" the level, from 1; "NEXT_BOSS_KEY" the number k of the next boss
// level (boss level k is level 4k); "Env" the index of the current environment. A fresh install
// stores level 1, boss 1 and moves "Env" from 0 to 1 (to 0 with fewer than two environments).
#include <cstdint>
#include <string_view>
#include <vector>

#include "game/flow/EnvironmentProperty.h"
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ObjectPool;
class MaterialAsset;
class ComboMessageView;

class LevelController : public Component {
    DRELK_COMPONENT(LevelController, Component)
public:
    static constexpr std::string_view LEVEL_KEY = "LEVEL_KEY";
    static constexpr std::string_view NEXT_BOSS_KEY = "NEXT_BOSS_KEY";
    static constexpr std::string_view kEnvKey = "Env";
    /// The combo clock's "never": 0001-01-01, in milliseconds since the Unix epoch.
    static constexpr std::int64_t kMinDate = -62135596800000LL;
    /// Kills closer together than this (wall-clock milliseconds) chain into a combo.
    static constexpr std::int64_t kComboWindowMs = 1000;
    /// The progress target never exceeds this.
    static constexpr int kMaxLevelProgression = 20;
    /// Every level whose number is a multiple of this is a boss level.
    static constexpr int kBossEvery = 4;
    /// The highest level number the store may hold: a save edited or damaged past it reads as it,
    /// so counting on never overflows.
    static constexpr int kMaxStoredLevel = 1000000;

    /// Target progress count of the current level (its scene value is the base of the target).
    int totalLevelProgression = 0;
    /// Progress made in the current level; static, so a revive's reload keeps it.
    static inline GameStatic<int> currentLevelProgression = 0;
    /// Added to the target on every level but the first.
    int levelIncrement = 3;
    /// Outcome of the level that ended (false until then).
    bool isSuccess = false;
    /// Holds the two pick-up templates (the first drawn seven times in eight).
    Ref<ObjectPool> coinOrLifePrefabs;
    /// The environments, in order.
    std::vector<Ref<EnvironmentProperty>> environments;
    /// Shared materials (by their MaterialAsset): the first takes the environment's world
    /// colour, the other two its texture as main texture.
    Ref<MaterialAsset> worldMat, worldMat2, worldMat3;
    /// Shows the combo text.
    Ref<ComboMessageView> comboMessage;
    /// Ordinary level templates (template i is level i + 1) and boss templates (template k is
    /// boss number k; index 0 is reached only by the random fallback). Neither may be empty.
    std::vector<Ref<GameObject>> levels, bosslevels;
    /// 0 or more forces that environment index; negative lets the stored one apply.
    int debugEnv = -1;
    /// Banner shown when a boss level starts (starts inactive).
    Ref<GameObject> bossLevelAnim;
    /// Wall-clock time of the last combo check, ms since the epoch (kMinDate: never).
    std::int64_t lastPeopleHitTime = kMinDate;
    /// Kills in the running combo, minus one.
    int comboCount = 0;

    /// Fresh install: UnlockNewLevel when "LEVEL_KEY" is absent, then IncreaseNextBoss when
    /// "NEXT_BOSS_KEY" is absent.
    void Awake() override;
    /// BuildLevel.
    void Start() override;
    /// Builds the level once (later calls do nothing): the template for the stored level (boss
    /// or ordinary, a random one past the authored ones) at the origin, active, and the enemies'
    /// walkable mesh made over its floor (layers 0 and 9); on a boss level
    /// the boss banner shows too. The game reset calls it first when it starts earlier, as the
    /// level's spawners must hear the reset's spawn signal.
    void BuildLevel();

    /// The stored level number (0 when absent; a stored value outside 1..kMaxStoredLevel reads
    /// as the nearest end of that range).
    static int GetCurrentLevelIndex();
    /// True when the level number is above 0 and a multiple of 4.
    static bool IsBossLevel();
    /// The stored number of the next boss level (0 when absent; outside 1 .. the last boss number
    /// a stored level can reach, the nearest end).
    static int NextBossIndex();
    /// Stores the level number plus one.
    static void UnlockNewLevel();
    /// Moves to the next environment, then stores the next boss number.
    void IncreaseNextBoss();
    /// debugEnv when 0 or more, else the stored "Env" (0 when absent, or when the stored index
    /// names no environment).
    int GetEnvironmentIndex() const;
    /// Stores the next environment index, wrapping to 0 after the last.
    void UpdateEnvironmentIndex();
    /// Applies the current environment: sky to the main camera's background and the fog, world
    /// colour to worldMat, texture to worldMat2 and worldMat3. Nothing without environments.
    void SetEnvironment();
    /// Target: 1 on level 1, else totalLevelProgression + level + levelIncrement capped at 20;
    /// then the progress count becomes `currentProgress`.
    void SetLevelProgression(int currentProgress);
    /// Records the outcome, then LevelFinished.
    void OnLevelFinish(bool success);
    /// Ends the level through GameController::DoGameOver; after a win also moves the boss count
    /// (boss levels), reports "level_finish" and unlocks the next level.
    void LevelFinished();
    bool IsLevelSuccess() const { return isSuccess; }
    /// One unit of progress (refreshing the HUD when it exists); a count at or past the target
    /// ends the level in success. Nothing once the game has ended: a late unit (after a fall,
    /// or after the winning one) neither counts nor ends anything, so a revive carries on with
    /// the count the game ended with.
    void UpdateProgress();
    /// The kill-combo check, on the wall clock: a kill less than 1 s after the previous one
    /// shows "DOUBLE KILL!! x2" / "COMBO xN" and adds 10 × N to the score on top of the usual
    /// increase; a later one starts a new chain. Nothing once the game has ended.
    void CheckToShowCombo();
    /// A pick-up from coinOrLifePrefabs: its second template one time in eight, else its first;
    /// returned as the pool gives it (inactive, unplaced).
    GameObject* GetCoinOrLife();

    /// The level instance built on the first frame (none before).
    GameObject* currentLevel() const { return currentLevel_.get(); }

    static void Describe(TypeBuilder<LevelController>& t);

private:
    Ref<GameObject> currentLevel_;
    bool built_ = false;
};

}  // namespace drelk

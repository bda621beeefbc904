#include "game/flow/LevelController.h"

#include <algorithm>
#include <string>

#include "game/economy/ScoreManager.h"
#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/CameraController.h"
#include "game/screens/UIGamePlay.h"
#include "game/services/AnalyticsService.h"
#include "game/world/ComboMessageView.h"
#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/navigation.h"
#include "platform/render_assets.h"

namespace drelk {

namespace {
// Zero is what an absent level number reads as, and it would pass the modulo test, so it is
// excluded: 4, 8 and 12 are boss numbers, 0 is not.
bool IsBossNumber(int n) { return n > 0 && n % LevelController::kBossEvery == 0; }

// --- stored progress, healed as it is read ------------------------------------------------------
// The store is outside input: an edited or damaged save may hold any int. Each read keeps it in
// the range the game counts in, and Awake writes a healed value back so the next start reads it
// clean.

constexpr int kMaxBossNumber = LevelController::kMaxStoredLevel / LevelController::kBossEvery + 1;

// The int under `key` brought into lo..hi; 0 when the key is absent.
int StoredInRange(std::string_view key, int lo, int hi) {
    if (!Settings().HasKey(key)) return 0;
    return std::clamp(Settings().GetInt(key), lo, hi);
}

// Stores the in-range value back when the stored one was out of range, with one log line.
void HealStored(std::string_view key, int healed) {
    if (!Settings().HasKey(key) || Settings().GetInt(key) == healed) return;
    Debug::LogWarning("LevelController: the stored " + std::string(key) + " " + std::to_string(Settings().GetInt(key)) +
                      " is out of range; it is now " + std::to_string(healed));
    Settings().SetInt(key, healed);
}

// What the level's walkable mesh is made of: the floor strips (layer 9) and what stands on them
// on the default layer (walls, pillars), so chasers walk the floor and go around the walls.
constexpr int kWalkableLayers = (1 << 0) | (1 << 9);

// The entry at `index` when there is one, else a random one (nullptr for an empty list).
GameObject* PickTemplate(const std::vector<Ref<GameObject>>& list, int index) {
    const int count = static_cast<int>(list.size());
    if (count == 0) return nullptr;
    // The upper bound is exclusive. With 10 templates, level 11 asks for index 10, which is past
    // the end, and gets one of 0 to 9 instead.
    if (index < 0 || index >= count) index = Random::Range(0, count);
    return list[static_cast<std::size_t>(index)].get();
}
}  // namespace

void LevelController::Describe(TypeBuilder<LevelController>& t) {
    t.Field("totalLevelProgression", &LevelController::totalLevelProgression)
        .Field("levelIncrement", &LevelController::levelIncrement)
        .Field("isSuccess", &LevelController::isSuccess)
        .Field("coinOrLifePrefabs", &LevelController::coinOrLifePrefabs)
        .Field("environments", &LevelController::environments)
        .Field("worldMat", &LevelController::worldMat)
        .Field("worldMat2", &LevelController::worldMat2)
        .Field("worldMat3", &LevelController::worldMat3)
        .Field("comboMessage", &LevelController::comboMessage)
        .Field("levels", &LevelController::levels)
        .Field("bosslevels", &LevelController::bosslevels)
        .Field("debugEnv", &LevelController::debugEnv)
        .Field("bossLevelAnim", &LevelController::bossLevelAnim)
        .Field("comboCount", &LevelController::comboCount)
        .Op("OnLevelFinish", &LevelController::OnLevelFinish)
        .Op("LevelFinished", &LevelController::LevelFinished)
        .Op("UpdateProgress", &LevelController::UpdateProgress)
        .Op("CheckToShowCombo", &LevelController::CheckToShowCombo)
        .Op("GetCoinOrLife", &LevelController::GetCoinOrLife)
        .Op("SetEnvironment", &LevelController::SetEnvironment)
        .Op("SetLevelProgression", &LevelController::SetLevelProgression);
}

void LevelController::Awake() {
    HealStored(LEVEL_KEY, GetCurrentLevelIndex());
    HealStored(NEXT_BOSS_KEY, NextBossIndex());
    if (debugEnv < 0) HealStored(kEnvKey, GetEnvironmentIndex());
    if (!Settings().HasKey(LEVEL_KEY)) UnlockNewLevel();
    if (!Settings().HasKey(NEXT_BOSS_KEY)) IncreaseNextBoss();
}

void LevelController::Start() { BuildLevel(); }

void LevelController::BuildLevel() {
    if (built_) return;
    built_ = true;
    const int n = GetCurrentLevelIndex();
    const bool boss = IsBossNumber(n);
    GameObject* level = boss ? PickTemplate(bosslevels, NextBossIndex()) : PickTemplate(levels, n - 1);
    if (!level) {
        Debug::LogError("LevelController: no level template for level " + std::to_string(n));
        return;
    }
    GameObject* copy = Instantiate(level, Vector3{0, 0, 0}, Quaternion::identity());
    copy->SetName(level->name());
    copy->transform()->SetLocalEulerAngles({0, 0, 0});
    copy->SetActive(true);
    currentLevel_ = copy;
    // Each level brings its own floor: the enemies' walkable mesh is made once it stands.
    (void)NavMesh::Build(kWalkableLayers);
    // The banner introduces the boss level; a revived game goes on without it.
    if (boss && bossLevelAnim && !GlobalData::isReviveTaken) bossLevelAnim->SetActive(true);
}

int LevelController::GetCurrentLevelIndex() { return StoredInRange(LEVEL_KEY, 1, kMaxStoredLevel); }

bool LevelController::IsBossLevel() { return IsBossNumber(GetCurrentLevelIndex()); }

int LevelController::NextBossIndex() { return StoredInRange(NEXT_BOSS_KEY, 1, kMaxBossNumber); }

void LevelController::UnlockNewLevel() {
    Settings().SetInt(LEVEL_KEY, std::min(GetCurrentLevelIndex() + 1, kMaxStoredLevel));
}

void LevelController::IncreaseNextBoss() {
    UpdateEnvironmentIndex();
    Settings().SetInt(NEXT_BOSS_KEY, std::min(NextBossIndex() + 1, kMaxBossNumber));
}

int LevelController::GetEnvironmentIndex() const {
    if (debugEnv >= 0) return debugEnv;
    const int stored = Settings().HasKey(kEnvKey) ? Settings().GetInt(kEnvKey) : 0;
    return stored >= 0 && stored < static_cast<int>(environments.size()) ? stored : 0;
}

void LevelController::UpdateEnvironmentIndex() {
    const int next = GetEnvironmentIndex() + 1;
    Settings().SetInt(kEnvKey, next < static_cast<int>(environments.size()) ? next : 0);
}

void LevelController::SetEnvironment() {
    if (environments.empty()) return;
    const int index = GetEnvironmentIndex();
    // The index comes unchecked from debugEnv or from the store, and a stored one can lie past the
    // end if the list has become shorter.
    if (index < 0 || index >= static_cast<int>(environments.size())) {
        Debug::LogError("LevelController: environment " + std::to_string(index) + " does not exist");
        return;
    }
    const EnvironmentProperty* env = environments[static_cast<std::size_t>(index)].get();
    if (!env) return;
    if (Camera* cam = CameraController::mainCam.get()) cam->backgroundColor = env->skyColor;
    RenderSettings::SetFogColor(env->skyColor);
    if (worldMat) Material::Shared(worldMat->name)->color = env->worldColor;
    // An environment that names no texture clears the main texture of both materials, so the
    // previous environment's texture does not stay on them.
    const std::shared_ptr<Texture> texture = env->texture.empty() ? nullptr : Texture::Load(env->texture);
    if (worldMat2) Material::Shared(worldMat2->name)->mainTexture = texture;
    if (worldMat3) Material::Shared(worldMat3->name)->mainTexture = texture;
}

// The field is both the base and the result. With a base of 4 and an increment of 3, level 5 gives
// 4 + 5 + 3 = 12, and level 15 gives 22, capped to 20. A second call on the same component would
// add to the first result, so the base holds only for the first call.
void LevelController::SetLevelProgression(int currentProgress) {
    const int n = GetCurrentLevelIndex();
    if (n == 1) totalLevelProgression = 1;
    else totalLevelProgression = std::min(totalLevelProgression + n + levelIncrement, kMaxLevelProgression);
    currentLevelProgression = currentProgress;
}

void LevelController::OnLevelFinish(bool success) {
    isSuccess = success;
    LevelFinished();
}

// Relies on isSuccess being set already, as DoGameOver reads it too. The game ends before the
// unlock, so the level number is still that of the level just played while DoGameOver runs. The
// number is then read once, and the reports carry the finished level: winning level 4 moves the
// boss number from 1 to 2, reports 4 and stores 5.
void LevelController::LevelFinished() {
    Controller* hub = Controller::self();
    if (hub && hub->gameController) hub->gameController->DoGameOver();
    if (!isSuccess) return;  // a lost level stores nothing: the next game replays it
    const int n = GetCurrentLevelIndex();
    if (IsBossNumber(n)) IncreaseNextBoss();
    AnalyticsService::ReportLevelAchieved(n);
    AnalyticsService::LogAchievedLevelEvent("level " + std::to_string(n));
    AnalyticsService::LevelProgress(n);
    UnlockNewLevel();
}

void LevelController::UpdateProgress() {
    // A unit after the game has ended (a blade still flying, an enemy walking into the hero on
    // the game-over page) counts for nothing: the count is what a revive carries on with, and a
    // lost level must not be turned into a won one.
    if (GlobalData::isGameOver) return;
    ++currentLevelProgression;
    if (UIGamePlay* hud = UIGamePlay::Instance()) {
        hud->UpdateLevelUI();
        hud->UpdateScore();
    }
    // At or past the target: a count carried into a revived game may already stand there.
    if (currentLevelProgression >= totalLevelProgression) {
        isSuccess = true;
        LevelFinished();
    }
}

void LevelController::CheckToShowCombo() {
    // Kills after the game has ended score nothing, combo bonus included.
    if (GlobalData::isGameOver) return;
    const std::int64_t now = Clock::NowMs();
    const std::int64_t since = now >= lastPeopleHitTime ? now - lastPeopleHitTime : lastPeopleHitTime - now;
    if (since < kComboWindowMs) {
        const int c = comboCount;
        comboCount = c + 1;
        if (comboMessage)
            comboMessage->Show(c == 0 ? std::string("DOUBLE KILL!! x2") : "COMBO x" + std::to_string(c + 2));
        ScoreManager::score += 10.0 * (c + 2);
        ScoreManager::IncreaseScore(0);
    } else {
        comboCount = 0;
    }
    lastPeopleHitTime = now;
}

GameObject* LevelController::GetCoinOrLife() {
    if (!coinOrLifePrefabs) return nullptr;
    return coinOrLifePrefabs->Pool(Random::Range(0, 8) == 0 ? 1 : 0);
}

}  // namespace drelk

#include "game/flow/GameController.h"

#include "game/audio/SoundManager.h"
#include "game/economy/ScoreManager.h"
#include "game/economy/StoreManager.h"
#include "game/enemies/EnemyController.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/LevelController.h"
#include "game/flow/LevelFailFinishAnimation.h"
#include "game/flow/Navigation.h"
#include "game/flow/UI.h"
#include "game/foundation/TimeScale.h"
#include "game/player/CameraController.h"
#include "game/player/PlayerController.h"
#include "game/player/PlayerView.h"
#include "game/services/AnalyticsService.h"
#include "game/world/YRotation.h"
#include "platform/animation.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"
#include "platform/physics.h"
#include "platform/tween.h"

namespace drelk {

namespace {
// Null when no hub is live or its level link is unset, so callers test the result before using it.
LevelController* Level() {
    Controller* hub = Controller::self();
    return hub ? hub->levelController.get() : nullptr;
}
}  // namespace

void GameController::Describe(TypeBuilder<GameController>& t) {
    t.Field("levelFailFinishAnimation", &GameController::levelFailFinishAnimation)
        .Op("DoReset", &GameController::DoReset)
        .Op("DoPlay", &GameController::DoPlay)
        .Op("DoGameOver", &GameController::DoGameOver)
        .Op("IE_GameOver", &GameController::IE_GameOver)
        .Op("DoPause", &GameController::DoPause)
        .Op("DoReplay", &GameController::DoReplay)
        .Op("DoRevive", &GameController::DoRevive);
}

void GameController::Start() {
    // Set before the level is built, so its bodies never collide across these pairs.
    for (const auto& [a, b] : kIgnoredLayerPairs) Physics::IgnoreLayerCollision(a, b, true);
    AnalyticsService::ReportToSocial(AnalyticsService::MENU_SCENE);
    // The reset raises the spawn signal for the level's spawners, so the level has to exist
    // by then, whichever of the two controllers starts first.
    if (LevelController* level = Level()) level->BuildLevel();
    DoReset();
}

void GameController::Update() { TimeScale::Tick(Time::unscaledDeltaTime()); }

void GameController::OnEnable() { TimeScale::SetDriven(true); }

void GameController::OnDisable() { TimeScale::SetDriven(false); }

void GameController::DoReset() {
    TimeScale::Restore();

    GlobalData::isToMove = false;

    SoundManager* sound = SoundManager::Instance();
    if (sound) {
        // Music carries over a reload when it is already playing.
        if (sound->menuBG && !sound->menuBG->isPlaying()) SoundManager::PlaySound(sound->menuBG.get());
        sound->index = 0;
        if (sound->gameplayBG) sound->gameplayBG->Stop();
    }

    GlobalData::isInGamePlay = false;
    GlobalData::isGameOver = false;

    LevelController* level = Level();
    if (GlobalData::isReviveTaken) {
        // Back into play with the failed game's progress and score; same environment.
        if (level) level->SetLevelProgression(LevelController::currentLevelProgression);
        DoPlay();
    } else {
        if (level) {
            level->SetEnvironment();
            level->SetLevelProgression(0);
        }
        ScoreManager::ResetScore();
    }

    Controller* hub = Controller::self();
    if (hub && hub->enemyController) hub->enemyController->SpawnEnemy();
    AnalyticsService::ReportToTechnical();
}

void GameController::DoPlay() {
    if (SoundManager* sound = SoundManager::Instance()) SoundManager::PlaySound(sound->levelStart.get());
    // Only movement and the game-over flag change here; isInGamePlay keeps the false that DoReset
    // gave it.
    GlobalData::isToMove = true;
    GlobalData::isGameOver = false;
    if (UI* ui = UI::Instance()) ui->Show(ui->gamePlayPrefab.get(), true, false);
    AnalyticsService::ReportToSocial(AnalyticsService::GAME_PLAY_SCENE);
    AnalyticsService::ReportLevelStarted(LevelController::GetCurrentLevelIndex());
    // From now on physics moves the player.
    Controller* hub = Controller::self();
    if (hub && hub->playerController && hub->playerController->playerView &&
        hub->playerController->playerView->rb)
        hub->playerController->playerView->rb->SetKinematic(false);
}

void GameController::DoGameOver() {
    GlobalData::isGameOver = true;
    GlobalData::isInGamePlay = false;
    GlobalData::isToMove = false;

    Controller* hub = Controller::self();
    // A level usually ends with the finger still down (the finish is reached running): the run,
    // its looping cue and the kill-by-contact it allows end with the game, since movement no
    // longer hears the release.
    if (hub && hub->playerController && hub->playerController->playerView)
        hub->playerController->playerView->StopRunning();
    if (hub && hub->cameraController) {
        if (hub->cameraController->yRotation) hub->cameraController->yRotation->SetEnabled(true);
        hub->cameraController->ZoomedIn();
    }
    SoundManager* sound = SoundManager::Instance();
    if (sound) sound->StopBG(sound->gameplayBG.get());

    LevelController* level = Level();
    // A lost game ends at full speed; a won one lets the last kill's short slow motion play out
    // (it ends by itself on real time).
    if (!level || !level->isSuccess) TimeScale::Restore();
    if (level && level->isSuccess && levelFailFinishAnimation) {
        // The banner's animation starts the game-over sequence when it ends.
        levelFailFinishAnimation->gameObject()->SetActive(true);
        levelFailFinishAnimation->Show();
        if (sound) SoundManager::PlaySound(sound->levelFinish.get());
    } else {
        StartSequence(IE_GameOver());
    }
    AnalyticsService::ReportToSocial(AnalyticsService::GAME_OVER_SCENE);
}

// Runs as a sequence so it can wait for the page manager without blocking frames. The victory pose
// and the turn upright start before that wait; only the page request is held back.
Sequence GameController::IE_GameOver() {
    Controller* hub = Controller::self();
    PlayerController* player = hub ? hub->playerController.get() : nullptr;
    LevelController* level = Level();
    if (level && level->isSuccess && player && player->playerView && player->playerView->anim) {
        Animator* anim = player->playerView->anim.get();
        anim->SetInteger("Victory", Random::Range(1, 4));
        anim->SetBool("IsVictory", true);
    }
    if (player && player->playerTransform) {
        // Upright in world space, the shorter way round.
        Transform* root = player->playerTransform.get();
        // A local rotation equal to the parent's inverse cancels the parent out. With the parent
        // yawed 90 degrees the target is -90, which leaves 0 in the world.
        const Quaternion to = root->parent() ? Quaternion::Inverse(root->parent()->rotation()) : Quaternion::identity();
        Tween::LocalRotate(root, to, 1.0f);
    }
    // A level can be lost while the HUD is still coming in (the menu's exit clip plays): the
    // page manager drops a request made during a swap, so ask only once it is idle.
    if (UI* ui = UI::Instance(); ui && ui->isLoading)
        co_await WaitUntil{[] {
            // Looks the manager up again on every poll instead of holding the earlier pointer,
            // which could be stale after a suspension. If the manager is gone the wait ends, and
            // the check below skips the page.
            const UI* pages = UI::Instance();
            return !pages || !pages->isLoading;
        }};
    if (UI* ui = UI::Instance()) ui->Show(ui->gameOverPrefab.get(), true, false);
    co_await NextFrame{};
}

void GameController::DoReplay() {
    // The revive flag is left as it is; the new scene's controller reads it in DoReset to choose
    // between a clean start and a continued game.
    if (Navigation* nav = Navigation::Instance()) nav->LoadScene(0, true);
}

void GameController::DoRevive() {
    AnalyticsService::ReportToSocial(AnalyticsService::REVIVIAL_SCENE);
    // Must be set before the load, because the reset in the new scene picks its branch by it.
    GlobalData::isReviveTaken = true;
    // The time scale is global and outlives the scene, so a game left paused or slowed would
    // otherwise resume that way.
    Time::SetTimeScale(1);
    if (Navigation* nav = Navigation::Instance()) nav->LoadScene(0, true);
}

}  // namespace drelk

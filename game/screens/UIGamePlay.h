#pragma once
// The HUD page shown while the player runs a level: level number, score and the level's progress
// bar. Its first frame marks the game as running. The level controller calls UpdateLevelUI and
// then UpdateScore each time the level's progress changes.
#include "game/foundation/GameStatic.h"
#include "game/screens/UIPage.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIGamePlay : public Component, public IUIDisablingHandler {
    DRELK_COMPONENT(UIGamePlay, Component)
public:
    /// The HUD while it lives (taken on enable when absent); nullptr when no HUD page exists.
    static UIGamePlay* Instance() { return instance_.get(); }

    // Content.
    Ref<Text> currentLevel;    ///< "LEVEL " and the level number
    Ref<Text> score;           ///< the current score
    Ref<Image> progressImage;  ///< filled image: progress / target

    void OnEnable() override;
    /// Restarts the joystick's object, shows the coin balance, marks the game as running,
    /// writes the score and the level, hides the banner.
    void Start() override;

    /// `score` shows ScoreManager::score (a whole number, no fraction).
    void UpdateScore();
    /// "LEVEL n" and the progress bar at currentLevelProgression / totalLevelProgression.
    void UpdateLevelUI();
    /// The HUD leaves at once.
    void OnUIDisabling(PageCallback isFinished) override;
    /// Button cue, then the game is over (content may bind it to a control).
    void GoToGameOver();
    /// Nothing: the HUD never keeps a callback.
    void OnExit() {}

    static void Describe(TypeBuilder<UIGamePlay>& t);

private:
    static inline GameStatic<Ref<UIGamePlay>> instance_;
};

}  // namespace drelk

#pragma once
// The main-menu page, shown in the game scene before play starts: a settings drop-down, a strip
// of three level slots (the three levels before the next boss level), the logo, and an exit
// animation that runs when play starts.
//
// When play starts the page manager hides the menu: the menu sets the animator trigger "exit"
// and keeps the manager's callback; the exit clip ends with an animation event "OnExit", which
// marks the game as running and lets the manager go on. After a revive (the scene reloaded to
// play on at once), or when the menu is hidden without play starting, it lets go at once.
//
// Animator parameters the menu's controller must have: triggers "exit", "Home",
// "HideHomeSection".
#include <string>
#include <vector>

#include "game/foundation/GameStatic.h"
#include "game/screens/UIPage.h"
#include "platform/animation.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIMenu : public Component, public IUIDisablingHandler {
    DRELK_COMPONENT(UIMenu, Component)
public:
    /// The first menu created while it lives; once its object is destroyed (scene reload) the
    /// next menu takes the slot.
    static UIMenu* Instance() { return instance_.get(); }

    // Content.
    Ref<GameObject> settingsMoreButton;  ///< the settings drop-down
    std::string emptyLevelSprite;        ///< built-in sprite of a slot not yet reached
    std::string fillLevelSprite;         ///< built-in sprite of a slot reached
    std::vector<Ref<Text>> levels;       ///< the three slot numbers
    std::vector<Ref<Image>> levelImage;  ///< the three slot backgrounds
    Ref<GameObject> logo;

    /// The page's own animator (looked up on the first frame).
    Ref<Animator> anim;
    /// The page manager's callback, kept from the hide notice until the exit animation ends.
    PageCallback isFinished;

    void Awake() override;
    /// Sound icon, coin balance, ad check, level strip, the banner (only while no game is
    /// starting: not on a revived start); hides the logo on a boss level.
    void Start() override;

    /// Slot i (0..2) shows n = 4k - 3 + i for k = the next boss number; its image is filled
    /// when n is at most the current level.
    void UpdateLevelUI();
    /// Shows the settings drop-down if hidden, hides it if shown.
    void OpenSettingsButton();
    void CloseSettingsButton();
    /// Animator triggers "Home" / "HideHomeSection".
    void ShowHome();
    void HideHome();
    /// Plays the exit animation while play is starting (not after a revive); otherwise lets the
    /// page go at once.
    void OnUIDisabling(PageCallback isFinished) override;
    /// The end of the exit animation: the game is running; the kept callback hears true.
    void OnExit();
    /// Reloads scene 0 behind the loading cover.
    void Back();

    static void Describe(TypeBuilder<UIMenu>& t);

private:
    void ShowLogoUnlessCovered();
    static inline GameStatic<Ref<UIMenu>> instance_;
};

}  // namespace drelk

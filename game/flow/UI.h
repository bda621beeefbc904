#pragma once
// The page manager. The screens of the game (menu, gameplay HUD, game-over screen, shop) are
// pages: templates created inside one canvas when shown and destroyed when another replaces
// them. Only one page is current at a time.
//
// A swap (Show) first lets the current page play its own exit through its UIPage's hide
// notice, then destroys it and creates the new page, optionally behind the full-screen loading
// panel that fades in (0.2 s) before the exit starts and out (0.2 s) after the new page exists.
// While a swap is under way (isLoading) further requests are dropped, not queued.
//
// Page instances carry exactly their template's name, so a page is identified by comparing its
// name with a template's (the back key does so).
#include <functional>
#include <string>
#include <vector>

#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/math.h"

namespace drelk {

class Canvas;
class Image;

class UI : public Component {
    DRELK_COMPONENT(UI, Component)
public:
    /// Seconds of each loading-panel fade.
    static constexpr float kPanelFadeTime = 0.2f;

    /// The first page manager created, while it is alive (a later one does not take over).
    static UI* Instance() { return instance_.get(); }

    /// Raised every time a page becomes current (the scene's first page on the first frame, and
    /// each new page at the end of a swap), with the page's name. Subscribers keep the
    /// connection; it stays valid across scene reloads.
    static Event<const std::string&>& pageChanged();

    /// Parent of every page instance.
    Ref<Canvas> UICanvas;
    /// The full-screen loading panel; its object is inactive while hidden.
    Ref<Image> iLoadingPanel;
    /// Page templates.
    Ref<GameObject> menuPrefab, gamePlayPrefab, gameOverPrefab, purchasePrefab;
    /// The templates whose names identify pages (for previousActivePage).
    std::vector<Ref<GameObject>> pages;
    /// Template of the page that was current before the last swap.
    Ref<GameObject> previousActivePage;
    /// The current page instance; the scene sets the first one (the menu already in the canvas).
    Ref<GameObject> currentActivePage;
    /// A swap is under way.
    bool isLoading = false;

    /// Registers as Instance if none is alive.
    void Awake() override;
    /// Gives the scene's first page a UIPage and announces it, unless a swap has already begun
    /// (a revived scene starts play before this component's first frame; the page that swap
    /// brings is announced by the swap, once).
    void Start() override;

    /// Swaps to a new instance of `UIPagePrefab` (see the header notes); ignored during a swap.
    /// `isToDestroy`: destroy the old page once its exit is done. `isToShowLoadingPanel`: cover
    /// the swap with the loading panel. Without a current page the new one is created at once.
    void Show(GameObject* UIPagePrefab, bool isToDestroy, bool isToShowLoadingPanel);
    /// Lets the current page run its exit, then hides it again (the page hears the hide notice
    /// twice) and calls `isFinished(true)`. Nothing happens without a current page.
    void Hide(std::function<void(bool)> isFinished, bool isToDestroy);
    /// Moves `trans`'s local position linearly to `position` over `duration` s of game time.
    static Sequence MoveTo(Transform* trans, Vector3 position, float duration);

    static void Describe(TypeBuilder<UI>& t);

private:
    Sequence Swap(Ref<GameObject> prefab, bool isToDestroy, bool isToShowLoadingPanel);
    void HidePage(bool isToDestroy, std::function<void(bool)> continuation);
    void CreatePage(Ref<GameObject> prefab);
    Sequence FadePanel(float alpha, float duration);
    Sequence HidePanel();

    static inline GameStatic<Ref<UI>> instance_;
    SequenceHandle panelHide_;
    bool swapBegun_ = false;
};

}  // namespace drelk

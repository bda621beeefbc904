#include "game/flow/Navigation.h"

#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "game/flow/GlobalData.h"
#include "game/flow/UI.h"
#include "game/foundation/Actions.h"
#include "game/screens/IncentivePopUp.h"
#include "game/screens/PopUp.h"
#include "game/services/AdService.h"
#include "platform/application.h"
#include "platform/engine/scene.h"
#include "platform/input.h"
#include "platform/ui.h"

namespace drelk {

namespace {
// Compares names because an active page and its prefab are separate objects; a page has to keep
// its prefab's name to be recognised. A null on either side is no match.
bool SameName(const GameObject* a, const GameObject* b) { return a && b && a->name() == b->name(); }
}  // namespace

void Navigation::Describe(TypeBuilder<Navigation>& t) {
    t.Field("canvas", &Navigation::canvas)
        .Field("panel", &Navigation::panel)
        .Field("loadingTime", &Navigation::loadingTime)
        .Field("autoHideLoadingPanel", &Navigation::autoHideLoadingPanel)
        .Op("Back", &Navigation::Back)
        .Op("EndLoad", &Navigation::EndLoad);
}

void Navigation::Awake() {
    if (!instance_) instance_ = this;
    // Later copies subscribe as well, so OnSceneLoaded has to check for the registered instance.
    sceneLoaded_ = SceneManager::sceneLoaded().Subscribe([this](int index) { OnSceneLoaded(index); });
}

void Navigation::Update() {
    // A copy brought by a reload lives until the end of its first frame: it must not answer.
    if (instance_.get() != this) return;
    if (Input::GetKeyDown(KeyCode::Escape)) Back();
}

void Navigation::Back() {
    // The key goes to what is on top. A full-screen ad covers everything and takes the key
    // itself (it closes the ad): the game must not open its exit question under it.
    if (AdService::IsFullScreenAdShowing()) return;
    // The dialog from the moment it starts zooming in until it has gone: a second press during
    // the opening closes it, one during the closing lets it finish.
    if (PopUp* popUp = PopUp::Instance(); popUp && popUp->IsShowing()) {
        if (!popUp->IsClosing()) popUp->Close(nullptr);
        return;
    }
    if (IncentivePopUp* incentive = IncentivePopUp::Instance(); incentive && incentive->isOpen) {
        incentive->StartSequence(incentive->CloseSequence([](bool) {}, false));
        return;
    }
    UI* ui = UI::Instance();
    if (ui && SameName(ui->currentActivePage.get(), ui->purchasePrefab.get())) {
        if (SameName(ui->previousActivePage.get(), ui->gameOverPrefab.get()))
            ui->Show(ui->gameOverPrefab.get(), true, true);  // the shop was opened from game over
        else
            LoadScene(0, true);  // back to the menu
        return;
    }
    if (GlobalData::isInGamePlay) {
        Controller* hub = Controller::self();
        if (hub && hub->gameController) hub->gameController->DoPause();
        return;
    }
    if (PopUp* popUp = PopUp::Instance())
        popUp->Open("", kExitQuestion, "YES", "NO", false, [](bool) { Application::Quit(); }, nullptr);
}

void Navigation::LoadScene(int level, bool isToAnimate) {
    if (isLoading) return;
    isLoading = true;
    // A fade-out still running (the previous scene's) must not take the new cover down.
    StopSequence(fade_);
    if (isToAnimate) fade_ = StartSequence(CoveredLoad(level));
    else SceneManager::LoadScene(level);
}

// The alpha is set to 0 before the canvas is activated, otherwise the cover could flash at its old
// alpha. The load waits for the full fade, so the change of scene stays hidden. Without a panel
// the load follows at once.
Sequence Navigation::CoveredLoad(int level) {
    isLoading = true;
    if (panel) {
        Color c = panel->color;
        c.a = 0;
        panel->color = c;
    }
    if (canvas) canvas->gameObject()->SetActive(true);
    if (panel) co_await Actions::FadeTo(ColorTarget::Field(panel.get()), 1.0f, loadingTime);
    SceneManager::LoadScene(level);
}

// With autoHideLoadingPanel off, the cover stays and further loads are refused until something
// calls EndLoad.
void Navigation::OnSceneLoaded(int) {
    if (instance_.get() != this) return;
    if (autoHideLoadingPanel) EndLoad();
}

void Navigation::EndLoad() {
    StopSequence(fade_);
    fade_ = StartSequence(FadeOut());
}

Sequence Navigation::FadeOut() {
    if (panel) co_await Actions::FadeTo(ColorTarget::Field(panel.get()), 0.0f, loadingTime);
    if (canvas) canvas->gameObject()->SetActive(false);
    // Lowered last, so a covered load with 0.6 s fades refuses other requests for at least 1.2 s.
    isLoading = false;
}

}  // namespace drelk

/*
 * Replaces the current page with an instance of another template through a chain of callbacks.
 * Show claims isLoading and starts Swap, which can fade the panel in before HidePage sends the old
 * page its hide notice. The page's callback destroys it if asked, then CreatePage builds the
 * successor, releases isLoading, announces the name and starts the panel's fade-out. With a
 * current page the chain goes on only once that page's UIPage calls back, and until then Show
 * drops requests.
 */
#include "game/flow/UI.h"

#include <utility>

#include "game/foundation/Actions.h"
#include "game/foundation/GameStatic.h"
#include "game/screens/UIPage.h"
#include "platform/engine/time.h"
#include "platform/ui.h"

namespace drelk {

namespace {
// Pages always answer the hide notice through their UIPage; a page that came without one (the
// scene's first page, or one hidden before the manager's first frame) gets it here.
UIPage* PageOf(GameObject& page) {
    if (UIPage* p = page.GetComponent<UIPage>()) return p;
    return page.AddComponent<UIPage>();
}
}  // namespace

Event<const std::string&>& UI::pageChanged() {
    static GameStatic<Event<const std::string&>> event;
    return event;
}

void UI::Describe(TypeBuilder<UI>& t) {
    t.Field("UICanvas", &UI::UICanvas)
        .Field("iLoadingPanel", &UI::iLoadingPanel)
        .Field("menuPrefab", &UI::menuPrefab)
        .Field("gamePlayPrefab", &UI::gamePlayPrefab)
        .Field("gameOverPrefab", &UI::gameOverPrefab)
        .Field("purchasePrefab", &UI::purchasePrefab)
        .Field("pages", &UI::pages)
        .Field("previousActivePage", &UI::previousActivePage)
        .Field("currentActivePage", &UI::currentActivePage);
}

void UI::Awake() {
    if (!instance_) instance_ = this;
}

void UI::Start() {
    // The scene's first page is no longer the one to adopt once a swap has begun.
    if (swapBegun_) return;
    if (GameObject* page = currentActivePage.get()) {
        PageOf(*page);
        pageChanged().Invoke(page->name());
    }
}

void UI::Show(GameObject* UIPagePrefab, bool isToDestroy, bool isToShowLoadingPanel) {
    if (isLoading) return;  // dropped, not queued
    isLoading = true;
    swapBegun_ = true;
    StartSequence(Swap(UIPagePrefab, isToDestroy, isToShowLoadingPanel));
}

Sequence UI::Swap(Ref<GameObject> prefab, bool isToDestroy, bool isToShowLoadingPanel) {
    if (isToShowLoadingPanel && iLoadingPanel) {
        StopSequence(panelHide_);  // the previous swap's fade-out must not fight this fade-in
        iLoadingPanel->gameObject()->SetActive(true);
        co_await FadePanel(1.0f, kPanelFadeTime);
    }
    // HidePage returns without running its continuation when no page is current, so this case must
    // create the page itself; otherwise isLoading would stay true.
    if (!currentActivePage) {
        CreatePage(prefab);
        co_return;
    }
    const Ref<UI> self = this;
    HidePage(isToDestroy, [self, prefab](bool) {
        if (self) self->CreatePage(prefab);
    });
    co_await NextFrame{};
}

void UI::HidePage(bool isToDestroy, std::function<void(bool)> continuation) {
    GameObject* page = currentActivePage.get();
    if (!page) return;
    // Stores the template, not the instance, so the reference outlives the page's destruction. The
    // first template with the page's name wins; a page whose name is not in the list leaves
    // previousActivePage as it was.
    for (const Ref<GameObject>& p : pages)
        if (p && p->name() == page->name()) {
            previousActivePage = p;
            break;
        }
    const Ref<UI> self = this;
    PageOf(*page)->Hide([self, isToDestroy, continuation = std::move(continuation)](bool) {
        if (!self) return;
        // Must come before the continuation: CreatePage points currentActivePage at the new page,
        // which would then be the one destroyed here.
        if (isToDestroy && self->currentActivePage) Destroy(self->currentActivePage.get());
        if (continuation) continuation(true);
    });
}

void UI::CreatePage(Ref<GameObject> prefab) {
    // No page can be built, yet the request has to release isLoading, or later Show calls would be
    // dropped.
    if (!prefab || !UICanvas) {
        isLoading = false;
        return;
    }
    GameObject* page = Instantiate(prefab.get(), UICanvas->transform());
    Transform* t = page->transform();
    t->SetLocalScale(prefab->transform()->localScale());
    t->SetLocalRotation(prefab->transform()->localRotation());
    t->SetLocalPosition({0, 0, 0});
    if (auto* rect = page->GetComponent<RectTransform>()) {
        rect->SetOffsetMin({0, 0});
        rect->SetOffsetMax({0, 0});
    }
    PageOf(*page);
    page->SetName(prefab->name());
    currentActivePage = page;
    isLoading = false;
    pageChanged().Invoke(page->name());
    // Also after a swap without the panel: it then only ends with the panel inactive.
    panelHide_ = StartSequence(HidePanel());
}

Sequence UI::FadePanel(float alpha, float duration) {
    if (iLoadingPanel) co_await Actions::FadeTo(ColorTarget::Field(iLoadingPanel.get()), alpha, duration);
}

Sequence UI::HidePanel() {
    co_await FadePanel(0.0f, kPanelFadeTime);
    // Checked again because the panel may have been destroyed while the fade was running.
    if (iLoadingPanel) iLoadingPanel->gameObject()->SetActive(false);
}

void UI::Hide(std::function<void(bool)> isFinished, bool isToDestroy) {
    GameObject* page = currentActivePage.get();
    if (!page) return;
    const Ref<UI> self = this;
    PageOf(*page)->Hide([self, isFinished = std::move(isFinished), isToDestroy](bool) {
        if (!self) return;
        // Sent without a continuation, so no new page follows. isFinished runs as soon as this
        // call returns and does not wait for the second notice to be answered.
        self->HidePage(isToDestroy, nullptr);
        if (isFinished) isFinished(true);
    });
}

Sequence UI::MoveTo(Transform* trans, Vector3 position, float duration) {
    const Ref<Transform> target = trans;
    if (!target) co_return;
    const Vector3 start = target->localPosition();
    float t = 0;
    while (t < 1) {
        // With a duration of 1 s and frames of 0.25 s, t goes 0.25, 0.5, 0.75, 1: four writes, the
        // last on the end position. A zero or negative duration gets there in the first step,
        // without a division by zero.
        t += duration > 0 ? Time::deltaTime() / duration : 1.0f;
        if (!target) co_return;
        target->SetLocalPosition(Vector3::Lerp(start, position, t));
        co_await NextFrame{};
    }
}

}  // namespace drelk

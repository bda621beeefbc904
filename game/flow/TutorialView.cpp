#include "game/flow/TutorialView.h"

#include "game/flow/GlobalData.h"
#include "game/screens/UIPurchase.h"
#include "platform/tween.h"
#include "platform/ui.h"

namespace drelk {

void TutorialView::Describe(TypeBuilder<TutorialView>& t) { t.Field("images", &TutorialView::images); }

namespace {
// The hints speak to a player on the menu or running, not over the results or the shop.
bool HintsWanted() { return !GlobalData::isGameOver && !UIPurchase::Instance(); }
}  // namespace

void TutorialView::Start() {
    // The hints belong to the start of a game; a revived one is already being played.
    if (GlobalData::isReviveTaken) return;
    for (const Ref<Image>& hint : images)
        if (hint) hint->raycastTarget = false;
    StartSequence(Hints());
}

void TutorialView::Update() {
    if (HintsWanted()) return;
    for (const Ref<Image>& hint : images)
        if (hint && hint->gameObject()->activeSelf()) hint->gameObject()->SetActive(false);
}

Sequence TutorialView::Hints() {
    co_await WaitForSeconds{kDelay};
    if (!HintsWanted()) co_return;
    // Every hint shows at once and fades out on its own tween.
    for (const Ref<Image>& hint : images) {
        if (!hint) continue;
        hint->gameObject()->SetActive(true);
        const Ref<Image> image = hint;
        Tween::Fade(hint.get(), 0.0f, kFadeTime).OnComplete([image] {
            if (image) image->gameObject()->SetActive(false);
        });
    }
}

}  // namespace drelk

/*
 * Fills the win banner with a random face and caption, then starts the game-over sequence when the
 * banner's animation asks for it. Show and ShowGameOverUi share no state.
 */
#include "game/flow/LevelFailFinishAnimation.h"

#include "game/flow/Controller.h"
#include "game/flow/GameController.h"
#include "platform/engine/random.h"
#include "platform/ui.h"

namespace drelk {

void LevelFailFinishAnimation::Describe(TypeBuilder<LevelFailFinishAnimation>& t) {
    t.Field("happyFaces", &LevelFailFinishAnimation::happyFaces)
        .Field("text", &LevelFailFinishAnimation::text)
        .Field("image", &LevelFailFinishAnimation::image)
        .Field("finishTexts", &LevelFailFinishAnimation::finishTexts)
        .Op("Show", &LevelFailFinishAnimation::Show)
        .Op("ShowGameOverUi", &LevelFailFinishAnimation::ShowGameOverUi);
}

// An empty list or an unset reference leaves that part of the banner as it is, without affecting
// the other part.
void LevelFailFinishAnimation::Show() {
    if (image && !happyFaces.empty()) {
        const int r = Random::Range(0, static_cast<int>(happyFaces.size()));
        image->SetSprite(happyFaces[static_cast<std::size_t>(r)]);
    }
    if (text && !finishTexts.empty()) {
        const int s = Random::Range(0, static_cast<int>(finishTexts.size()));
        text->SetText(finishTexts[static_cast<std::size_t>(s)]);
    }
}

// The game controller supplies the sequence, but this component runs it. Without a live hub or
// game controller nothing starts.
void LevelFailFinishAnimation::ShowGameOverUi() {
    Controller* hub = Controller::self();
    if (hub && hub->gameController) StartSequence(hub->gameController->IE_GameOver());
}

}  // namespace drelk

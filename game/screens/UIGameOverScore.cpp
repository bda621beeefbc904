/*
 * Writes each score to a pair of labels through static calls, so the game-over page needs no
 * reference to this widget. Awake fills the slot only when it is empty, so a second widget does
 * not replace a live one.
 */
#include "game/screens/UIGameOverScore.h"

#include <cmath>
#include <string>

namespace drelk {

void UIGameOverScore::Describe(TypeBuilder<UIGameOverScore>& t) {
    t.Field("currentScoreText", &UIGameOverScore::currentScoreText)
        .Field("currentScoreText2", &UIGameOverScore::currentScoreText2)
        .Field("bestScoreText", &UIGameOverScore::bestScoreText)
        .Field("bestScoreText2", &UIGameOverScore::bestScoreText2);
}

void UIGameOverScore::Awake() {
    if (!instance_) instance_ = this;
}

void UIGameOverScore::UpdateCurrentScore(double score) {
    UIGameOverScore* self = Instance();
    if (!self) return;
    // Rounds instead of truncating: 41.9999 prints as "42", where a cast would give 41.
    const std::string s = std::to_string(std::llround(score));  // always whole
    if (self->currentScoreText) self->currentScoreText->SetText(s);
    if (self->currentScoreText2) self->currentScoreText2->SetText(s);
}

void UIGameOverScore::UpdateBestScore(int score) {
    UIGameOverScore* self = Instance();
    if (!self) return;
    const std::string s = "BEST " + std::to_string(score);
    if (self->bestScoreText) self->bestScoreText->SetText(s);
    if (self->bestScoreText2) self->bestScoreText2->SetText(s);
}

}  // namespace drelk

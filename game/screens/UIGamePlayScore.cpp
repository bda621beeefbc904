/*
 * Offers static updates for the HUD's two score labels, routed through the widget that holds the
 * slot. Each returns the label it wrote, so the caller can work on it further and must expect
 * nullptr.
 */
#include "game/screens/UIGamePlayScore.h"

#include <cmath>
#include <string>

namespace drelk {

namespace {
// The score is always whole; it prints without a fraction or grouping.
std::string Whole(double v) { return std::to_string(std::llround(v)); }
}  // namespace

void UIGamePlayScore::Describe(TypeBuilder<UIGamePlayScore>& t) {
    t.Field("currentScoreText", &UIGamePlayScore::currentScoreText)
        .Field("bestScoreText", &UIGamePlayScore::bestScoreText);
}

void UIGamePlayScore::Awake() {
    if (!instance_) instance_ = this;
}

Text* UIGamePlayScore::UpdateCurrentScore(double score) {
    UIGamePlayScore* self = Instance();
    // The widget and its label are checked together, so a missing label gives the same nullptr as
    // a missing widget.
    if (!self || !self->currentScoreText) return nullptr;
    self->currentScoreText->SetText(Whole(score));
    return self->currentScoreText.get();
}

Text* UIGamePlayScore::UpdateBestScore(int score) {
    UIGamePlayScore* self = Instance();
    if (!self || !self->bestScoreText) return nullptr;
    self->bestScoreText->SetNumber(score);
    return self->bestScoreText.get();
}

}  // namespace drelk

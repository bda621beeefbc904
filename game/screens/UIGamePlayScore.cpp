#include "game/screens/UIGamePlayScore.h"

#include <cmath>
#include <string>

#include "game/economy/ScoreManager.h"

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
    if (instance_) return;
    instance_ = this;
    // The widget in the slot shows the score as it changes.
    scoreChanged_ = ScoreManager::OnScoreChanged.Subscribe([](double score) { UpdateCurrentScore(score); });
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

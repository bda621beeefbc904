#pragma once
// The score and best-score labels of the HUD. The widget in the slot follows the score
// (ScoreManager::OnScoreChanged). The static updates write nothing while no live widget exists
// (before the HUD is created, or after it was destroyed).
#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIGamePlayScore : public Component {
    DRELK_COMPONENT(UIGamePlayScore, Component)
public:
    /// The widget while it lives (taken on creation when absent).
    static UIGamePlayScore* Instance() { return instance_.get(); }

    Ref<Text> currentScoreText, bestScoreText;

    void Awake() override;

    /// `currentScoreText` shows `score` as a whole number. Returns the label written, or
    /// nullptr when no live widget (or label) exists.
    static Text* UpdateCurrentScore(double score);
    /// `bestScoreText` shows `score`. Same return.
    static Text* UpdateBestScore(int score);

    static void Describe(TypeBuilder<UIGamePlayScore>& t);

private:
    static inline GameStatic<Ref<UIGamePlayScore>> instance_;
    EventConnection scoreChanged_;
};

}  // namespace drelk

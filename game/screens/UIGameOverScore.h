#pragma once
// The score and best-score labels of the game-over page; each value goes to two labels (the page
// shows it twice, in its two stages). Nothing is written while no live widget exists.
#include "game/foundation/GameStatic.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIGameOverScore : public Component {
    DRELK_COMPONENT(UIGameOverScore, Component)
public:
    static UIGameOverScore* Instance() { return instance_.get(); }

    Ref<Text> currentScoreText, currentScoreText2, bestScoreText, bestScoreText2;

    void Awake() override;

    /// Both current-score labels show `score` as a whole number.
    static void UpdateCurrentScore(double score);
    /// Both best-score labels show "BEST " and `score`.
    static void UpdateBestScore(int score);

    static void Describe(TypeBuilder<UIGameOverScore>& t);

private:
    static inline GameStatic<Ref<UIGameOverScore>> instance_;
};

}  // namespace drelk

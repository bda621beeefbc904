#pragma once
// The score of the current game and the best score ever reached on this device.
//
// The score is static so it survives the scene reload of a revive; every change adds a whole
// multiple of 10, so it always prints without a fraction. Points count only while the HUD page
// exists (the page hands itself in, SetScoringPage); the HUD's score label follows
// `OnScoreChanged`. The best score lives in the settings store under "best_score_key" and each new best
// is reported to the leaderboard.
//
// Every operation on the score is static: callers need not hold the scene's ScoreManager
// (`ScoreManager::IncreaseScore(0)`, `ScoreManager::score`); `Instance()` is there for the
// scene links (`rubyParent`) and the celebration sequence.
#include <functional>
#include <string_view>

#include "game/foundation/GameStatic.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"

namespace drelk {

class ScoreManager : public Component {
    DRELK_COMPONENT(ScoreManager, Component)
public:
    static constexpr std::string_view kBestScoreKey = "best_score_key";

    /// The first manager created while it lives (a later one does not replace it).
    static ScoreManager* Instance() { return instance_.get(); }

    /// Score of the current game (a whole number); 0 when the app starts.
    static inline GameStatic<double> score = 0;
    /// Set once the celebration sequence has run.
    static inline GameStatic<bool> isCelebrated = false;
    /// `ScoreChanged(score)`: after every point that counted.
    static inline GameStatic<Event<double>> OnScoreChanged;
    /// The page points count under (the HUD page, when it takes its slot); points scored while
    /// it does not live are dropped.
    static void SetScoringPage(Component* page) { scoringPage_ = page; }

    /// HUD objects that the gift screens hide while they are open (content).
    Ref<GameObject> rubyParent;
    /// Shows or hides `rubyParent` (the gift screens hide it while open); nothing while no
    /// score manager lives or it has no such group.
    static void SetRubyParentShown(bool on) {
        if (ScoreManager* sm = Instance(); sm && sm->rubyParent) sm->rubyParent->SetActive(on);
    }

    void Awake() override;

    /// Back to 0 (every fresh game; not after a revive).
    static void ResetScore();
    /// Adds 10 (the argument is not used) and raises OnScoreChanged; nothing while no HUD page
    /// exists.
    static void IncreaseScore(int s);
    /// When the score beats the stored best: reports it (truncated) to the leaderboard, stores
    /// it, and calls `isToCelebrate(true)` if it is above 5. Otherwise nothing is called. A
    /// missing callback is skipped.
    static void SetBestScore(const std::function<void(bool)>& isToCelebrate);
    /// The stored best score, 0 when none.
    static int GetBestScore();

    /// Marks the celebration, plays the `celebrate` cue, waits 4 s of game time.
    Sequence CelebrateBestScore();
    // Kept for content bindings; they do nothing.
    void StopCelebration() {}
    void ShowBestScoreCelebration() {}
    void HideBestScoreCelebration() {}
    void SetScoreToGameOverUI() {}

    static void Describe(TypeBuilder<ScoreManager>& t);

private:
    // Content event lists reach the static operations through these.
    void ResetScoreOp() { ResetScore(); }
    void IncreaseScoreOp(int s) { IncreaseScore(s); }
    static inline GameStatic<Ref<ScoreManager>> instance_;
    static inline GameStatic<Ref<Component>> scoringPage_;
};

}  // namespace drelk

#pragma once
// The game's moments of weight: a hit-stop (the world all but stops for a few frames when a
// blow lands) and a slow motion (the last kill of a level, a boss going down). Both run on real
// time, so they end by themselves whatever they slowed, and the time scale goes back to exactly
// 1 when the last of them ends. While both run the slower one holds.
//
// Never stuck: `Restore()` ends every effect at once and is called by the game's reset (every
// scene start) and when the scene goes away (a replay, the next level, a revive, going home).
// If something else changes the time scale meanwhile (a pause), that owner wins: the effects are
// dropped and the time scale is left as that owner set it. Only a world whose game ticks the
// effects (`SetDriven`) gets them at all: without a ticker nothing would end them.
#include "game/foundation/GameStatic.h"

namespace drelk {

class TimeScale {
public:
    /// How slow the world runs during a hit-stop: not 0, so nothing that divides by the frame
    /// time sees a zero.
    static constexpr float kHitStopScale = 0.05f;

    /// Near-stop for `seconds` of real time (a later, longer request extends it).
    static void HitStop(float seconds);
    /// Runs the world at `scale` (0 < scale < 1) for `seconds` of real time.
    static void SlowMotion(float scale, float seconds);
    /// Advances the effects by one frame's real (unscaled) time; the game ticks it every frame.
    static void Tick(float unscaledSeconds);
    /// Ends every effect now and sets the time scale to exactly 1.
    static void Restore();
    /// Something starts (true) or stops (false) ticking the effects every frame: the game
    /// controller while it is enabled. Counted, so a new scene's controller that wakes before
    /// the old one has gone keeps them. Requests made while nothing ticks are ignored; when the
    /// last ticker stops, the effects end and the time scale is 1.
    static void SetDriven(bool driven);
    /// Whether a hit-stop or a slow motion is running.
    static bool IsActive();

private:
    static void Apply();

    static inline GameStatic<int> drivers_ = 0;
    static inline GameStatic<float> hitStopLeft_ = 0.0f;
    static inline GameStatic<float> slowLeft_ = 0.0f;
    static inline GameStatic<float> slowScale_ = 1.0f;
    // The scale these effects last set (1: they hold none), to notice another owner's change.
    static inline GameStatic<float> applied_ = 1.0f;
};

}  // namespace drelk

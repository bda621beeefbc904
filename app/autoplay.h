#pragma once
// --autoplay: a built-in player for demos and soak runs. It plays through the same input a
// person gives (one finger on the screen and taps on buttons), never by calling the game:
//   menu       -> press the finger (a drag on the menu starts a game; the play button if not)
//   playing    -> hold it and steer along the walkable path to the finish spot
//   game over  -> lift it; once the game-over page is up, tap "NextButton" after a win or
//                 "RetryButton" after a loss (a revive offer is declined by retrying)
#include <vector>

#include "engine/core/input_state.h"
#include "platform/math.h"

namespace drelk {

class World;

/// The point `lookAhead` metres further along `path` (a polyline of corners, measured on the
/// ground plane) than the point of the path nearest to `from`; the path's end when what is left
/// is shorter, its only point for a single corner, `from` for an empty path. Steering at it
/// follows the path's bends instead of cutting across them.
Vector3 PursuitPoint(const std::vector<Vector3>& path, Vector3 from, float lookAhead);

class AutoPlayer {
public:
    explicit AutoPlayer(World& world) : world_(world) {}

    /// Sets this frame's pointer in `in` (call before the frame; `elapsed` is seconds since the
    /// start of the run). Adds to what a script or the backend already put there.
    void Apply(double elapsed, InputState& in);

private:
    enum class Phase { Waiting, Pressing, Running, Ended, Tapping };

    void Release(InputState& in);
    bool Tap(const char* name, InputState& in);
    /// The world direction (x, z) to run in this frame, or zero when there is nowhere to go.
    Vector3 Steer(double elapsed);

    World& world_;
    Phase phase_ = Phase::Waiting;
    double phaseSince_ = 0;
    bool held_ = false;
    float tremor_ = 1;
    bool releaseNext_ = false;
    Vector2 anchor_{};
    std::vector<Vector3> path_;
    double pathAt_ = -1;
};

}  // namespace drelk

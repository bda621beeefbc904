#pragma once
// --autoplay: a built-in player for demos and soak runs. It plays through the same input a
// person gives (one finger on the screen and taps on buttons), never by calling the game:
//   menu       -> press the finger (a drag on the menu starts a game; the play button if not)
//   playing    -> hold it and steer along the walkable path to the finish spot
//   game over  -> lift it; once the game-over page is up, tap "NextButton" after a win or
//                 "RetryButton" after a loss (a revive offer is declined by retrying)
// Two weaker players measure how hard the levels are (drelk-level-check --player): one that
// holds the finger leaning straight up the screen and never steers, and one that starts the game
// with the play button and then never touches the screen again. Both go through the menu and the
// game-over page as the built-in one does.
#include <vector>

#include "engine/core/input_state.h"
#include "platform/engine/handle.h"
#include "platform/math.h"

namespace drelk {

class World;
class FinishSpotView;

/// The point `lookAhead` metres further along `path` (a polyline of corners, measured on the
/// ground plane) than the point of the path nearest to `from`; the path's end when what is left
/// is shorter, its only point for a single corner, `from` for an empty path. Steering at it
/// follows the path's bends instead of cutting across them.
Vector3 PursuitPoint(const std::vector<Vector3>& path, Vector3 from, float lookAhead);

/// How the player plays a level once it runs.
enum class PlayStyle {
    Builtin,   ///< steers along the walkable path to the finish and sidesteps incoming shots
    Straight,  ///< holds the finger leaning straight up the screen (world +z), never steers
    Still,     ///< starts with the play button, then never touches: the hero stands
};
/// "builtin", "straight", "still".
const char* PlayStyleName(PlayStyle style);
/// The style named `name` (as PlayStyleName writes it); false when there is none.
bool ParsePlayStyle(const char* name, PlayStyle& style);

class AutoPlayer {
public:
    explicit AutoPlayer(World& world, PlayStyle style = PlayStyle::Builtin) : world_(world), style_(style) {}

    /// Sets this frame's pointer in `in` (call before the frame; `elapsed` is seconds since the
    /// start of the run). Adds to what a script or the backend already put there.
    void Apply(double elapsed, InputState& in);

private:
    enum class Phase { Waiting, Pressing, Running, Ended, Tapping };

    void Release(InputState& in);
    bool Tap(const char* name, InputState& in);
    /// The world direction (x, z) to run in this frame, or zero when there is nowhere to go.
    Vector3 Steer(double elapsed);
    /// A lean across the track of the shot about to hit the hero at `from` (running along
    /// `heading`), onto walkable ground; zero when no shot threatens.
    Vector3 Dodge(Vector3 from, Vector3 heading) const;
    /// A live gun (a gunner or a turret, tank or helicopter) is near `from`.
    bool GunNear(Vector3 from) const;

    World& world_;
    PlayStyle style_;
    Phase phase_ = Phase::Waiting;
    double phaseSince_ = 0;
    bool held_ = false;
    float tremor_ = 1;
    bool releaseNext_ = false;
    Vector2 anchor_{};
    std::vector<Vector3> path_;
    double pathAt_ = -1;
    Vector3 last_{};
    double lastAt_ = -1;
    Vector3 velocity_{};
    bool gunNear_ = false;
    Ref<FinishSpotView> finish_;  // the level's finish, looked up again once it goes
};

}  // namespace drelk

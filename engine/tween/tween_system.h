#pragma once
// The world's tweens (platform/tween.h): a pool of tween records addressed by generational ids,
// advanced in frame step 7 before the animators (FramePhase::Tweens). Made on first use
// (`world.System<TweenSystem>()`, which the Tween functions do).
//
// Records live in a deque, so a reference to one stays valid while callbacks make new tweens;
// a record freed during a step keeps its slot until the step ends (its generation moves on at
// once, so its handles read as ended).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/world.h"
#include "platform/engine/registry.h"
#include "platform/tween.h"

namespace drelk {

struct TweenRecord {
    enum class Kind : std::uint8_t { Position, PositionAxis, Scale, Rotation, FieldAlpha, FieldColor, Float, Sequence };
    struct Step {
        enum class Kind : std::uint8_t { Tween, Interval, Callback };
        Kind kind = Kind::Tween;
        TweenId tween;             // Tween
        float seconds = 0;         // Interval
        std::function<void()> fn;  // Callback
    };

    std::uint32_t generation = 1;
    bool live = false;
    bool nested = false;  // a step of a sequence: the sequence advances it
    Kind kind = Kind::Float;
    int axis = 0;    // PositionAxis: 0 x, 1 y, 2 z
    RefBase target;  // the transform or component written; none for Float and Sequence
    RefBase link;    // SetLink
    bool linked = false;
    const FieldInfo* field = nullptr;  // FieldAlpha, FieldColor
    void* address = nullptr;           // the field in the target, taken at the start
    Ease ease = kDefaultEase;
    float duration = 0;
    float delay = 0;
    bool unscaled = false;
    bool started = false;
    double elapsed = 0;  // since the tween first advanced, delay included

    Vector3 fromV, toV;
    Quaternion fromQ, toQ;
    Color fromC, toC;
    float fromF = 0, toF = 0;
    std::function<float()> getter;
    std::function<void(float)> setter;
    std::function<void()> onComplete;

    std::vector<Step> steps;  // Sequence
    std::size_t next = 0;
    double stepElapsed = 0;  // in the current interval step
};

class TweenSystem final : public World::SystemBase {
public:
    explicit TweenSystem(World& world);
    ~TweenSystem() override;

    /// A new playing record of `kind` (the caller fills in its values).
    TweenId Create(TweenRecord::Kind kind, TweenRecord*& out);
    /// The live record `id` names, or nullptr.
    TweenRecord* Get(TweenId id);
    /// Ends `id` (and a sequence's steps) without its completion callback.
    void Kill(TweenId id);
    void Append(TweenId sequence, TweenId step);
    void AppendInterval(TweenId sequence, float seconds);
    void AppendCallback(TweenId sequence, std::function<void()> fn);
    int playingCount() const;

    /// The Tweens hook: advances every playing tween not inside a sequence.
    void Advance(float scaledDelta, float unscaledDelta);

private:
    enum class Result : std::uint8_t { Running, Completed, Lost, Gone };
    Result StepRecord(TweenRecord& r, double dt, double& leftover);
    Result StepSequence(TweenRecord& r, double budget, double& leftover);
    bool Contains(TweenId sequence, TweenId inner);
    void Free(std::uint32_t slot);

    World& world_;
    std::deque<TweenRecord> records_;
    std::vector<std::uint32_t> free_;
    std::vector<std::uint32_t> freedWhileWalking_;
    std::vector<TweenId> roots_;  // playing on their own (nested or ended ones are swept)
    int walking_ = 0;
};

}  // namespace drelk

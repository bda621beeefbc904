/*
 * Advances a world's tweens in the frame hook that the constructor adds, writing in-between values
 * to transforms, colour fields or setter functions. Advance walks the root list; StepRecord takes
 * one record past its delay, captures its start value once and applies the eased value.
 * StepSequence spends the same step time on a sequence's steps and goes back through StepRecord
 * for nested tweens. Callbacks and setters may make or kill tweens in the middle of a pass, so
 * slots freed then are held back until it ends, and generations are checked again after such
 * calls.
 */
#include "engine/tween/tween_system.h"

#include <algorithm>

#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace drelk {

namespace {

// Frame times summed in float land a hair under round durations.
constexpr double kTimeEpsilon = 1e-5;

float Axis(Vector3 v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }
Vector3 WithAxis(Vector3 v, int axis, float value) {
    (axis == 0 ? v.x : (axis == 1 ? v.y : v.z)) = value;
    return v;
}

// The cast is unchecked, so the record's kind must be one that targets a transform. The callers
// run after Alive has found the target.
Transform* TransformOf(const TweenRecord& r) { return static_cast<Transform*>(r.target.Resolve()); }
Component* ComponentOf(const TweenRecord& r) { return static_cast<Component*>(r.target.Resolve()); }

bool HasTarget(TweenRecord::Kind k) { return k != TweenRecord::Kind::Float && k != TweenRecord::Kind::Sequence; }

bool Alive(const TweenRecord& r) {
    if (HasTarget(r.kind) && !r.target.Resolve()) return false;
    return !r.linked || r.link.Resolve();
}

// Takes the start value from the target; false when it is gone.
bool Capture(TweenRecord& r) {
    if (!Alive(r)) return false;
    using K = TweenRecord::Kind;
    switch (r.kind) {
        case K::Position:
            r.fromV = TransformOf(r)->localPosition();
            break;
        case K::PositionAxis:
            r.fromF = Axis(TransformOf(r)->localPosition(), r.axis);
            break;
        case K::Scale:
            r.fromV = TransformOf(r)->localScale();
            break;
        case K::Rotation:
            r.fromQ = TransformOf(r)->localRotation();
            break;
        case K::FieldAlpha:
        case K::FieldColor:
            // Looked up once and reused by Apply on later steps. The raw pointer holds only while
            // the component lives, which is why StepRecord calls Alive before it applies a value.
            r.address = r.field->address(*ComponentOf(r));
            r.fromC = *static_cast<const Color*>(r.address);
            break;
        case K::Float:
            r.fromF = r.getter ? r.getter() : 0.0f;
            break;
        case K::Sequence:
            break;
    }
    return true;
}

// Writes the value at eased fraction `e`, or the exact end value.
void Apply(TweenRecord& r, float e, bool end) {
    using K = TweenRecord::Kind;
    // The lerps are unclamped because OutBack goes past 1 on its way: from 0 to 10, a fraction of
    // 1.1 writes 11 before the value settles back.
    switch (r.kind) {
        case K::Position:
            TransformOf(r)->SetLocalPosition(end ? r.toV : Vector3::LerpUnclamped(r.fromV, r.toV, e));
            break;
        case K::PositionAxis: {
            Transform* t = TransformOf(r);
            t->SetLocalPosition(
                WithAxis(t->localPosition(), r.axis, end ? r.toF : Mathf::LerpUnclamped(r.fromF, r.toF, e)));
            break;
        }
        case K::Scale:
            TransformOf(r)->SetLocalScale(end ? r.toV : Vector3::LerpUnclamped(r.fromV, r.toV, e));
            break;
        case K::Rotation:
            TransformOf(r)->SetLocalRotation(end ? r.toQ : Quaternion::SlerpUnclamped(r.fromQ, r.toQ, e));
            break;
        case K::FieldAlpha:
            static_cast<Color*>(r.address)->a = end ? r.toF : Mathf::LerpUnclamped(r.fromC.a, r.toF, e);
            break;
        case K::FieldColor:
            *static_cast<Color*>(r.address) = end ? r.toC : r.fromC + (r.toC - r.fromC) * e;
            break;
        case K::Float:
            if (r.setter) r.setter(end ? r.toF : Mathf::LerpUnclamped(r.fromF, r.toF, e));
            break;
        case K::Sequence:
            break;
    }
}

}  // namespace

TweenSystem::TweenSystem(World& world) : world_(world) {
    // Both deltas are passed on, as each root tween picks one by its own unscaled flag.
    world_.AddHook(FramePhase::Tweens, [this] { Advance(world_.time.deltaTime, world_.time.unscaledDeltaTime); });
}

TweenSystem::~TweenSystem() = default;

TweenId TweenSystem::Create(TweenRecord::Kind kind, TweenRecord*& out) {
    std::uint32_t slot;
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(records_.size());
        records_.emplace_back();
    }
    TweenRecord& r = records_[slot];
    // The generation has to outlive the reset. If it went back to 1, an old id for this slot could
    // match the new tween.
    const std::uint32_t generation = r.generation;
    r = TweenRecord{};
    r.generation = generation;
    r.live = true;
    r.kind = kind;
    out = &r;
    const TweenId id{slot, generation};
    // A new tween starts out as a root. If Append nests it later, its entry stays here, is
    // skipped, and goes in the next sweep.
    roots_.push_back(id);
    return id;
}

// For example, when slot 3 is freed at generation 1 it moves to 2, so the id {3, 1} gives null
// even once another tween lives there.
TweenRecord* TweenSystem::Get(TweenId id) {
    if (id.slot >= records_.size()) return nullptr;
    TweenRecord& r = records_[id.slot];
    return r.live && r.generation == id.generation ? &r : nullptr;
}

void TweenSystem::Free(std::uint32_t slot) {
    TweenRecord& r = records_[slot];
    // Freeing a slot twice would list it twice and later give it to two tweens.
    if (!r.live) return;
    r.live = false;
    ++r.generation;
    if (r.generation == 0) r.generation = 1;  // 0 is the none handle's
    // Release what the callbacks hold now; they may own resources of the caller.
    r.getter = nullptr;
    r.setter = nullptr;
    r.onComplete = nullptr;
    r.steps.clear();
    (walking_ ? freedWhileWalking_ : free_).push_back(slot);
}

void TweenSystem::Kill(TweenId id) {
    TweenRecord* r = Get(id);
    if (!r) return;
    // Taken out first because Free clears the list.
    std::vector<TweenRecord::Step> steps = std::move(r->steps);
    Free(id.slot);
    for (const TweenRecord::Step& s : steps)
        if (s.kind == TweenRecord::Step::Kind::Tween) Kill(s.tween);
}

// Searches sequences within sequences too. The recursion ends because Append refuses a step that
// would close a loop.
bool TweenSystem::Contains(TweenId sequence, TweenId inner) {
    const TweenRecord* s = Get(sequence);
    if (!s) return false;
    for (const TweenRecord::Step& step : s->steps)
        if (step.kind == TweenRecord::Step::Kind::Tween &&
            ((step.tween.slot == inner.slot && step.tween.generation == inner.generation) ||
             Contains(step.tween, inner)))
            return true;
    return false;
}

void TweenSystem::Append(TweenId sequence, TweenId step) {
    TweenRecord* s = Get(sequence);
    TweenRecord* t = Get(step);
    if (!s || s->kind != TweenRecord::Kind::Sequence) return;
    // The search runs from the step down to the sequence: if B is already inside A, appending A to
    // B would make stepping and killing recurse without end. The nested test keeps each tween
    // under a single parent, so its time is not advanced twice.
    if (!t || t->nested || t == s || Contains(step, sequence)) {
        Debug::LogError("TweenSequence.Append: the step has ended, is in a sequence already, or holds this one");
        return;
    }
    t->nested = true;
    TweenRecord::Step st;
    st.kind = TweenRecord::Step::Kind::Tween;
    st.tween = step;
    s->steps.push_back(std::move(st));
}

void TweenSystem::AppendInterval(TweenId sequence, float seconds) {
    TweenRecord* s = Get(sequence);
    if (!s || s->kind != TweenRecord::Kind::Sequence) return;
    TweenRecord::Step st;
    st.kind = TweenRecord::Step::Kind::Interval;
    st.seconds = std::max(seconds, 0.0f);
    s->steps.push_back(std::move(st));
}

void TweenSystem::AppendCallback(TweenId sequence, std::function<void()> fn) {
    TweenRecord* s = Get(sequence);
    if (!s || s->kind != TweenRecord::Kind::Sequence) return;
    TweenRecord::Step st;
    st.kind = TweenRecord::Step::Kind::Callback;
    st.fn = std::move(fn);
    s->steps.push_back(std::move(st));
}

int TweenSystem::playingCount() const {
    int n = 0;
    // The list is swept only at the end of a pass, so it may still hold ended or nested entries,
    // which are filtered out here.
    for (const TweenId& id : roots_) {
        if (id.slot >= records_.size()) continue;
        const TweenRecord& r = records_[id.slot];
        n += r.live && r.generation == id.generation && !r.nested ? 1 : 0;
    }
    return n;
}

// Moves one record on by dt seconds. On Completed, leftover holds the time beyond its end, which a
// parent sequence gives to its next step.
TweenSystem::Result TweenSystem::StepRecord(TweenRecord& r, double dt, double& leftover) {
    const std::uint32_t generation = r.generation;
    leftover = 0;
    const double before = r.elapsed;
    r.elapsed += dt;
    if (r.elapsed < r.delay) return Result::Running;
    // Of this step's time, what lies after the delay.
    const double budget = std::min(dt, r.elapsed - std::max<double>(before, r.delay));
    // The start value is read only once the delay is over, so changes made to the target during
    // the delay count.
    if (!r.started) {
        if (!Capture(r)) return Result::Lost;
        r.started = true;
    }
    if (!Alive(r)) return Result::Lost;
    // With a delay of 0.5, a step of 0.25 that takes elapsed from 0.4 to 0.65 leaves a budget of
    // 0.15 for the steps.
    if (r.kind == TweenRecord::Kind::Sequence) return StepSequence(r, budget, leftover);

    const double local = r.elapsed - r.delay;
    // Decided before the division below, so a zero duration completes on its first step and is not
    // divided by.
    const bool end = local + kTimeEpsilon >= r.duration;
    Apply(r, end ? 1.0f : EaseValue(r.ease, static_cast<float>(local / r.duration)), end);
    if (r.generation != generation || !r.live) return Result::Gone;  // a setter killed it
    if (!end) return Result::Running;
    leftover = std::max(0.0, local - r.duration);
    return Result::Completed;
}

// Runs as many steps as the budget covers, so short steps don't cost a whole frame each. Callbacks
// use no time, and a nested tween keeps its progress in its own record.
TweenSystem::Result TweenSystem::StepSequence(TweenRecord& r, double budget, double& leftover) {
    const std::uint32_t generation = r.generation;
    const auto gone = [&] { return r.generation != generation || !r.live; };
    using SK = TweenRecord::Step::Kind;
    while (r.next < r.steps.size()) {
        // Copies: a callback may append to this sequence and move the steps.
        const SK kind = r.steps[r.next].kind;
        if (kind == SK::Interval) {
            const double seconds = r.steps[r.next].seconds;
            // For an interval of 0.5 with 0.4 already waited, a budget of 0.25 makes 0.65: the
            // interval ends and 0.15 goes on to the next step.
            r.stepElapsed += budget;
            if (r.stepElapsed + kTimeEpsilon < seconds) return Result::Running;
            budget = std::max(0.0, r.stepElapsed - seconds);
            r.stepElapsed = 0;
            ++r.next;
        } else if (kind == SK::Callback) {
            const std::function<void()> fn = r.steps[r.next].fn;
            ++r.next;
            if (fn) fn();
            if (gone()) return Result::Gone;
        } else {
            const TweenId id = r.steps[r.next].tween;
            TweenRecord* child = Get(id);
            if (!child) {  // killed meanwhile
                ++r.next;
                continue;
            }
            double left = 0;
            const Result result = StepRecord(*child, budget, left);
            // The child's getter or setter may have killed this whole sequence, so this comes
            // before next is touched or the child is used again.
            if (gone()) return Result::Gone;
            if (result == Result::Running) return Result::Running;
            ++r.next;
            if (result == Result::Gone) continue;
            // Moved out before Kill clears it and called afterwards, so the callback finds the
            // step already ended. A step that lost its target or link ends without its callback.
            std::function<void()> done = result == Result::Completed ? std::move(child->onComplete) : nullptr;
            Kill(id);
            // A lost step uses up no time: the next one gets the budget unchanged.
            if (result == Result::Completed) budget = left;
            if (done) {
                done();
                if (gone()) return Result::Gone;
            }
        }
    }
    leftover = budget;
    return Result::Completed;
}

void TweenSystem::Advance(float scaledDelta, float unscaledDelta) {
    ++walking_;
    // Tweens made during this pass (in callbacks) first advance in the next one.
    const std::size_t count = roots_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied, and reached by index, because a callback that makes a tween can grow roots_ and
        // move its contents.
        const TweenId id = roots_[i];
        TweenRecord* r = Get(id);
        if (!r || r->nested) continue;
        double left = 0;
        // The unscaled flag is read for roots only; steps inside a sequence run on the time their
        // sequence receives.
        const Result result = StepRecord(*r, r->unscaled ? unscaledDelta : scaledDelta, left);
        if (result == Result::Running || result == Result::Gone) continue;
        std::function<void()> done = result == Result::Completed ? std::move(r->onComplete) : nullptr;
        Kill(id);  // a sequence that lost its link takes its steps with it
        if (done) done();
    }
    --walking_;
    // walking_ is a count, so an Advance called from within another leaves the cleanup to the
    // outermost one. Until then no freed slot is reused, and the references held by the walk still
    // show that their tween has ended.
    if (walking_ == 0) {
        free_.insert(free_.end(), freedWhileWalking_.begin(), freedWhileWalking_.end());
        freedWhileWalking_.clear();
        std::erase_if(roots_, [this](const TweenId& id) {
            const TweenRecord* r = Get(id);
            return !r || r->nested;
        });
    }
}

float EaseValue(Ease ease, float t) {
    // Only the input is clamped; OutBack may still return more than 1.
    t = Mathf::Clamp01(t);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return t * (2.0f - t);
        case Ease::InOutQuad:
            // The second half mirrors the first: t = 0.75 gives 1 - 0.5 * 0.5 * 0.5 = 0.875, and
            // both halves meet at 0.5.
            return t < 0.5f ? 2.0f * t * t : 1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t) * 0.5f;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::InOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - u * u * u * 0.5f;
        }
        case Ease::OutBack: {
            // c3 must stay c1 + 1 for the curve to start at 0: at t = 0, u is -1 and the sum is 1
            // - c3 + c1.
            constexpr float c1 = 1.70158f, c3 = c1 + 1.0f;
            const float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
    }
    return t;
}

}  // namespace drelk

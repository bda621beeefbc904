// The Animator (platform/animation.h): parameters, states, transitions, blending, sampling
// tracks, writing them to the bound objects and firing clip events.
//
// Sections: runtime state · sampling · bindings · events · the step · the component.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/anim/animation_system.h"
#include "platform/animation.h"
#include "platform/engine/log.h"

namespace drelk {

// --- runtime state ----------------------------------------------------------------------------

namespace detail {

// One bound property: the object written (transform, object or component) and, for a field,
// its address (stable while the component lives; the handle is checked before every write).
struct AnimBound {
    RefBase target;
    // Set for field bindings alone; a binding whose object or component was not found keeps the
    // default entry.
    void* address = nullptr;
};

struct StatePlay {
    int state = -1;
    double time = 0;       // seconds in the state, unwrapped (1.5 loops of a 2 s clip: 3)
    double firedUpTo = 0;  // events up to this time have fired
    bool fresh = true;     // entered and nothing fired yet: events at 0 are still due
    std::uint32_t serial = 0;
};

struct AnimatorRuntime {
    AnimationSystem* system = nullptr;  // joined while enabled
    const AnimController* controller = nullptr;
    std::string controllerName;     // what `controller` was resolved from
    std::vector<AnimParam> params;  // the controller's, with their current values
    StatePlay current, previous;
    bool started = false;  // a state was entered since the animator was enabled
    bool blending = false;
    double blendTime = 0, blendDuration = 0;
    std::uint32_t serial = 0;  // bumped on every state entry: events stop when it changes
    bool bound = false;
    // Same order and length as the controller's own bindings: index i here is the live target of
    // key i there.
    std::vector<AnimBound> bindings;
    // Scratch for blends, sized once per binding set.
    std::vector<AnimValue> blendStart, from, to;
    std::vector<std::uint8_t> touched;
};

}  // namespace detail

using detail::AnimatorRuntime;
using detail::StatePlay;

namespace {

// Added to both ends of the event window and to the exit time and blend end tests, so a sum such
// as 0.499999 already counts as 0.5.
constexpr double kTimeEpsilon = 1e-5;  // frame times summed in float land a hair off round times

const AnimState* StateOf(const AnimatorRuntime& rt, const StatePlay& p) {
    if (!rt.controller || p.state < 0) return nullptr;
    return &rt.controller->states[static_cast<std::size_t>(p.state)];
}

// Counts loops: 3 s into a 2 s clip gives 1.5. A state without a clip, or with one of no length,
// counts as finished (1), so an exit time of 0.9 is met at once.
double NormalizedTime(const AnimatorRuntime& rt, const StatePlay& p) {
    const AnimState* s = StateOf(rt, p);
    if (!s) return 0;
    if (!s->clip || s->clip->length <= 0) return 1;
    return p.time / s->clip->length;
}

// --- sampling ---------------------------------------------------------------------------------

double ClipTime(const AnimClip& clip, double t) {
    if (clip.length <= 0) return 0;
    // A looping clip wraps, so 5 s into a 2 s clip samples at 1 s and exactly 2 s samples at 0.
    // Other clips hold their end.
    if (clip.loop) return std::fmod(t, static_cast<double>(clip.length));
    return std::min(t, static_cast<double>(clip.length));
}

// Needs at least one key, sorted by time. The search finds the first key later than t, so among
// keys at the same time the last one wins: with keys at 0, 1, 1, 2 and t = 1, hi is 3 and keys[2]
// is used. Before the first key and after the last, the nearest value holds.
AnimValue Sample(const AnimTrack& track, float t) {
    const std::vector<AnimKey>& keys = track.keys;
    std::size_t hi =
        std::upper_bound(keys.begin(), keys.end(), t, [](float v, const AnimKey& k) { return v < k.time; }) -
        keys.begin();
    AnimValue out;
    if (hi == 0 || hi == keys.size() || track.step) {
        out = keys[hi == 0 ? 0 : hi - 1].value;
    } else {
        const AnimKey& a = keys[hi - 1];
        const AnimKey& b = keys[hi];
        // The search leaves a.time <= t < b.time. Keys 0 at 0 s and 10 at 2 s, sampled at 0.5 s,
        // give u = 0.25 and a value of 2.5.
        const float u = b.time > a.time ? (t - a.time) / (b.time - a.time) : 1.0f;
        if (track.property == AnimProperty::LocalRotation && !track.eulerKeys) {
            const Quaternion q = Quaternion::Slerp({a.value.v[0], a.value.v[1], a.value.v[2], a.value.v[3]},
                                                   {b.value.v[0], b.value.v[1], b.value.v[2], b.value.v[3]}, u);
            out = {{q.x, q.y, q.z, q.w}};
            return out;
        }
        for (int i = 0; i < 4; ++i) out.v[i] = a.value.v[i] + (b.value.v[i] - a.value.v[i]) * u;
    }
    // Angles turn into a quaternion after interpolation, which is what lets 0 to 360 make a full
    // turn. From here on a rotation has the same form whichever way its keys were written, and
    // Blend and Write rely on that.
    if (track.property == AnimProperty::LocalRotation && track.eulerKeys) {
        const Quaternion q = Quaternion::Euler(out.v[0], out.v[1], out.v[2]);
        out = {{q.x, q.y, q.z, q.w}};
    }
    return out;
}

// Mixes two samples of one binding. On/off values cannot be mixed, so they switch to b at half
// weight; numbers run straight, so 2 and 6 at w = 0.25 give 3.
AnimValue Blend(const AnimBindingKey& key, const AnimValue& a, const AnimValue& b, float w) {
    if (key.property == AnimProperty::Active ||
        (key.property == AnimProperty::Field && key.field->kind == FieldKind::Bool))
        return w >= 0.5f ? b : a;
    if (key.property == AnimProperty::LocalRotation) {
        const Quaternion q = Quaternion::Slerp({a.v[0], a.v[1], a.v[2], a.v[3]}, {b.v[0], b.v[1], b.v[2], b.v[3]}, w);
        return {{q.x, q.y, q.z, q.w}};
    }
    AnimValue out;
    for (int i = 0; i < 4; ++i) out.v[i] = a.v[i] + (b.v[i] - a.v[i]) * w;
    return out;
}

// --- bindings ---------------------------------------------------------------------------------

void Bind(Animator& self, AnimatorRuntime& rt) {
    // Set before the lookups, so a missing object is warned about once per binding pass and not on
    // each step. Rebind or a change of controller clears it again.
    rt.bound = true;
    const std::size_t n = rt.controller ? rt.controller->bindings.size() : 0;
    // Fresh entries also drop the targets of an earlier pass, so a lookup that now fails cannot
    // leave an old object bound.
    rt.bindings.assign(n, {});
    rt.blendStart.assign(n, {});
    rt.from.assign(n, {});
    rt.to.assign(n, {});
    rt.touched.assign(n, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const AnimBindingKey& key = rt.controller->bindings[i];
        Transform* t = key.path.empty() ? self.transform() : self.transform()->Find(key.path);
        if (!t) {
            // The slot stays in place with an empty target. Removing it would shift the indexes
            // that the tracks use to reach their bindings.
            Debug::LogWarning("Animator on '" + self.name() + "': no object '" + key.path + "' to animate");
            continue;
        }
        detail::AnimBound& b = rt.bindings[i];
        switch (key.property) {
            case AnimProperty::LocalPosition:
            case AnimProperty::LocalRotation:
            case AnimProperty::LocalScale:
                b.target = t->handle();
                break;
            case AnimProperty::Active:
                b.target = t->gameObject()->handle();
                break;
            case AnimProperty::Field: {
                Component* c = t->gameObject()->GetComponent(*key.componentType);
                if (!c) {
                    Debug::LogWarning("Animator on '" + self.name() + "': no " + key.componentType->name + " on '" +
                                      (key.path.empty() ? self.name() : key.path) + "' to animate");
                    break;
                }
                b.target = c->handle();
                // Taken from this very component, so it must not be used once the target no longer
                // resolves; Read and Write resolve before they touch it.
                b.address = key.field->address(*c);
                break;
            }
        }
    }
}

// The inverse of Write, in the four-float layout Sample and Blend use: unused places are 0 and a
// bool is 1 or 0. A target that is gone reads as zeros.
AnimValue Read(const AnimBindingKey& key, const detail::AnimBound& b) {
    AnimValue v;
    Object* o = b.target.Resolve();
    if (!o) return v;
    switch (key.property) {
        case AnimProperty::LocalPosition:
        case AnimProperty::LocalScale: {
            // The cast holds because Bind picked the kind of target from the same key.property: a
            // transform for these three, a GameObject for Active, a component for Field.
            const auto* t = static_cast<Transform*>(o);
            const Vector3 p = key.property == AnimProperty::LocalPosition ? t->localPosition() : t->localScale();
            return {{p.x, p.y, p.z, 0}};
        }
        case AnimProperty::LocalRotation: {
            const Quaternion q = static_cast<Transform*>(o)->localRotation();
            return {{q.x, q.y, q.z, q.w}};
        }
        case AnimProperty::Active:
            v.v[0] = static_cast<GameObject*>(o)->activeSelf() ? 1.0f : 0.0f;
            return v;
        case AnimProperty::Field:
            break;
    }
    switch (key.field->kind) {
        case FieldKind::Float:
            v.v[0] = *static_cast<const float*>(b.address);
            break;
        case FieldKind::Bool:
            v.v[0] = *static_cast<const bool*>(b.address) ? 1.0f : 0.0f;
            break;
        case FieldKind::Vector2: {
            const Vector2 p = *static_cast<const Vector2*>(b.address);
            v = {{p.x, p.y, 0, 0}};
            break;
        }
        case FieldKind::Vector3: {
            const Vector3 p = *static_cast<const Vector3*>(b.address);
            v = {{p.x, p.y, p.z, 0}};
            break;
        }
        case FieldKind::Color: {
            const Color c = *static_cast<const Color*>(b.address);
            v = {{c.r, c.g, c.b, c.a}};
            break;
        }
        default:
            break;
    }
    return v;
}

// Writes only real changes: a transform write counts as a move for its readers (physics).
void Write(const AnimBindingKey& key, const detail::AnimBound& b, const AnimValue& v) {
    Object* o = b.target.Resolve();
    if (!o) return;
    const float* f = v.v;
    switch (key.property) {
        case AnimProperty::LocalPosition: {
            auto* t = static_cast<Transform*>(o);
            if (const Vector3 p{f[0], f[1], f[2]}; t->localPosition() != p) t->SetLocalPosition(p);
            return;
        }
        case AnimProperty::LocalScale: {
            auto* t = static_cast<Transform*>(o);
            if (const Vector3 s{f[0], f[1], f[2]}; t->localScale() != s) t->SetLocalScale(s);
            return;
        }
        case AnimProperty::LocalRotation: {
            auto* t = static_cast<Transform*>(o);
            if (const Quaternion q{f[0], f[1], f[2], f[3]}; t->localRotation() != q) t->SetLocalRotation(q);
            return;
        }
        case AnimProperty::Active: {
            auto* g = static_cast<GameObject*>(o);
            // Compares the object's own flag, not whether its parents are active, since that flag
            // is what the track drives.
            if (const bool on = f[0] >= 0.5f; g->activeSelf() != on) g->SetActive(on);
            return;
        }
        case AnimProperty::Field:
            break;
    }
    // Fields are stored straight at their address, with no comparison and no setter call, so a
    // component sees a new value when it next reads the field.
    switch (key.field->kind) {
        case FieldKind::Float:
            *static_cast<float*>(b.address) = f[0];
            break;
        case FieldKind::Bool:
            *static_cast<bool*>(b.address) = f[0] >= 0.5f;
            break;
        case FieldKind::Vector2:
            *static_cast<Vector2*>(b.address) = {f[0], f[1]};
            break;
        case FieldKind::Vector3:
            *static_cast<Vector3*>(b.address) = {f[0], f[1], f[2]};
            break;
        case FieldKind::Color:
            *static_cast<Color*>(b.address) = {f[0], f[1], f[2], f[3]};
            break;
        default:
            break;
    }
}

// Samples a state's clip into `out` (only the bindings its tracks name), marking them.
void SampleState(const AnimatorRuntime& rt, const StatePlay& p, std::vector<AnimValue>& out,
                 std::vector<std::uint8_t>* touched) {
    // With no state or clip, `out` keeps what the caller put there. WritePose depends on this to
    // fill in defaults before sampling.
    const AnimState* s = StateOf(rt, p);
    if (!s || !s->clip) return;
    const float t = static_cast<float>(ClipTime(*s->clip, p.time));
    for (std::size_t i = 0; i < s->clip->tracks.size(); ++i) {
        // trackBinding runs parallel to the clip's tracks and gives each one's slot in the
        // controller's bindings. It belongs to the state, so two states can share a clip or a
        // property.
        const auto b = static_cast<std::size_t>(s->trackBinding[i]);
        out[b] = Sample(s->clip->tracks[i], t);
        if (touched) (*touched)[b] = 1;
    }
}

// Outside a blend the current clip's samples go straight to the objects, and a property it has no
// track for keeps its last value. During a blend both poses are built in the scratch vectors
// first, then mixed and written.
void WritePose(AnimatorRuntime& rt) {
    const AnimController& c = *rt.controller;
    if (!rt.blending) {
        const AnimState* s = StateOf(rt, rt.current);
        if (!s || !s->clip) return;
        const float t = static_cast<float>(ClipTime(*s->clip, rt.current.time));
        for (std::size_t i = 0; i < s->clip->tracks.size(); ++i) {
            const auto b = static_cast<std::size_t>(s->trackBinding[i]);
            Write(c.bindings[b], rt.bindings[b], Sample(s->clip->tracks[i], t));
        }
        return;
    }
    // A property only one side animates blends with the value it had when the blend began.
    rt.from = rt.blendStart;
    // Marks start clear so that a binding neither clip animates is left alone and not written back
    // with its blendStart value.
    std::fill(rt.touched.begin(), rt.touched.end(), 0);
    SampleState(rt, rt.previous, rt.from, &rt.touched);
    // Copying after the previous state was sampled decides the one-sided cases. A property only
    // the new clip animates moves from blendStart to its sample: start 1, sample 5, weight 0.25
    // writes 2. One that only the previous clip animates has the same value on both sides and
    // follows that clip.
    rt.to = rt.from;
    SampleState(rt, rt.current, rt.to, &rt.touched);
    // 0.05 s into a 0.2 s blend gives 0.25. Time is counted in the animator's own scaled seconds,
    // so a faster animator also blends faster.
    const float w = rt.blendDuration > 0 ? static_cast<float>(std::min(1.0, rt.blendTime / rt.blendDuration)) : 1.0f;
    for (std::size_t b = 0; b < c.bindings.size(); ++b)
        if (rt.touched[b]) Write(c.bindings[b], rt.bindings[b], Blend(c.bindings[b], rt.from[b], rt.to[b], w));
}

// --- events -----------------------------------------------------------------------------------

// Fires the events of `p`'s clip that lie in (firedUpTo, time] (from 0 inclusive for a fresh
// state), each loop's once. Returns false when the animator stopped running meanwhile (an
// event deactivated it or changed its state).
bool FireEvents(Animator& self, AnimatorRuntime& rt, StatePlay& p) {
    const AnimState* s = StateOf(rt, p);
    // The lower end is open and shifted by the same epsilon as the upper one, so windows of
    // successive steps meet without overlap. Steps ending at 0.5 and 0.6 give (0.50001, 0.60001],
    // and an event at 0.5 is not sent twice. A fresh state has no lower end.
    const double t0 = p.fresh ? -std::numeric_limits<double>::infinity() : p.firedUpTo + kTimeEpsilon;
    const double t1 = p.time + kTimeEpsilon;
    // Both marks are updated before a message goes out. A receiver may call Play, which overwrites
    // the state `p` refers to; writing them afterwards would spoil the new state's marks and lose
    // its events at 0.
    p.fresh = false;
    p.firedUpTo = p.time;
    if (!s || !s->clip || s->clip->events.empty()) return true;
    const AnimClip& clip = *s->clip;
    // Enter bumps rt.serial, so a different number after a message means a receiver changed the
    // state, even if it re-entered the same one. The remaining events of the old play are then
    // dropped.
    const std::uint32_t serial = rt.serial;
    const auto fire = [&](const AnimEvent& e) {
        self.gameObject()->SendMessage(e.op, e.arg, SendMessageOptions::DontRequireReceiver);
        return self.isActiveAndEnabled() && rt.serial == serial;
    };
    // Time runs on past the end of a clip that does not loop, so the window leaves its events
    // behind and they do not repeat.
    if (!clip.loop) {
        for (const AnimEvent& e : clip.events)
            if (e.time > t0 && e.time <= t1 && !fire(e)) return false;
        return true;
    }
    const double length = clip.length;
    // Loops are numbered from 0, and the maximum turns a fresh state's minus infinity into loop 0.
    // With a 2 s clip, an event at 0.5 and a window from 3.9 to 4.6, loops 1 and 2 are tried: 2.5
    // lies outside, 4.5 fires.
    const double firstLoop = std::max(0.0, std::floor(t0 / length));
    const double lastLoop = std::floor(t1 / length);
    // A frame never spans more than a few loops of a sane clip; the cap keeps a broken one from
    // stalling the frame.
    for (double k = firstLoop; k <= lastLoop && k < firstLoop + 64; ++k)
        for (const AnimEvent& e : clip.events) {
            const double at = k * length + e.time;
            if (at > t0 && at <= t1 && !fire(e)) return false;
        }
    return true;
}

// --- the step ---------------------------------------------------------------------------------

void Enter(AnimatorRuntime& rt, int state) {
    rt.current = {};
    rt.current.state = state;
    rt.current.serial = ++rt.serial;
    rt.started = true;
}

// Greater and Less are strict, so a value of 3 against 3 meets neither. Equals and NotEqual
// compare whole numbers and cut the threshold's fraction: 2.7 is taken as 2. If reads the same
// flag for a bool and a trigger.
bool ConditionHolds(const AnimatorRuntime& rt, const AnimCondition& c) {
    const AnimParam& p = rt.params[static_cast<std::size_t>(c.param)];
    const float value = p.type == AnimParamType::Int ? static_cast<float>(p.i) : p.f;
    switch (c.mode) {
        case AnimConditionMode::If:
            return p.b;
        case AnimConditionMode::IfNot:
            return !p.b;
        case AnimConditionMode::Greater:
            return value > c.threshold;
        case AnimConditionMode::Less:
            return value < c.threshold;
        case AnimConditionMode::Equals:
            return p.i == static_cast<int>(c.threshold);
        case AnimConditionMode::NotEqual:
            return p.i != static_cast<int>(c.threshold);
    }
    return false;
}

bool Eligible(const AnimatorRuntime& rt, const AnimTransition& t) {
    // A negative `from` marks an any-state transition. Without this test, one whose condition
    // stays true would restart its destination on step after step.
    if (t.from < 0 && t.to == rt.current.state && !t.toSelf) return false;
    // Normalized time is not wrapped, so an exit time of 0.9 on a 2 s clip opens at 1.8 s and
    // stays open in later loops.
    if (t.hasExitTime && NormalizedTime(rt, rt.current) + kTimeEpsilon < t.exitTime) return false;
    for (const AnimCondition& c : t.conditions)
        if (!ConditionHolds(rt, c)) return false;
    return true;
}

// Shared by transitions and CrossFade. Zero seconds, or no state to leave, makes a cut. Bindings
// must be up to date before a real blend, since the live values are read through them.
void StartBlend(AnimatorRuntime& rt, int state, double seconds) {
    if (seconds <= 0 || rt.current.state < 0) {
        rt.blending = false;
        Enter(rt, state);
        return;
    }
    // Reads the objects as they stand now, before the new state writes anything. These values
    // serve the properties that the outgoing clip does not animate.
    for (std::size_t b = 0; b < rt.bindings.size(); ++b)
        rt.blendStart[b] = Read(rt.controller->bindings[b], rt.bindings[b]);
    // Must come before Enter, which resets `current`. The copy keeps its time and event marks, so
    // the outgoing state plays on and still fires events during the blend. If a blend was already
    // running, its older state is dropped here.
    rt.previous = rt.current;
    Enter(rt, state);
    rt.blending = true;
    rt.blendTime = 0;
    rt.blendDuration = seconds;
}

// Takes the first eligible transition (any-state ones first); consumes its triggers.
bool TakeTransition(AnimatorRuntime& rt) {
    // Needs a current state, because its index is used to reach the state's own transitions.
    // Within both groups the listed order is the priority.
    const AnimController& c = *rt.controller;
    const AnimTransition* chosen = nullptr;
    for (int i : c.anyStateTransitions)
        if (Eligible(rt, c.transitions[static_cast<std::size_t>(i)])) {
            chosen = &c.transitions[static_cast<std::size_t>(i)];
            break;
        }
    if (!chosen)
        for (int i : c.states[static_cast<std::size_t>(rt.current.state)].transitions)
            if (Eligible(rt, c.transitions[static_cast<std::size_t>(i)])) {
                chosen = &c.transitions[static_cast<std::size_t>(i)];
                break;
            }
    if (!chosen) return false;
    // Triggers are cleared after the choice, and for the chosen transition alone. One that is set
    // while no transition can use it stays set for a later step.
    for (const AnimCondition& cond : chosen->conditions) {
        AnimParam& p = rt.params[static_cast<std::size_t>(cond.param)];
        if (p.type == AnimParamType::Trigger) p.b = false;
    }
    StartBlend(rt, chosen->to, chosen->duration);
    return true;
}

void Advance(AnimatorRuntime& rt, StatePlay& p, double dt) {
    const AnimState* s = StateOf(rt, p);
    // Time is never wrapped here; ClipTime, NormalizedTime and FireEvents each derive what they
    // need from the running total.
    if (s) p.time += dt * s->speed;
}

}  // namespace

// Binding waits until the first step after a controller is resolved, unless CrossFade needed it
// sooner. The order below matters: events see the time just reached, transitions judge that same
// time, and the pose shows the state that results.
void AnimatorAccess::Step(Animator& self, float deltaTime) {
    AnimatorRuntime& rt = *self.rt_;
    if (!rt.controller) return;
    if (!rt.bound) Bind(self, rt);
    // A negative speed counts as 0. With dt at 0 the step still runs, so transitions are tested
    // and the pose is written while time stands still.
    const double dt = static_cast<double>(deltaTime) * std::max(self.speed, 0.0f);
    // Entered before time is added, so the first step covers 0 up to dt, including events at 0. A
    // state chosen earlier through Play has already set `started` and is kept.
    if (!rt.started) Enter(rt, rt.controller->defaultState);

    // 1. Time, and the events it passes.
    Advance(rt, rt.current, dt);
    if (rt.blending) {
        Advance(rt, rt.previous, dt);
        rt.blendTime += dt;
        // The outgoing state's events go first. If a receiver changes the state or disables the
        // animator, the rest of the step is skipped, since the times and blend it would use no
        // longer apply; a new state gets its first pose in the next step.
        if (!FireEvents(self, rt, rt.previous)) return;
    }
    if (!FireEvents(self, rt, rt.current)) return;
    // Checked before transitions, so the step that ends a blend can already take the next one.
    if (rt.blending && rt.blendTime + kTimeEpsilon >= rt.blendDuration) rt.blending = false;

    // 2. At most one transition; a blend runs to its end first.
    if (!rt.blending && TakeTransition(rt)) {
        // The new state stands at time 0, and its events there fire now, not a frame later.
        if (!FireEvents(self, rt, rt.current)) return;
    }

    // 3. The pose.
    WritePose(rt);
}

// --- the component ----------------------------------------------------------------------------

Animator::Animator() : rt_(std::make_unique<AnimatorRuntime>()) {}
Animator::~Animator() {
    // OnDisable clears `system`, so this acts when the animator is still joined and keeps a
    // dangling pointer out of the running list.
    if (rt_->system) rt_->system->Remove(*this);
}

// The arithmetic wraps at 32 bits and the result is reinterpreted as signed, so ids are often
// negative: "a" gives -468965076.
int Animator::StringToHash(std::string_view name) {
    std::uint32_t h = 2166136261u;  // FNV-1a: stable across runs and platforms
    for (const char c : name) {
        // Without the cast, bytes above 127 would be sign-extended where char is signed, and ids
        // of non-ASCII names would differ between platforms.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

namespace {

void Resolve(Animator& self, AnimatorRuntime& rt) {
    // Same name and already found: parameters and the current state survive. A failed lookup
    // leaves `controller` null, so the next Awake or OnEnable tries again. A new name assigned in
    // between takes effect at those calls too.
    if (rt.controller && rt.controllerName == self.controller) return;
    rt.controllerName = self.controller;
    rt.controller = nullptr;
    rt.params.clear();
    // Bindings, states and parameters are indexed by controller, so nothing of the old one may
    // carry over.
    rt.bound = false;
    rt.started = false;
    rt.blending = false;
    if (self.controller.empty()) return;
    World* w = World::Current();
    if (!w) return;
    rt.controller = w->System<AnimationSystem>().library().FindController(self.controller);
    if (!rt.controller) {
        Debug::LogError("Animator on '" + self.name() + "': no controller '" + self.controller + "' in anim/");
        return;
    }
    // A copy, so animators sharing a controller change their own values and start from its
    // defaults.
    rt.params = rt.controller->params;
}

// Returns null silently without a controller, and with a warning for an unknown id or another
// type. Setters then do nothing and getters return false or 0.
AnimParam* FindParam(const Animator& self, AnimatorRuntime& rt, int id, AnimParamType type, const char* what) {
    if (!rt.controller) return nullptr;
    for (AnimParam& p : rt.params)
        if (p.hash == id) {
            if (p.type == type) return &p;
            Debug::LogWarning("Animator on '" + self.name() + "': parameter '" + p.name + "' is not a " + what);
            return nullptr;
        }
    Debug::LogWarning("Animator on '" + self.name() + "': no parameter with id " + std::to_string(id));
    return nullptr;
}

}  // namespace

void Animator::SetBool(int id, bool value) {
    // Ints are tried first because FindParam would refuse them for the bool type. SetBool(id,
    // true) on an int stores 1, which an "equals 1" condition then accepts.
    for (AnimParam& p : rt_->params)
        if (p.hash == id && p.type == AnimParamType::Int) {
            p.i = value ? 1 : 0;  // an int that doubles as a flag (a pose number, 0 for none)
            return;
        }
    if (AnimParam* p = FindParam(*this, *rt_, id, AnimParamType::Bool, "bool")) p->b = value;
}
void Animator::SetInteger(int id, int value) {
    if (AnimParam* p = FindParam(*this, *rt_, id, AnimParamType::Int, "int")) p->i = value;
}
void Animator::SetFloat(int id, float value) {
    if (AnimParam* p = FindParam(*this, *rt_, id, AnimParamType::Float, "float")) p->f = value;
}
// Stays set until a transition that lists it is taken or ResetTrigger is called; setting it twice
// before that counts once.
void Animator::SetTrigger(int id) {
    if (AnimParam* p = FindParam(*this, *rt_, id, AnimParamType::Trigger, "trigger")) p->b = true;
}
void Animator::ResetTrigger(int id) {
    if (AnimParam* p = FindParam(*this, *rt_, id, AnimParamType::Trigger, "trigger")) p->b = false;
}
bool Animator::GetBool(int id) const {
    // A trigger reads as a bool too: whether it is still set.
    for (const AnimParam& p : rt_->params)
        if (p.hash == id && (p.type == AnimParamType::Bool || p.type == AnimParamType::Trigger)) return p.b;
    // Reached when nothing bool-like matched, so this call serves for its warning and the result
    // is false.
    const AnimParam* p = FindParam(*this, *rt_, id, AnimParamType::Bool, "bool");
    return p && p->b;
}
int Animator::GetInteger(int id) const {
    const AnimParam* p = FindParam(*this, *rt_, id, AnimParamType::Int, "int");
    return p ? p->i : 0;
}
float Animator::GetFloat(int id) const {
    const AnimParam* p = FindParam(*this, *rt_, id, AnimParamType::Float, "float");
    return p ? p->f : 0.0f;
}

namespace {
int StateByName(const Animator& self, const AnimatorRuntime& rt, std::string_view name) {
    if (!rt.controller) return -1;
    const int hash = Animator::StringToHash(name);
    // The hash rejects most names cheaply; the name itself settles two that share a hash.
    for (std::size_t i = 0; i < rt.controller->states.size(); ++i)
        if (rt.controller->states[i].hash == hash && rt.controller->states[i].name == name) return static_cast<int>(i);
    Debug::LogWarning("Animator on '" + self.name() + "': no state '" + std::string(name) + "'");
    return -1;
}
}  // namespace

// A cut that restarts the state even if it is already current. Objects are not written and events
// do not fire until the next step.
void Animator::Play(std::string_view stateName) {
    const int s = StateByName(*this, *rt_, stateName);
    if (s < 0) return;
    rt_->blending = false;
    Enter(*rt_, s);
}

void Animator::CrossFade(std::string_view stateName, float seconds) {
    const int s = StateByName(*this, *rt_, stateName);
    if (s < 0) return;
    // StartBlend reads the live values through the bindings, and the first step may not have made
    // them yet.
    if (!rt_->bound && rt_->controller) Bind(*this, *rt_);
    // Before a state has been entered there is no pose to blend from, so the time is dropped and
    // the state is entered as a cut.
    StartBlend(*rt_, s, rt_->started ? seconds : 0.0f);
}

std::string_view Animator::currentStateName() const {
    const AnimState* s = StateOf(*rt_, rt_->current);
    // Tests `started` because OnDisable leaves the old state in `current`. The view points into
    // the controller, which the library keeps for its lifetime.
    return s && rt_->started ? std::string_view(s->name) : std::string_view();
}

float Animator::normalizedTime() const {
    return rt_->started ? static_cast<float>(NormalizedTime(*rt_, rt_->current)) : 0.0f;
}

bool Animator::IsInTransition() const { return rt_->blending; }
bool Animator::hasController() const { return rt_->controller != nullptr; }
// Lets the next step look up paths and components again, for use after children were added,
// removed or renamed. The state and its time go on.
void Animator::Rebind() { rt_->bound = false; }

// Resolving this early makes the parameters available to setters before the animator is enabled.
void Animator::Awake() { Resolve(*this, *rt_); }

void Animator::OnEnable() {
    Resolve(*this, *rt_);
    if (World* w = World::Current()) {
        rt_->system = &w->System<AnimationSystem>();
        rt_->system->Add(*this);
    }
}

void Animator::OnDisable() {
    if (rt_->system) rt_->system->Remove(*this);
    rt_->system = nullptr;
    // The next step after re-enabling enters the default state again, while parameter values, set
    // triggers and bindings are kept.
    rt_->started = false;
    rt_->blending = false;
}

}  // namespace drelk

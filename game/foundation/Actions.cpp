/*
 * Runs timed changes of position, scale, rotation and colour as coroutines that write one step per
 * frame. The public functions are thin: they turn raw pointers into weak Refs and hand them to a
 * sequence in the unnamed namespace, which looks its target up again after each wait. Some
 * sequences capture the start value and move evenly to the end; others step from the current
 * value, which eases out. ColorTarget hides whether a colour is a described field or a pair of
 * callbacks, while SpriteColor finds the sprite renderer by type name.
 */
#include "game/foundation/Actions.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/foundation/Constants.h"
#include "game/foundation/Noise.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/time.h"

namespace drelk {

// --- ColorTarget ------------------------------------------------------------------------------

ColorTarget ColorTarget::Field(Component* component, std::string_view field) {
    // A default ColorTarget has usable_ false, so the early returns below hand back a target that
    // reads as gone.
    ColorTarget t;
    // A null component gives a gone target silently; only a wrong field name or kind is logged.
    if (!component) return t;
    const FieldInfo* f = component->Type().FindField(field);
    if (!f || f->kind != FieldKind::Color) {
        Debug::LogError("ColorTarget: " + component->Type().name + " on '" + component->name() +
                        "' has no colour field '" + std::string(field) + "'");
        return t;
    }
    t.owner_ = component->handle();
    t.hasOwner_ = true;
    t.usable_ = true;
    // Only the pointer is kept, so the field description must outlive the target.
    t.field_ = f;
    return t;
}

ColorTarget ColorTarget::Callbacks(const Object* owner, std::function<Color()> get, std::function<void(Color)> set) {
    ColorTarget t;
    // Get and Set call these without a test of their own, so a target lacking either one is made
    // unusable here.
    if (!get || !set) return t;
    t.owner_ = owner ? owner->handle() : RefBase{};
    t.hasOwner_ = owner != nullptr;
    t.usable_ = true;
    t.get_ = std::move(get);
    t.set_ = std::move(set);
    return t;
}

// hasOwner_ tells a target that never had an owner from one whose owner was destroyed. Both fail
// to resolve, but the first stays alive as long as it is usable.
bool ColorTarget::alive() const { return usable_ && (!hasOwner_ || owner_.Resolve()); }

Color ColorTarget::Get() const {
    if (!alive()) return Color::white();
    // The casts rely on Field(), which sets field_ only together with a Component owner and only
    // for a field of kind Color. The alive() test above ensures that the owner resolves.
    if (field_) return *static_cast<const Color*>(field_->address(*static_cast<Component*>(owner_.Resolve())));
    return get_();
}

void ColorTarget::Set(Color c) const {
    if (!alive()) return;
    if (field_)
        *static_cast<Color*>(field_->address(*static_cast<Component*>(owner_.Resolve()))) = c;
    else
        set_(c);
}

namespace {

// --- interpolation ----------------------------------------------------------------------------

// Clamped interpolations whose factor 1 gives exactly the end value (a + (b - a) need not).
Vector3 LerpTo(Vector3 a, Vector3 b, float t) { return t >= 1.0f ? b : Vector3::Lerp(a, b, t); }
Color LerpTo(Color a, Color b, float t) { return t >= 1.0f ? b : Color::Lerp(a, b, t); }
// An example of the rounding: in float, a = 100000000 and b = 1 give b - a = -100000000, so a + (b
// - a) comes to 0 and not 1.
float LerpTo(float a, float b, float t) { return t >= 1.0f ? b : Mathf::Lerp(a, b, t); }
Quaternion SlerpTo(const Quaternion& a, const Quaternion& b, float t) {
    return t >= 1.0f ? b : Quaternion::Slerp(a, b, t);
}

// --- the sprite renderer on a scene object ------------------------------------------------------

// The sprite renderer's colour, found through the registry by the type's name so this library
// does not depend on the renderer: the type and field are resolved once per sequence, the
// component on the object at every step.
struct SpriteColor {
    const TypeInfo* type = nullptr;
    const FieldInfo* field = nullptr;

    static SpriteColor Find() {
        SpriteColor s;
        s.type = Registry::Global().Find("SpriteRenderer");
        s.field = s.type ? s.type->FindField("color") : nullptr;
        // Clears type as well as field, so a set type implies a usable colour field; On tests only
        // type before it uses field.
        if (!s.field || s.field->kind != FieldKind::Color) s = {};
        return s;
    }
    /// The colour of the sprite renderer on `g` now, or nullptr.
    Color* On(GameObject* g) const {
        if (!g || !type) return nullptr;
        // The returned pointer leads into the component, so it must not be kept across a wait;
        // callers ask again after each one.
        Component* c = g->GetComponent(*type);
        return c ? static_cast<Color*>(field->address(*c)) : nullptr;
    }
};

// --- sequences --------------------------------------------------------------------------------

enum class Clock { Frame, FixedStep };

float StepTime(Clock clock) { return clock == Clock::FixedStep ? Time::fixedDeltaTime() : Time::deltaTime(); }

enum class Property { Position, Scale };

Sequence TweenVector(Ref<Transform> trans, Property property, Vector3 end, float duration, Clock clock) {
    Transform* t = trans.get();
    if (!t) co_return;
    // Captured once, so the motion is even, and anything else that writes this property meanwhile
    // is overwritten at the next step.
    const Vector3 start = property == Property::Position ? t->localPosition() : t->localScale();
    float progress = 0;
    for (;;) {
        // With a duration of 0.5 s and frames of 0.2 s, progress goes 0.4, 0.8, 1.2; the third
        // step writes the end value, and the sequence returns when it next resumes.
        progress += StepTime(clock) / duration;
        const Vector3 v = LerpTo(start, end, progress);
        if (property == Property::Position)
            t->SetLocalPosition(v);
        else
            t->SetLocalScale(v);
        co_await NextFrame{};
        if (progress >= 1) co_return;
        // The raw pointer is good only until the wait, as the object can be destroyed in between.
        if (!(t = trans.get())) co_return;
    }
}

Sequence FadeSprite(Ref<GameObject> obj, float aValue, float aTime) {
    const SpriteColor sprite = SpriteColor::Find();
    Color* c = sprite.On(obj.get());
    if (!c) co_return;
    // All four channels are rewritten from this copy at every step, so a change of r, g or b made
    // elsewhere during the fade is lost.
    const Color startColor = *c;
    const float startAlpha = startColor.a;
    float progress = 0;
    for (;;) {
        progress += Time::deltaTime() / aTime;
        *c = {startColor.r, startColor.g, startColor.b, LerpTo(startAlpha, aValue, progress)};
        co_await NextFrame{};
        if (progress >= 1) co_return;
        if (!(c = sprite.On(obj.get()))) co_return;
    }
}

Sequence FadeColor(ColorTarget target, float aValue, float aTime) {
    if (!target.alive()) co_return;
    const Color startColor = target.Get();
    // Shares r, g and b with the start colour, so interpolating the whole colour changes only the
    // alpha.
    const Color targetColor{startColor.r, startColor.g, startColor.b, aValue};
    float progress = 0;
    for (;;) {
        progress += Time::deltaTime() / aTime;
        target.Set(LerpTo(startColor, targetColor, progress));
        co_await NextFrame{};
        if (progress >= 1 || !target.alive()) co_return;
    }
}

Sequence ChangeTargetColor(ColorTarget target, Color targetColor, float duration) {
    float progress = 0;
    for (;;) {
        if (!target.alive()) co_return;
        progress += Time::deltaTime() / duration;
        // Starts from the current colour, so the steps compound. With progress 0.25, 0.5, 0.75, 1
        // the remaining distance is 0.75, 0.375, about 0.09 and then 0. The curve therefore
        // depends on the frame rate, while the end colour does not.
        target.Set(LerpTo(target.Get(), targetColor, progress));
        co_await NextFrame{};
        if (progress >= 1) co_return;
    }
}

Sequence ChangeSpriteColor(Ref<GameObject> obj, Color targetColor, float aTime) {
    const SpriteColor sprite = SpriteColor::Find();
    float progress = 0;
    for (;;) {
        Color* c = sprite.On(obj.get());
        if (!c) co_return;
        *c = LerpTo(*c, targetColor, progress);
        co_await NextFrame{};
        // Grows after the write, unlike in ChangeTargetColor. In quarter steps the factors used
        // are 0, 0.25, 0.5 and 0.75, and the sequence ends with about 9% of the distance left.
        progress += Time::deltaTime() / aTime;
        if (progress >= 1) co_return;
    }
}

Sequence RotateLocalToward(Ref<Transform> trans, Vector3 target, float duration) {
    const Quaternion targetRotation = Quaternion::Euler(target);
    float progress = 0;
    for (;;) {
        Transform* t = trans.get();
        if (!t) co_return;
        progress += Time::deltaTime() / duration;
        // Compounds in the same way as ChangeTargetColor, from the rotation the object has now, so
        // a turn made by other code meanwhile is blended in and not overwritten outright.
        t->SetLocalRotation(SlerpTo(t->localRotation(), targetRotation, progress));
        co_await NextFrame{};
        if (progress >= 1) co_return;
    }
}

enum class Turn { To, By };

Sequence RotateWorld(Ref<Transform> trans, Turn turn, Quaternion to, Vector3 by, float duration) {
    Transform* t = trans.get();
    if (!t) co_return;
    const Quaternion startRotation = t->rotation();
    // Worked out once before the loop, so a By turn is applied once in total and not again at each
    // step. Multiplying on the right turns about the object's own axes; on the left it would use
    // the world's. To ignores `by`, and By ignores `to`.
    const Quaternion targetRotation = turn == Turn::To ? to : startRotation * Quaternion::Euler(by);
    float progress = 0;
    for (;;) {
        progress += Time::deltaTime() / duration;
        t->SetRotation(SlerpTo(startRotation, targetRotation, progress));
        co_await NextFrame{};
        if (progress >= 1) co_return;
        if (!(t = trans.get())) co_return;
    }
}

Sequence Spin(Ref<Transform> trans, Vector3 axis, float speed) {
    // Has no end of its own, so a sequence that awaits it does not go on while the target lives.
    // At speed 90 a frame of 0.02 s turns the object by 1.8 degrees.
    for (;;) {
        Transform* t = trans.get();
        if (!t) co_return;
        // A zero axis names no turn (AngleAxis would not give a unit quaternion).
        if (axis.sqrMagnitude() > 0)
            t->SetLocalRotation(t->localRotation() * Quaternion::AngleAxis(speed * Time::deltaTime(), axis));
        co_await NextFrame{};
    }
}

Sequence Shake(Ref<Transform> trans, float duration, float magnitude, float shakingSpeed) {
    Transform* t = trans.get();
    if (!t) co_return;
    float elapsed = 0;
    const Vector3 originalCamPos = t->localPosition();
    // Starts each shake at a random place in the noise, so repeated shakes do not follow the same
    // path.
    const float randomStart = Random::Range(-1000.0f, 1000.0f);
    // A duration of 0 or less skips the loop, so the division by it below is not reached.
    while (elapsed < duration) {
        elapsed += Time::deltaTime();
        const float p = elapsed / duration;
        // Stays at 1 up to p = 0.5, is 0.5 at p = 0.75 and 0 at p = 1. The clamp keeps it at 0
        // when the last frame overshoots.
        const float damper = 1.0f - Mathf::Clamp01(2.0f * p - 1.0f);
        const float a = randomStart + p * shakingSpeed;
        // 2n - 1 maps noise of 0..1 onto -1..1. x walks along the first noise axis and y along the
        // second, so the two do not move in step.
        const float x = (2.0f * Util::Noise::GetNoise(a, 0, 0) - 1.0f) * magnitude * damper;
        const float y = (2.0f * Util::Noise::GetNoise(0, a, 0) - 1.0f) * magnitude * damper;
        t->SetLocalPosition({x, y, originalCamPos.z});
        co_await NextFrame{};
        if (!(t = trans.get())) co_return;
    }
    t->SetLocalPosition(LerpTo(t->localPosition(), originalCamPos, duration));
    co_await NextFrame{};
}

Sequence JumpArc(Ref<Transform> trans, Vector3 startPosition, Vector3 endPosition, float jumpDuration,
                 float jumpHeight) {
    constexpr float kPi = 3.1415927f;  // a hair above π, so sin(kPi × 1) < 0 and the landing is exact
    float dt = 0;
    for (;;) {
        // Looked up at the top of the loop, which covers both a null target at the start and one
        // destroyed during a wait.
        Transform* t = trans.get();
        if (!t) co_return;
        dt += Time::deltaTime() / jumpDuration;
        // With jumpHeight 2 the lift is about 1.41 at dt 0.25 and 2 at dt 0.5. At dt 1.1 the sine
        // is negative and max turns it into 0, so the object does not dip below the end point.
        const float lift = jumpHeight * std::max(0.0f, std::sin(kPi * dt));
        t->SetLocalPosition(LerpTo(startPosition, endPosition, dt) + Vect::up * lift);
        co_await NextFrame{};
        if (dt >= 1) co_return;
    }
}

// A null object becomes an empty Ref, which the sequences above meet at their first lookup and end
// without a change.
Ref<Transform> TransformOf(GameObject* g) { return g ? g->transform() : nullptr; }

}  // namespace

// --- Actions ----------------------------------------------------------------------------------

Sequence Actions::MoveWithFixedTime(GameObject* obj, Vector3 position, float duration) {
    return TweenVector(TransformOf(obj), Property::Position, position, duration, Clock::FixedStep);
}

Sequence Actions::Move(GameObject* obj, Vector3 position, float duration) {
    return TweenVector(TransformOf(obj), Property::Position, position, duration, Clock::Frame);
}

Sequence Actions::Move(Transform* trans, Vector3 position, float duration) {
    return TweenVector(trans, Property::Position, position, duration, Clock::Frame);
}

Sequence Actions::FadeTo(GameObject* obj, float aValue, float aTime) { return FadeSprite(obj, aValue, aTime); }

Sequence Actions::FadeTo(const ColorTarget& target, float aValue, float aTime) {
    // FadeColor takes the target by value, so the coroutine keeps its own copy; a reference could
    // dangle after the first wait if the caller passed a temporary.
    return FadeColor(target, aValue, aTime);
}

Sequence Actions::ZoomTo(GameObject* obj, Vector3 scale, float duration) {
    return TweenVector(TransformOf(obj), Property::Scale, scale, duration, Clock::Frame);
}

Sequence Actions::ChangeColor(const ColorTarget& g, Color targetColor, float duration) {
    return ChangeTargetColor(g, targetColor, duration);
}

Sequence Actions::ChangeColor(GameObject* obj, Color targetColor, float aTime) {
    return ChangeSpriteColor(obj, targetColor, aTime);
}

void Actions::RotateAgainstTarget(GameObject* obj, GameObject* target) {
    if (!obj || !target) return;
    Transform* t = obj->transform();
    // Toward the target, with the world forward axis as up; only the turn about z is kept.
    const Vector3 direction = target->transform()->position() - t->position();
    // Passing the forward axis as up ties the result to the xy plane, where the turn about z is
    // the part of interest.
    Quaternion look = Quaternion::LookRotation(direction, Vect::forward);
    look.x = 0;
    look.y = 0;
    // Without x and y the quaternion is shorter than 1, so it is normalized before use. A frame of
    // 0.02 s goes 0.16 of the remaining way, so the turn slows as it nears the target.
    t->SetRotation(Quaternion::Slerp(t->rotation(), look.normalized(), 8.0f * Time::deltaTime()));
}

Sequence Actions::RotateTo(GameObject* obj, Vector3 target, float duration) {
    return RotateLocalToward(TransformOf(obj), target, duration);
}

Sequence Actions::RotateTo(GameObject* obj, Quaternion target, float duration) {
    return RotateWorld(TransformOf(obj), Turn::To, target, Vect::zero, duration);
}

Sequence Actions::RotateBy(GameObject* obj, Vector3 target, float duration) {
    return RotateWorld(TransformOf(obj), Turn::By, Quaternion::identity(), target, duration);
}

Sequence Actions::RotateAlways(GameObject* g, Vector3 rotateDirection, float speed) {
    return Spin(TransformOf(g), rotateDirection, speed);
}

Sequence Actions::DoShake(GameObject* g, float duration, float magnitude, float shakingSpeed) {
    return Shake(TransformOf(g), duration, magnitude, shakingSpeed);
}

Sequence Actions::Jump(Transform* t, Vector3 startPosition, Vector3 endPosition, float jumpDuration, float jumpHeight) {
    return JumpArc(t, startPosition, endPosition, jumpDuration, jumpHeight);
}

Sequence Actions::JumpTo(Transform* t, Vector3 startPosition, Vector3 endPosition, float jumpDuration,
                         float jumpHeight) {
    // Shares JumpArc with Jump and behaves the same, so a change to the arc alters both.
    return JumpArc(t, startPosition, endPosition, jumpDuration, jumpHeight);
}

}  // namespace drelk

// The Tween functions and handle calls (platform/tween.h) over the current world's TweenSystem.
#include "platform/tween.h"

#include <string>

#include "engine/tween/tween_system.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"

namespace drelk {

namespace {

// The system, made on first use: only making a tween needs it.
TweenSystem* Tweens() {
    World* w = World::Current();
    return w ? &w->System<TweenSystem>() : nullptr;
}
// The system if it exists: handle calls on a world without tweens do nothing.
TweenSystem* ExistingTweens() {
    const World* w = World::Current();
    return w ? w->FindSystem<TweenSystem>() : nullptr;
}
// Null covers three cases alike: no current world, a world with no tween system yet, and an id
// whose tween has ended. The setters below thus need a single test and do nothing in each.
TweenRecord* Find(TweenId id) {
    TweenSystem* s = ExistingTweens();
    return s ? s->Get(id) : nullptr;
}

// Shared start of the transform tweens. The new record comes back through r so the caller can add
// its end value; r is null whenever the returned handle is empty, and callers test r before
// writing to it.
TweenHandle TransformTween(Transform* t, TweenRecord::Kind kind, float duration, TweenRecord*& r) {
    r = nullptr;
    // A null transform is turned away before Tweens() runs, so it does not bring the system into
    // being.
    TweenSystem* s = t ? Tweens() : nullptr;
    if (!s) return {};
    const TweenId id = s->Create(kind, r);
    // Kept as a handle rather than a pointer: the system resolves it again on its steps and drops
    // the tween once the transform is gone.
    r->target = t->handle();
    r->duration = duration;
    return TweenHandle(id);
}

// Each step rewrites one component and reads the other two back from the transform, so an X and a
// Y tween can run on the same transform together.
TweenHandle Axis(Transform* t, int axis, float to, float duration) {
    TweenRecord* r;
    TweenHandle h = TransformTween(t, TweenRecord::Kind::PositionAxis, duration, r);
    if (r) {
        r->axis = axis;
        r->toF = to;
    }
    return h;
}

// The counterpart of TransformTween for a colour field found by name. A null component returns
// quietly, while a missing field or one of another kind is logged, with `what` naming the calling
// function.
TweenHandle FieldTween(Component* c, TweenRecord::Kind kind, float duration, std::string_view field, const char* what,
                       TweenRecord*& r) {
    r = nullptr;
    if (!c) return {};
    const FieldInfo* f = c->Type().FindField(field);
    // The system later writes through the field's address as a Color, and this kind check is what
    // makes that cast valid.
    if (!f || f->kind != FieldKind::Color) {
        Debug::LogError(std::string("Tween.") + what + ": " + c->Type().name + " on '" + c->name() +
                        "' has no colour field '" + std::string(field) + "'");
        return {};
    }
    TweenSystem* s = Tweens();
    if (!s) return {};
    const TweenId id = s->Create(kind, r);
    r->target = c->handle();
    r->field = f;
    r->duration = duration;
    return TweenHandle(id);
}

}  // namespace

// Only the end value is stored here. The start is read on the first step past the delay, so a move
// placed after another in a sequence begins where the first one left the transform.
TweenHandle Tween::LocalMove(Transform* transform, Vector3 to, float duration) {
    TweenRecord* r;
    TweenHandle h = TransformTween(transform, TweenRecord::Kind::Position, duration, r);
    if (r) r->toV = to;
    return h;
}

TweenHandle Tween::LocalMoveX(Transform* transform, float to, float duration) {
    return Axis(transform, 0, to, duration);
}
TweenHandle Tween::LocalMoveY(Transform* transform, float to, float duration) {
    return Axis(transform, 1, to, duration);
}
TweenHandle Tween::LocalMoveZ(Transform* transform, float to, float duration) {
    return Axis(transform, 2, to, duration);
}

TweenHandle Tween::LocalScale(Transform* transform, Vector3 to, float duration) {
    TweenRecord* r;
    TweenHandle h = TransformTween(transform, TweenRecord::Kind::Scale, duration, r);
    if (r) r->toV = to;
    return h;
}

TweenHandle Tween::LocalRotate(Transform* transform, Quaternion to, float duration) {
    TweenRecord* r;
    TweenHandle h = TransformTween(transform, TweenRecord::Kind::Rotation, duration, r);
    if (r) r->toQ = to;
    return h;
}

TweenHandle Tween::Fade(Component* component, float toAlpha, float duration, std::string_view colorField) {
    TweenRecord* r;
    TweenHandle h = FieldTween(component, TweenRecord::Kind::FieldAlpha, duration, colorField, "Fade", r);
    if (r) r->toF = toAlpha;
    return h;
}

TweenHandle Tween::ColorTo(Component* component, Color to, float duration, std::string_view colorField) {
    TweenRecord* r;
    TweenHandle h = FieldTween(component, TweenRecord::Kind::FieldColor, duration, colorField, "ColorTo", r);
    if (r) r->toC = to;
    return h;
}

// There is no target to watch, so both functions must stay callable until the tween ends. Linking
// it to the object they use ends it along with that object.
TweenHandle Tween::Float(std::function<float()> getter, std::function<void(float)> setter, float to, float duration) {
    TweenSystem* s = Tweens();
    if (!s) return {};
    TweenRecord* r;
    const TweenId id = s->Create(TweenRecord::Kind::Float, r);
    r->getter = std::move(getter);
    r->setter = std::move(setter);
    r->toF = to;
    r->duration = duration;
    return TweenHandle(id);
}

// The record needs no further values: a sequence takes its length from the steps appended to it.
TweenSequence Tween::Sequence() {
    TweenSystem* s = Tweens();
    if (!s) return {};
    TweenRecord* r;
    return TweenSequence(s->Create(TweenRecord::Kind::Sequence, r));
}

// A sequence counts as one, whatever it holds, because nested tweens are skipped.
int Tween::PlayingCount() {
    const TweenSystem* s = ExistingTweens();
    return s ? s->playingCount() : 0;
}

namespace detail {

void TweenOnComplete(TweenId id, std::function<void()> fn) {
    if (TweenRecord* r = Find(id)) r->onComplete = std::move(fn);
}
void TweenSetDelay(TweenId id, float seconds) {
    if (TweenRecord* r = Find(id)) r->delay = std::max(seconds, 0.0f);
}
void TweenSetUnscaled(TweenId id, bool unscaled) {
    if (TweenRecord* r = Find(id)) r->unscaled = unscaled;
}
void TweenSetLink(TweenId id, const Object* object) {
    if (TweenRecord* r = Find(id)) {
        // The flag is kept apart from the reference so that a tween with no link can be told from
        // one whose linked object has gone. Passing null removes the link.
        r->linked = object != nullptr;
        r->link = object ? object->handle() : RefBase{};
    }
}
void TweenSetEase(TweenId id, Ease ease) {
    if (TweenRecord* r = Find(id)) r->ease = ease;
}
void TweenKill(TweenId id) {
    if (TweenSystem* s = ExistingTweens()) s->Kill(id);
}
// Ending a tween moves its slot's generation on, so an old id reads as inactive even after the
// slot is reused.
bool TweenIsActive(TweenId id) { return Find(id) != nullptr; }
void SequenceAppend(TweenId sequence, TweenId step) {
    if (TweenSystem* s = ExistingTweens()) s->Append(sequence, step);
}
void SequenceAppendInterval(TweenId sequence, float seconds) {
    if (TweenSystem* s = ExistingTweens()) s->AppendInterval(sequence, seconds);
}
void SequenceAppendCallback(TweenId sequence, std::function<void()> fn) {
    if (TweenSystem* s = ExistingTweens()) s->AppendCallback(sequence, std::move(fn));
}

}  // namespace detail

}  // namespace drelk

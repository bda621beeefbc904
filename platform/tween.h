#pragma once
/// Tweens: a value carried from where it is to a target over a duration, on an ease curve.
///
///   Tween::LocalMove(panel->transform(), {0, 2, 0}, 0.3f).SetEase(Ease::Linear).OnComplete([] { ... });
///   Tween::Sequence().Append(Tween::LocalMoveY(t, 1, 0.2f)).AppendInterval(0.5f).Append(...);
///
/// Timing. Tweens advance in frame step 7, before the animators, by the scaled frame time (or the
/// unscaled one after `SetUnscaledTime()`). A tween made during a frame first advances in that
/// frame's tween step, by that whole frame's time (one made by a tween's callback, in the next
/// frame's). After its delay it takes its start value from
/// what it animates (so a later step of a sequence starts where the earlier ones left it), then
/// writes start + (end - start) × ease(elapsed / duration) every frame; once the elapsed time
/// reaches the duration it writes the end value exactly, runs its completion callback once and
/// ends. Time past the end of a sequence step carries into the next step.
///
/// Ending early. `Kill()` stops a tween where it is: nothing more is written, no completion
/// callback runs. A tween whose target (the transform, the component, or the object given to
/// `SetLink`) is destroyed stops the same way, silently. Killing a sequence kills its steps;
/// a step that is killed or loses its target ends, and the sequence goes on with the next step.
///
/// Handles are weak: once a tween has ended, its handle reads as not active and ignores calls.
/// Every call acts on the tweens of the current world, on the main thread.
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/engine/handle.h"
#include "platform/math.h"

namespace drelk {

class Component;
class Transform;

/// Ease curves: the fraction of the way covered at a fraction of the time. Every curve maps 0 to
/// 0 and 1 to 1; OutBack overshoots on the way.
enum class Ease : std::uint8_t { Linear, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic, OutBack };
/// The tweens' default curve.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
/// The eased fraction at `t` (clamped to 0..1).
float EaseValue(Ease ease, float t);

/// Names one tween or sequence: a slot and the generation it saw.
struct TweenId {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
};

namespace detail {
// Engine side: act on the tween `id` if it still runs (else do nothing).
void TweenOnComplete(TweenId id, std::function<void()> fn);
void TweenSetDelay(TweenId id, float seconds);
void TweenSetUnscaled(TweenId id, bool unscaled);
void TweenSetLink(TweenId id, const Object* object);
void TweenSetEase(TweenId id, Ease ease);
void TweenKill(TweenId id);
bool TweenIsActive(TweenId id);
void SequenceAppend(TweenId sequence, TweenId step);
void SequenceAppendInterval(TweenId sequence, float seconds);
void SequenceAppendCallback(TweenId sequence, std::function<void()> fn);
}  // namespace detail

/// Controls shared by tweens and sequences; chained calls keep the handle's own type.
template <class Self>
class TweenControls {
public:
    /// Runs once, when the tween reaches its end (never after Kill or a lost target). Replaces
    /// an earlier callback.
    Self& OnComplete(std::function<void()> fn) {
        detail::TweenOnComplete(id_, std::move(fn));
        return self();
    }
    /// Seconds to wait before starting (and before taking the start value). Negative counts as 0.
    Self& SetDelay(float seconds) {
        detail::TweenSetDelay(id_, seconds);
        return self();
    }
    /// Advance by the unscaled frame time (runs while the game is paused at time scale 0). A
    /// step of a sequence follows its sequence's clock instead.
    Self& SetUnscaledTime(bool unscaled = true) {
        detail::TweenSetUnscaled(id_, unscaled);
        return self();
    }
    /// Stop silently once `object` is destroyed (for tweens whose setter writes into it).
    Self& SetLink(const Object* object) {
        detail::TweenSetLink(id_, object);
        return self();
    }
    /// Stops where it is: no further writes, no completion callback.
    void Kill() { detail::TweenKill(id_); }
    /// True until it ends (completed, killed or its target lost).
    bool IsActive() const { return detail::TweenIsActive(id_); }
    TweenId id() const { return id_; }

protected:
    TweenControls() = default;
    explicit TweenControls(TweenId id) : id_(id) {}
    TweenId id_;

private:
    Self& self() { return static_cast<Self&>(*this); }
};

/// One tween of a value.
class TweenHandle : public TweenControls<TweenHandle> {
public:
    TweenHandle() = default;
    explicit TweenHandle(TweenId id) : TweenControls(id) {}
    /// The curve (default: kDefaultEase).
    TweenHandle& SetEase(Ease ease) {
        detail::TweenSetEase(id_, ease);
        return *this;
    }
};

/// Steps played one after another. A sequence begins at once, like a tween; steps appended
/// later play after the ones it has. One that advances with no step left completes (append its
/// steps in the call that makes it). Its completion callback runs after the last step's.
class TweenSequence : public TweenControls<TweenSequence> {
public:
    TweenSequence() = default;
    explicit TweenSequence(TweenId id) : TweenControls(id) {}
    /// Takes `step` over: it no longer plays on its own but as the next step here (its delay
    /// becomes a wait before it). A step already in a sequence, or ended, is refused (logged).
    TweenSequence& Append(TweenHandle step) {
        detail::SequenceAppend(id_, step.id());
        return *this;
    }
    TweenSequence& Append(TweenSequence step) {
        detail::SequenceAppend(id_, step.id());
        return *this;
    }
    /// A step that waits `seconds`.
    TweenSequence& AppendInterval(float seconds) {
        detail::SequenceAppendInterval(id_, seconds);
        return *this;
    }
    /// A step that calls `fn` once and moves on at once.
    TweenSequence& AppendCallback(std::function<void()> fn) {
        detail::SequenceAppendCallback(id_, std::move(fn));
        return *this;
    }
};

/// Makes tweens. Durations are seconds; a duration of 0 or less jumps to the end at the first
/// step. A none target makes a tween that ends at once, silently.
class Tween {
public:
    Tween() = delete;

    /// The transform's local position to `to`.
    static TweenHandle LocalMove(Transform* transform, Vector3 to, float duration);
    /// One axis of the local position (the other two are left alone, so other tweens may move them).
    static TweenHandle LocalMoveX(Transform* transform, float to, float duration);
    static TweenHandle LocalMoveY(Transform* transform, float to, float duration);
    static TweenHandle LocalMoveZ(Transform* transform, float to, float duration);
    /// The local scale to `to`.
    static TweenHandle LocalScale(Transform* transform, Vector3 to, float duration);
    /// The local rotation to `to`, the shorter way round.
    static TweenHandle LocalRotate(Transform* transform, Quaternion to, float duration);
    /// The alpha of a described Color field of `component` (an image's "color") to `toAlpha`;
    /// r, g and b are left alone. A missing or non-colour field logs an error and makes an
    /// ended tween.
    static TweenHandle Fade(Component* component, float toAlpha, float duration, std::string_view colorField = "color");
    /// A described Color field of `component` to `to` (all four components).
    static TweenHandle ColorTo(Component* component, Color to, float duration, std::string_view colorField = "color");
    /// A float through a getter and a setter (an audio pitch, a material value): the getter is
    /// read once, when the tween starts. Use SetLink to tie it to the object the setter writes.
    static TweenHandle Float(std::function<float()> getter, std::function<void(float)> setter, float to,
                             float duration);
    /// An empty sequence, playing.
    static TweenSequence Sequence();
    /// Tweens and sequences running in the current world (steps inside sequences not counted).
    static int PlayingCount();
};

}  // namespace drelk

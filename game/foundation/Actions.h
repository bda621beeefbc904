#pragma once
// The game's own small library of timed sequences that change one property of a scene object
// over time: local position, local scale, rotation, or the colour or opacity of what it draws.
// Popups zoom their window and fade their dimming panel with it, gift screens move and zoom
// their boxes, the scene loading fades its cover panel, thrown pickups fly to the player on a
// jump arc.
//
// Each operation builds a sequence and returns it; nothing runs until the caller starts it on
// one of its own components (`StartSequence(Actions::Move(...))`, or `co_await` it from a
// sequence). It lives on that component and stops early if that component stops running its
// sequences.
//
// The common step (told on `Move`): the first step runs at once, in the frame of the start: it
// takes the start value, adds frame time / duration to the progress t, writes the value at t
// (interpolation clamped to 0..1: a progress of 1 or more writes exactly the end value), then
// waits one frame; on resuming it finishes if t reached 1, else steps again. So the first change
// shows in the frame of the start, the last step writes exactly the end value, and the sequence
// finishes one frame after it. Frame time is scaled: at time scale 0 the sequences stall
// (all but MoveWithFixedTime, which adds the fixed step length every rendered frame).
//
// Targets are held weakly: a step that finds its target gone ends that sequence at once and
// changes nothing. Arguments are not checked (durations are positive constants or settings).
// Two sequences on the same property both write it every frame; the one that runs later wins.
#include <functional>
#include <string_view>

#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/engine/sequence.h"
#include "platform/math.h"

namespace drelk {

/// Where a colour lives that a fade or colour change writes: a described Color field of a
/// component (an image's or text's "color", an emitter's "startColor"), or a getter and setter
/// (a mesh renderer's own material colour). The component, or the setter's owner, is held
/// weakly: once it is destroyed the target reads as gone.
class ColorTarget {
public:
    ColorTarget() = default;
    /// The Color field `field` of `component` as its type describes it. A missing or non-colour
    /// field logs an error and gives a gone target.
    static ColorTarget Field(Component* component, std::string_view field = "color");
    /// Reads and writes through the callbacks, while `owner` lives (always, for nullptr).
    static ColorTarget Callbacks(const Object* owner, std::function<Color()> get, std::function<void(Color)> set);

    bool alive() const;
    /// The colour now (white when gone).
    Color Get() const;
    /// Does nothing when gone.
    void Set(Color c) const;

private:
    RefBase owner_;  // the component for a field; the callbacks' owner
    bool hasOwner_ = false;
    bool usable_ = false;
    const FieldInfo* field_ = nullptr;
    std::function<Color()> get_;
    std::function<void(Color)> set_;
};

class Actions {
public:
    Actions() = delete;

    /// Local position to `position`, adding the fixed step length / duration once per rendered
    /// frame (not per fixed step): it moves at time scale 0.
    static Sequence MoveWithFixedTime(GameObject* obj, Vector3 position, float duration);
    /// Local position to `position` (the common step).
    static Sequence Move(GameObject* obj, Vector3 position, float duration);
    static Sequence Move(Transform* trans, Vector3 position, float duration);

    /// The alpha of the sprite renderer on `obj` (looked up at every step) to `aValue`, from the
    /// captured colour (r, g, b kept).
    static Sequence FadeTo(GameObject* obj, float aValue, float aTime);
    /// A colour (a mesh renderer's material, a sprite, an emitter's start colour, a text, an
    /// image) from its captured value to the same r, g, b with alpha `aValue`.
    static Sequence FadeTo(const ColorTarget& target, float aValue, float aTime);

    /// Local scale to `scale`.
    static Sequence ZoomTo(GameObject* obj, Vector3 scale, float duration);

    /// A UI image's colour: each step goes from the current colour toward `targetColor` by the
    /// progress t (fast at first, slow later); the last step writes exactly `targetColor`.
    static Sequence ChangeColor(const ColorTarget& g, Color targetColor, float duration);
    /// The sprite renderer on `obj`: as above, but the first step uses t = 0 (no change), t
    /// grows after each wait and the sequence ends as soon as t reaches 1 without another step,
    /// so the colour stays near, never exactly at, `targetColor`.
    static Sequence ChangeColor(GameObject* obj, Color targetColor, float aTime);

    /// Turns `obj` once, a little (8 × frame time of the way), about the world z axis toward
    /// `target`; called every frame it turns smoothly in the plane.
    static void RotateAgainstTarget(GameObject* obj, GameObject* target);
    /// Local rotation toward the Euler angles `target` (degrees), from the current rotation at
    /// every step (fast at first, slow later), ending exactly there.
    static Sequence RotateTo(GameObject* obj, Vector3 target, float duration);
    /// World rotation from the captured one to `target`.
    static Sequence RotateTo(GameObject* obj, Quaternion target, float duration);
    /// World rotation from the captured one to that one turned by the Euler angles `target`
    /// (degrees) about the object's own axes.
    static Sequence RotateBy(GameObject* obj, Vector3 target, float duration);
    /// Turns `g` about `rotateDirection` (in its own space) at `speed` degrees per second, every
    /// frame, until its component stops it.
    static Sequence RotateAlways(GameObject* g, Vector3 rotateDirection, float speed);

    /// Shakes the local position in x and y around 0 (z kept) with smooth noise: full strength
    /// for the first half of `duration`, fading to none at the end; then moves back toward the
    /// start position by the factor `duration` (clamped to 0..1), so a shake shorter than 1 s
    /// returns only part of the way.
    static Sequence DoShake(GameObject* g, float duration, float magnitude, float shakingSpeed);

    /// Local position along the line from `startPosition` to `endPosition`, lifted by
    /// jumpHeight × max(0, sin(π × progress)): `jumpHeight` above the line at half time, exactly
    /// on `endPosition` at the end. `startPosition` is the caller's, not read from `t`.
    static Sequence Jump(Transform* t, Vector3 startPosition, Vector3 endPosition, float jumpDuration,
                         float jumpHeight);
    static Sequence JumpTo(Transform* t, Vector3 startPosition, Vector3 endPosition, float jumpDuration,
                           float jumpHeight);
};

}  // namespace drelk

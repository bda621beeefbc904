#pragma once
// The joystick's arithmetic, kept apart from the widget so steering can be reasoned about (and
// checked) without a canvas: how a finger's offset inside the joystick's base becomes a
// steering direction, where the knob sits for that direction, and how strong the push is.
//
// Units are the joystick canvas's UI units. The direction is a world direction on the ground
// plane: screen right is +x, screen up is +z, y is always 0.
#include "platform/math.h"

namespace drelk::InputDirection {

/// A push of this many UI units between the touch's first knob position and the knob's
/// current one counts as strength 1.
inline constexpr float kStrengthUnit = 33.0f;
/// The knob travels at most 1/kKnobTravelDivisor of the base's size from the centre.
inline constexpr float kKnobTravelDivisor = 3.0f;

/// The steering direction for a point in the base's own rectangle space (`local`, measured from
/// the base's pivot) on a base of `baseSize`: (2·x/width, 0, 2·y/height), shortened to length 1
/// when longer. A base of zero width or height gives zero.
Vector3 FromLocalPoint(Vector2 local, Vector2 baseSize);

/// The knob's anchored position for `direction` on a base of `baseSize`:
/// (direction.x · width / 3, direction.z · height / 3).
Vector2 KnobPosition(Vector3 direction, Vector2 baseSize);

/// Strength of a push: the distance between `startPosition` (the knob where the touch began)
/// and `knobPosition`, in units of kStrengthUnit.
float Strength(Vector2 startPosition, Vector2 knobPosition);

}  // namespace drelk::InputDirection

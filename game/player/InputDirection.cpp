/*
 * Converts touch offsets to steering and knob positions. On a 200 by 200 base, the point (50, 0)
 * gives direction (0.5, 0, 0), knob x 33.3 and, from a centred start, strength about 1.01.
 */
#include "game/player/InputDirection.h"

namespace drelk::InputDirection {

Vector3 FromLocalPoint(Vector2 local, Vector2 baseSize) {
    if (baseSize.x == 0 || baseSize.y == 0) return {};
    const Vector3 d{2 * (local.x / baseSize.x), 0, 2 * (local.y / baseSize.y)};
    return d.magnitude() > 1 ? d.normalized() : d;
}

Vector2 KnobPosition(Vector3 direction, Vector2 baseSize) {
    return {direction.x * baseSize.x / kKnobTravelDivisor, direction.z * baseSize.y / kKnobTravelDivisor};
}

float Strength(Vector2 startPosition, Vector2 knobPosition) {
    return Vector2::Distance(startPosition, knobPosition) / kStrengthUnit;
}

}  // namespace drelk::InputDirection

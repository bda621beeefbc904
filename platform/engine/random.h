#pragma once
/// One seedable random source for the whole game (same seed, same inputs: same run).
/// Range rules: an int range includes the lower and excludes the upper bound; a float range
/// includes both. The generator and its mapping are our own, identical on every platform.
#include <cstdint>

#include "platform/math.h"

namespace drelk::Random {

void InitState(std::uint64_t seed);
/// [minInclusive, maxExclusive); returns min when max <= min.
int Range(int minInclusive, int maxExclusive);
/// [min, max], both included.
float Range(float min, float max);
/// [0, 1], both included.
float value();
/// A point inside the unit sphere / on the unit circle and sphere.
Vector3 insideUnitSphere();
Vector2 insideUnitCircle();
Vector3 onUnitSphere();

}  // namespace drelk::Random

#pragma once
// Number helpers for the HUD and for steering: signed angles, percentages, counts shown with
// a "K" suffix and ordinal suffixes.
#include <string>

#include "platform/math.h"

namespace drelk::CMath {

/// Angle between two directions in degrees (0..180), negative when the turn from `angle1` to
/// `angle2` goes the other way round the up axis (the cross product points down).
float GetAngle(Vector3 angle1, Vector3 angle2);

/// 100 / number: how many percent one unit is. 0 gives +infinity.
float GetPercentage(float number);
/// `percentageValue` percent of `value`, truncated toward zero.
int GetPercentage(int value, int percentageValue);

/// A count as the HUD shows it: below 10,000 whole with ',' grouping (1,234); below 100,000 in
/// thousands with at most one decimal (12.3K); above that the same rule on the thousands
/// (250K, 1,235K). Always '.' and ',' whatever the device language, so every player sees the
/// same text.
std::string FormatNumberWithK(double num);

/// "1st", "2nd", "3rd"; every other number gets "th" (11th, 21th, 0th).
std::string GetIndexPostFix(int index);

}  // namespace drelk::CMath

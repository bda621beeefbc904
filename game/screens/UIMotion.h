#pragma once
// Moves for the gift screens' parts. A UI object is placed by its RectTransform (the toolkit
// ignores a UI object's local position), so "the local position" of a part on a panel is its
// anchored position; objects without a RectTransform move their local position as usual.
// Same step as Actions::Move: the first change shows in the frame of the start, the last step
// writes exactly the end value, the sequence ends one frame later; a part that is destroyed
// meanwhile ends it.
#include "platform/engine/object.h"
#include "platform/engine/sequence.h"
#include "platform/math.h"

namespace drelk::UiMotion {

/// Moves `obj` to `position` (x, y for a UI object) over `duration` seconds of game time.
Sequence Move(GameObject* obj, Vector3 position, float duration);
/// Puts `position` directly (a UI object's anchored position).
void Place(GameObject* obj, Vector3 position);
/// Re-parents `obj` under `parent` keeping its place and size on screen (a UI object becomes
/// centred on its anchors at the point it covered).
void ReparentKeepingPlace(GameObject* obj, Transform* parent);

}  // namespace drelk::UiMotion

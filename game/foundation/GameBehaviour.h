#pragma once
// Scene helpers shared by the controllers: turning toward a point on the ground plane, finding
// tagged or named children, and drawing random numbers without repeats.
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/math.h"

namespace drelk::GameBehaviour {

/// A turn about the world up axis only, so that forward points from `current` toward `target`
/// seen from above; the height difference is ignored.
Quaternion LookAt(Vector3 current, Vector3 target);

/// The direct children (not deeper descendants) of `parentGameObject` with `tag`, in child order.
std::vector<GameObject*> FindGameObjectsWithTagInChild(const GameObject* parentGameObject, std::string_view tag);

/// A uniform number in [0, maxNum) that is not yet in `list`; it is appended to `list`.
/// When every number is taken, logs an error and returns -1 (drawing would never end).
int UniqueRandomNumber(int maxNum, std::vector<int>& list);
/// As above, but twice a uniform number in [0, maxNum), so only even numbers come out.
/// `offset` takes no part in the draw.
int UniqueRandomNumber(int maxNum, int offset, std::vector<int>& list);

/// The first transform named `name` below `trans`, depth first (a child, then its subtree,
/// then the next child), or nullptr. Writes every visited child's name to the log, to see
/// what a content tree actually holds.
Transform* GetChildTransform(const Transform* trans, std::string_view name);

}  // namespace drelk::GameBehaviour

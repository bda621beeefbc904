/*
 * Small stateless helpers over scene transforms and random draws. Both number-drawing functions
 * run through DrawUnique, with a step of 1 or 2, and the caller's list is the only memory of
 * earlier draws. The child searches read the transform tree without changing it, and a null start
 * gives an empty result.
 */
#include "game/foundation/GameBehaviour.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/log.h"
#include "platform/engine/random.h"

namespace drelk::GameBehaviour {

Quaternion LookAt(Vector3 current, Vector3 target) {
    // With x as the first argument, angle 0 lies along +Z: d = (1, 0, 0) gives 90 degrees. The
    // factor turns radians into degrees.
    const Vector3 d = target - current;
    return Quaternion::AngleAxis(std::atan2(d.x, d.z) * 57.29578f, Vector3::up());
}

std::vector<GameObject*> FindGameObjectsWithTagInChild(const GameObject* parentGameObject, std::string_view tag) {
    std::vector<GameObject*> found;
    if (!parentGameObject) return found;
    const Transform* parent = parentGameObject->transform();
    for (int i = 0; i < parent->childCount(); ++i) {
        GameObject* child = parent->GetChild(i)->gameObject();
        if (child->CompareTag(tag)) found.push_back(child);
    }
    return found;
}

namespace {

// True when every value `draw` can produce (`step` times 0..maxNum-1) is already in `list`.
bool AllTaken(int maxNum, int step, const std::vector<int>& list) {
    // Random::Range(0, n) gives 0 for n <= 0, so there is always at least one candidate.
    const int candidates = std::max(maxNum, 1);
    std::vector<int> taken;
    // Values the draw cannot produce must not count: with step 2 and maxNum 3 the candidates are
    // 0, 2 and 4, so 5 is ignored.
    for (const int n : list)
        if (n >= 0 && n % step == 0 && n / step < candidates) taken.push_back(n);
    // std::unique drops only adjacent repeats, hence the sort; a repeat counted twice could make
    // the list look full too early.
    std::sort(taken.begin(), taken.end());
    taken.erase(std::unique(taken.begin(), taken.end()), taken.end());
    return static_cast<int>(taken.size()) >= candidates;
}

int DrawUnique(int maxNum, int step, std::vector<int>& list) {
    if (AllTaken(maxNum, step, list)) {
        Debug::LogError("UniqueRandomNumber: every number below " + std::to_string(maxNum) + " is taken");
        return -1;
    }
    int n = 0;
    // Redraws until the number is new, which can end only because AllTaken found a free candidate.
    do {
        n = step * Random::Range(0, maxNum);
    } while (std::find(list.begin(), list.end(), n) != list.end());
    list.push_back(n);
    return n;
}

}  // namespace

int UniqueRandomNumber(int maxNum, std::vector<int>& list) { return DrawUnique(maxNum, 1, list); }

int UniqueRandomNumber(int maxNum, int offset, std::vector<int>& list) {
    (void)offset;
    return DrawUnique(maxNum, 2, list);
}

Transform* GetChildTransform(const Transform* trans, std::string_view name) {
    if (!trans) return nullptr;
    for (int i = 0; i < trans->childCount(); ++i) {
        Transform* child = trans->GetChild(i);
        Debug::Log(child->gameObject()->name());
        if (child->gameObject()->name() == name) return child;
        if (Transform* below = GetChildTransform(child, name)) return below;
    }
    return nullptr;
}

}  // namespace drelk::GameBehaviour

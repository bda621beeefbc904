/*
 * Moves, places and re-parents an object by whichever position governs it: the anchored position
 * when it has a RectTransform, the plain transform otherwise. Each call ignores a null object.
 */
#include "game/screens/UIMotion.h"

#include "game/foundation/Actions.h"
#include "platform/engine.h"
#include "platform/ui.h"

namespace drelk::UiMotion {

Sequence Move(GameObject* obj, Vector3 position, float duration) {
    if (!obj) co_return;
    if (!obj->GetComponent<RectTransform>()) {
        co_await Actions::Move(obj, position, duration);
        co_return;
    }
    const Ref<RectTransform> rt = obj->GetComponent<RectTransform>();
    const Vector2 start = rt->anchoredPosition;
    const Vector2 end{position.x, position.y};
    float t = 0;
    while (true) {
        if (!rt) co_return;
        t += Time::deltaTime() / duration;
        // With a duration of 0.5 and frames of 0.2 s, t goes 0.4, 0.8, 1.2; the clamp turns the
        // last into 1, so the object doesn't overshoot.
        const float k = Mathf::Clamp01(t);
        rt->anchoredPosition = {start.x + (end.x - start.x) * k, start.y + (end.y - start.y) * k};
        co_await NextFrame{};
        if (t >= 1) co_return;
    }
}

void Place(GameObject* obj, Vector3 position) {
    if (!obj) return;
    if (auto* rt = obj->GetComponent<RectTransform>()) rt->anchoredPosition = {position.x, position.y};
    else obj->transform()->SetLocalPosition(position);
}

void ReparentKeepingPlace(GameObject* obj, Transform* parent) {
    if (!obj || !parent) return;
    auto* rt = obj->GetComponent<RectTransform>();
    auto* parentRt = parent->gameObject()->GetComponent<RectTransform>();
    if (!rt || !parentRt) {
        obj->transform()->SetParent(parent, true);
        return;
    }
    // Measured before SetParent, because the new parent changes what all three read.
    const Vector2 screen = rt->screenCenter();
    const Vector2 size = rt->rect().size();
    const Vector3 worldScale = obj->transform()->lossyScale();
    obj->transform()->SetParent(parent, false);
    // Keep its size on screen too: undo the new parents' scale.
    const Vector3 parentScale = parent->lossyScale();
    // World scale 2 under a parent scaled 4 needs local scale 0.5; a zero parent scale can't be
    // divided by, so the world scale is used.
    const auto ratio = [](float a, float b) { return b != 0 ? a / b : a; };
    obj->transform()->SetLocalScale(
        {ratio(worldScale.x, parentScale.x), ratio(worldScale.y, parentScale.y), ratio(worldScale.z, parentScale.z)});
    Vector2 local;
    if (!parentRt->ScreenPointToLocalPoint(screen, local)) return;
    // With both anchors at one point, sizeDelta is the full size and anchoredPosition is the
    // pivot's offset from the parent's middle. A local.x of 30 with centre.x 10 therefore gives
    // 20.
    rt->anchorMin = rt->anchorMax = rt->pivot = {0.5f, 0.5f};
    rt->sizeDelta = size;
    const Vector2 centre = parentRt->rect().center();
    rt->anchoredPosition = {local.x - centre.x, local.y - centre.y};
}

}  // namespace drelk::UiMotion

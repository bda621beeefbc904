#include "game/screens/UIScore.h"

namespace drelk {

void UIScore::Describe(TypeBuilder<UIScore>& t) {
    t.Field("icon", &UIScore::icon)
        .Field("text", &UIScore::text)
        .Field("textSize", &UIScore::textSize)
        .Field("xOffset", &UIScore::xOffset)
        .Field("x", &UIScore::x)
        .Field("length", &UIScore::length);
}

void UIScore::Update() {
    if (!text) return;
    const int n = text->characterCount();
    if (n == length) return;
    length = n;
    x = -(static_cast<float>(length) + 1) * textSize;
    Transform* t = icon.get();
    if (!t) return;
    // A UI object is placed by its rectangle; its transform's local position is not used there.
    if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) {
        rt->anchoredPosition = {x - xOffset, rt->anchoredPosition.y};
    } else {
        const Vector3 p = t->localPosition();
        t->SetLocalPosition({x - xOffset, p.y, 0});
    }
}

}  // namespace drelk

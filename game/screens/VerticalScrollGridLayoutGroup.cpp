/*
 * Builds a top-anchored grid inside a vertical scroll view and moves that grid to bring a chosen
 * item into view. SetUp creates the content object and stores it in putItemsUnderThisObject, which
 * MoveTo later reads, so MoveTo has an effect only once that reference is set by SetUp or by
 * content. Both are also exposed as operations for content to call.
 */
#include "game/screens/VerticalScrollGridLayoutGroup.h"

#include "platform/engine.h"

namespace drelk {

void VerticalScrollGridLayoutGroup::Describe(TypeBuilder<VerticalScrollGridLayoutGroup>& t) {
    t.Field("putItemsUnderThisObject", &VerticalScrollGridLayoutGroup::putItemsUnderThisObject)
        .Op("SetUp", &VerticalScrollGridLayoutGroup::SetUp)
        .Op("MoveTo", &VerticalScrollGridLayoutGroup::MoveTo);
}

void VerticalScrollGridLayoutGroup::SetUp() {
    ScrollRect* scroll = GetComponent<ScrollRect>();
    // Either an assigned content object or a scroll view that already has content ends the set-up,
    // so a second call does not build a second grid.
    if (putItemsUnderThisObject || (scroll && scroll->content)) return;

    RectTransform* own = GetComponent<RectTransform>();
    if (!own) own = gameObject()->AddComponent<RectTransform>();
    own->StretchToParent();

    GameObject* content = CreateGameObject("PutItemsUnderThisObject");
    content->transform()->SetParent(transform(), false);
    auto* rect = content->AddComponent<RectTransform>();
    rect->StretchToParent();
    // With the pivot on the top edge, the fitter's height changes extend the content downwards and
    // the first row stays in place.
    rect->pivot = {0.5f, 1};
    content->transform()->SetLocalScale({1, 1, 1});
    content->transform()->SetLocalPosition({});
    auto* fitter = content->AddComponent<ContentSizeFitter>();
    fitter->horizontalFit = FitMode::Unconstrained;
    fitter->verticalFit = FitMode::PreferredSize;
    auto* grid = content->AddComponent<GridLayoutGroup>();
    grid->childAlignment = TextAnchor::UpperCenter;
    putItemsUnderThisObject = content;

    if (!scroll) scroll = gameObject()->AddComponent<ScrollRect>();
    scroll->content = rect;
    scroll->horizontal = false;
    scroll->vertical = true;

    Image* background = GetComponent<Image>();
    if (!background) background = gameObject()->AddComponent<Image>();
    background->color = Color{0, 0, 0, 0.3f};
}

void VerticalScrollGridLayoutGroup::MoveTo(GameObject* item) {
    RectTransform* rect = item ? item->GetComponent<RectTransform>() : nullptr;
    RectTransform* content = putItemsUnderThisObject ? putItemsUnderThisObject->GetComponent<RectTransform>() : nullptr;
    if (!rect || !content) return;
    // Items below the content's top have a negative y, so the sign is flipped: an item at y = -300
    // moves the content to y = 300.
    content->anchoredPosition = {content->anchoredPosition.x, -rect->anchoredPosition.y};
}

}  // namespace drelk

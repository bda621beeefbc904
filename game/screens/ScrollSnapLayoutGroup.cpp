/*
 * Runs a snapping carousel as a cycle: Initialize gathers the active children, Layout spaces them
 * along one axis and records the gap, and Update then measures, scales and pulls the content once
 * per frame. initializeDone is the gate between the two halves: Layout opens it only for two or
 * more items, and a lost item closes it. The distance array runs parallel to items, so a change to
 * one needs a matching change to the other. MoveTo merely stores initialPos, which takes effect
 * when Layout next runs.
 */
#include "game/screens/ScrollSnapLayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/engine.h"

namespace drelk {

namespace {

// Anything but Horizontal reads as a column here, so code that must leave an unknown value alone
// asks IsKnown first.
bool IsRow(ScrollType t) { return t == ScrollType::Horizontal; }
bool IsKnown(ScrollType t) { return t == ScrollType::Horizontal || t == ScrollType::Verical; }

float Axis(Vector2 v, ScrollType t) { return IsRow(t) ? v.x : v.y; }
// The conditional yields a reference to one component, so the other axis keeps its value.
void SetAxis(Vector2& v, ScrollType t, float value) { (IsRow(t) ? v.x : v.y) = value; }

RectTransform* RectOf(GameObject* g) { return g ? g->GetComponent<RectTransform>() : nullptr; }

}  // namespace

// Working values such as distance, minItemNum and currentSpacing are not registered, since Layout
// and Update compute them again.
void ScrollSnapLayoutGroup::Describe(TypeBuilder<ScrollSnapLayoutGroup>& t) {
    t.Field("scrollType", &ScrollSnapLayoutGroup::scrollType)
        .Field("currentScrollType", &ScrollSnapLayoutGroup::currentScrollType)
        .Field("circular", &ScrollSnapLayoutGroup::circular)
        .Field("rightCircular", &ScrollSnapLayoutGroup::rightCircular)
        .Field("curveAmount", &ScrollSnapLayoutGroup::curveAmount)
        .Field("items", &ScrollSnapLayoutGroup::items)
        .Field("spacing", &ScrollSnapLayoutGroup::spacing)
        .Field("selectedSize", &ScrollSnapLayoutGroup::selectedSize)
        .Field("deselectedSize", &ScrollSnapLayoutGroup::deselectedSize)
        .Field("offsetToHideItems", &ScrollSnapLayoutGroup::offsetToHideItems)
        .Field("scrollPanel", &ScrollSnapLayoutGroup::scrollPanel)
        .Field("putItemsUnderThisObject", &ScrollSnapLayoutGroup::putItemsUnderThisObject)
        .Field("centerTransform", &ScrollSnapLayoutGroup::centerTransform)
        .Field("cam", &ScrollSnapLayoutGroup::cam)
        .Field("initialPos", &ScrollSnapLayoutGroup::initialPos)
        .Op("Initialize", &ScrollSnapLayoutGroup::Initialize)
        .Op("RefreshList", &ScrollSnapLayoutGroup::RefreshList)
        .Op("MoveTo", &ScrollSnapLayoutGroup::MoveTo)
        .Op("SetUp", &ScrollSnapLayoutGroup::SetUp);
}

RectTransform* ScrollSnapLayoutGroup::Content() const { return RectOf(putItemsUnderThisObject.get()); }

void ScrollSnapLayoutGroup::Awake() { Initialize(); }

// ---------------------------------------------------------------------------------------------
// Layout

void ScrollSnapLayoutGroup::Initialize() {
    if (!cam) cam = Camera::main();
    // Cleared first, so that a scrollType Layout is not called for leaves the measuring half of
    // Update switched off.
    initializeDone = false;
    items.clear();
    if (putItemsUnderThisObject) {
        Transform* content = putItemsUnderThisObject->transform();
        for (int i = 0; i < content->childCount(); ++i) {
            GameObject* child = content->GetChild(i)->gameObject();
            if (child->activeSelf()) items.emplace_back(child);
        }
    }
    if (IsKnown(scrollType)) Layout();
}

void ScrollSnapLayoutGroup::Layout() {
    const ScrollType type = scrollType;
    if (RectTransform* content = Content()) content->anchoredPosition = {initialPos.x, initialPos.y};
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (RectTransform* rect = RectOf(items[i].get())) {
            Vector2 p{};
            // Item i sits at i * spacing with the cross axis at 0: a spacing of 150 gives 0, 150,
            // 300. A negative spacing runs the other way.
            SetAxis(p, type, static_cast<float>(i) * spacing);
            rect->anchoredPosition = p;
        }
    }
    // Recorded before the early return below; otherwise a list of one item would differ from
    // spacing in Update and be laid out again each frame.
    currentSpacing = spacing;
    if (items.size() < 2) {
        initializeDone = false;
        return;
    }
    // Update writes distance by item index, so it must have exactly one entry per item before
    // initializeDone is set.
    distance.assign(items.size(), 0.0f);
    const RectTransform* first = RectOf(items[0].get());
    const RectTransform* second = RectOf(items[1].get());
    // Holds the size of the gap without its sign, cut to a whole number: 150.5 becomes 150. Update
    // takes the direction from the sign of spacing. If either item has no rectangle the gap is 0,
    // and so is the snap target.
    itemDistance = first && second
                       ? static_cast<int>(std::fabs(Axis(second->anchoredPosition, type) - Axis(first->anchoredPosition, type)))
                       : 0;
    initializeDone = true;
}

// Negates the item's position along the scroll axis: an item at 300 gives -300, the same value the
// snap in Update aims at for index 2 with a spacing of 150. The cross axis keeps the content's
// present position.
void ScrollSnapLayoutGroup::MoveTo(GameObject* item) {
    const RectTransform* rect = RectOf(item);
    const RectTransform* content = Content();
    if (!rect || !content) return;
    // Applied by the next layout: the shop calls this before the carousel is first switched on.
    if (IsRow(scrollType)) initialPos = {-rect->anchoredPosition.x, content->anchoredPosition.y, 0};
    else initialPos = {content->anchoredPosition.x, -rect->anchoredPosition.y, 0};
}

int ScrollSnapLayoutGroup::GetItemCount() const {
    if (!putItemsUnderThisObject) return 0;
    const Transform* content = putItemsUnderThisObject->transform();
    int n = 0;
    for (int i = 0; i < content->childCount(); ++i) n += content->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
    return n;
}

void ScrollSnapLayoutGroup::RefreshList() {
    if (GetItemCount() != static_cast<int>(items.size())) Initialize();
}

// ---------------------------------------------------------------------------------------------
// Screen tests

Vector2 ScrollSnapLayoutGroup::ScreenPosition(GameObject* item) const {
    // The local origin of a rectangle is its pivot, so sizes and edges play no part in the
    // distances or the off-screen test.
    if (const RectTransform* rect = RectOf(item)) return rect->localToScreen().Apply({0, 0});
    const Vector3 world = item->transform()->position();
    if (const Camera* camera = cam.get()) {
        const Vector3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    return {world.x, world.y};
}

bool ScrollSnapLayoutGroup::IsOutOfScreen(GameObject* item) const {
    if (!item) return false;
    // Only x: a column's items above or below the screen stay on.
    const float x = ScreenPosition(item).x;
    // With a width of 1080 and a margin of 50, x = 1130 still counts as on screen and 1131 does
    // not; on the left the limit is -50.
    return x - offsetToHideItems > static_cast<float>(Input::screenWidth()) || x + offsetToHideItems < 0;
}

// ---------------------------------------------------------------------------------------------
// Frame step

void ScrollSnapLayoutGroup::Update() {
    // Layout copies spacing into currentSpacing, so one change causes one new layout. That also
    // puts the content back at initialPos.
    if (currentSpacing != spacing) Layout();
    if (scrollType != currentScrollType) {
        initializeDone = false;
        if (ScrollRect* scroll = GetComponent<ScrollRect>()) {
            scroll->horizontal = IsRow(scrollType);
            scroll->vertical = !IsRow(scrollType);
        }
        if (IsKnown(scrollType)) Layout();
        // Set for unknown values too, so the block runs once per change. Initialize does not touch
        // this field: if the two differ at the start, the first Update lays out again and sets the
        // ScrollRect axes.
        currentScrollType = scrollType;
    }

    const float dt = Time::deltaTime();
    if (initializeDone) {
        const ScrollType type = scrollType;
        const RectTransform* center = centerTransform.get();
        const float centerAxis = center ? Axis(center->localToScreen().Apply({0, 0}), type) : 0.0f;
        bool intact = true;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i]) {
                // A destroyed item suspends the carousel until it is built again.
                initializeDone = false;
                // The break leaves distance partly from an earlier frame, so scaling and snapping
                // are skipped. The bend further down still runs, because RectOf returns null for
                // the lost item.
                intact = false;
                break;
            }
            distance[i] = std::fabs(centerAxis - Axis(ScreenPosition(items[i].get()), type));
        }
        if (intact) {
            // The range cannot be empty here, since Layout sets initializeDone only for two or
            // more items.
            const float min = *std::min_element(distance.begin(), distance.end());
            for (std::size_t i = 0; i < items.size(); ++i) {
                GameObject* item = items[i].get();
                if (IsOutOfScreen(item)) {
                    if (item->activeSelf()) {
                        // One switch-off per frame; the rest of the step waits for the next one.
                        item->SetActive(false);
                        return;
                    }
                } else if (!item->activeSelf()) {
                    item->SetActive(true);
                }
                float s = deselectedSize;
                // min is a copy of one of these entries, so exact equality is enough. If two items
                // tie, say both at 75 pixels, both grow and the later index stays in minItemNum.
                if (distance[i] == min) {
                    minItemNum = CURRENT_ITEM_IND = static_cast<int>(i);
                    // selectedObject changes only while someone listens, so the first listener to
                    // join is told the current item on a following frame. It is set before Invoke,
                    // so a handler that reads it sees the new item.
                    if (OnSelect.subscriberCount() > 0 && selectedObject.get() != item) {
                        selectedObject = item;
                        OnSelect.Invoke(item);
                    }
                    s = selectedSize;
                }
                Transform* t = item->transform();
                // At 60 frames per second the factor is about 0.17, so a scale of 1 heading for 2
                // becomes about 1.17. The cap at 1 keeps a frame longer than 0.1 s from
                // overshooting.
                t->SetLocalScale(Vector3::Lerp(t->localScale(), {s, s, s}, std::min(10 * dt, 1.0f)));
            }
            if (!isDragging) {
                if (RectTransform* content = Content()) {
                    // The content moves against the items: with a gap of 150 and index 2 the
                    // target is -300. With negative spacing the items lie on the other side, so
                    // the target is +300.
                    const int target = spacing >= 0 ? -itemDistance * minItemNum : itemDistance * minItemNum;
                    const float now = Axis(content->anchoredPosition, type);
                    SetAxis(content->anchoredPosition, type,
                            Mathf::Lerp(now, static_cast<float>(target), std::min(40 * dt, 1.0f)));
                }
            }
        }
    }

    // Works on x and keeps y, easing each item towards curveAmount times its steps from the
    // current one. With 35 and current item 2, item 0 heads for 70 and item 3 for 35, negated
    // unless rightCircular is set. Layout resets the cross axis to 0, so a column's bend builds up
    // again after it.
    if (circular) {
        const int c = CURRENT_ITEM_IND;
        const float d = rightCircular ? curveAmount : -curveAmount;
        const float k = std::min(dt / 0.2f, 1.0f);
        for (std::size_t j = 0; j < items.size(); ++j) {
            RectTransform* rect = RectOf(items[j].get());
            if (!rect) continue;
            const int steps = static_cast<int>(j) > c ? static_cast<int>(j) - c : c - static_cast<int>(j);
            const Vector2 now = rect->anchoredPosition;
            rect->anchoredPosition = {Mathf::Lerp(now.x, d * static_cast<float>(steps), k), now.y};
        }
    }
}

// The flag holds back only the snap; scaling and selection go on during a drag, so the nearest
// item is already known on release.
void ScrollSnapLayoutGroup::OnBeginDrag(PointerEventData&) { isDragging = true; }
void ScrollSnapLayoutGroup::OnEndDrag(PointerEventData&) { isDragging = false; }

// ---------------------------------------------------------------------------------------------
// Structure

void ScrollSnapLayoutGroup::SetUp() {
    RectTransform* own = GetComponent<RectTransform>();
    if (!own) own = gameObject()->AddComponent<RectTransform>();
    own->StretchToParent();

    Transform* self = transform();
    auto child = [&](std::string_view name) -> GameObject* {
        // An existing child of that name is reused, so calling SetUp again adds no duplicates.
        if (Transform* found = self->Find(name)) return found->gameObject();
        GameObject* made = CreateGameObject(name);
        made->transform()->SetParent(self, false);
        made->AddComponent<RectTransform>();
        made->transform()->SetLocalPosition({});
        made->transform()->SetLocalScale({1, 1, 1});
        return made;
    };
    GameObject* content = child("PutItemsUnderThisObject");
    GameObject* centre = child("CenterTransform");
    // References already assigned are kept; only unset ones are pointed at the children.
    if (!putItemsUnderThisObject) putItemsUnderThisObject = content;
    if (!centerTransform) centerTransform = centre->GetComponent<RectTransform>();
    if (!scrollPanel) scrollPanel = content->GetComponent<RectTransform>();

    ScrollRect* scroll = GetComponent<ScrollRect>();
    if (!scroll) scroll = gameObject()->AddComponent<ScrollRect>();
    scroll->horizontal = IsRow(scrollType);
    scroll->vertical = !IsRow(scrollType);
    // Written on every call, like the axes and the background colour, even when the component
    // already existed.
    scroll->movementType = MovementType::Unrestricted;
    scroll->content = scrollPanel;

    Image* background = GetComponent<Image>();
    if (!background) background = gameObject()->AddComponent<Image>();
    background->color = Color{0, 0, 0, 0.3f};
}

}  // namespace drelk

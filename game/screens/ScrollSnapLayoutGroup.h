#pragma once
// A carousel on a UI scroll view: the items (the active direct children of the content object)
// sit in a row or a column `spacing` apart; every frame the item nearest the centre marker grows
// to `selectedSize` while the others shrink to `deselectedSize`, and once the finger is lifted the
// content is pulled so that the nearest item settles on the centre. Items that leave the screen
// sideways are switched off (at most one per frame, so a fast fling never stalls a frame) and on
// again when they come back. `OnSelect` announces each change of the nearest item.
//
// Expected structure, on the carousel's own object: a ScrollRect (scrolling along the carousel's
// axis only, unrestricted, its content the child below) and a background Image; a child
// "PutItemsUnderThisObject" (the content, anchored at the centre) holding the items; a child
// "CenterTransform" marking the centre. `SetUp` builds the missing parts.
//
// Positions. Items and content are UI rectangles: "local position" here is the anchored
// position, and distances to the centre marker are measured on the screen. The snap target is
// −itemDistance × index (row: anchored x; column: anchored y), so item 0 sits on the centre when
// the content is at 0.
#include <vector>

#include "platform/camera.h"
#include "platform/engine/event.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace drelk {

enum class ScrollType {
    Horizontal = 0,  ///< a row
    Verical = 1,     ///< a column
};
DRELK_CONTENT_ENUM(ScrollType, Horizontal, Verical)

class ScrollSnapLayoutGroup : public Component, public IBeginDragHandler, public IEndDragHandler {
    DRELK_COMPONENT(ScrollSnapLayoutGroup, Component)
public:
    ScrollType scrollType = ScrollType::Horizontal;
    /// The direction the layout was last built for.
    ScrollType currentScrollType = ScrollType::Horizontal;
    /// Bends the items into a chevron around the current item (+x when `rightCircular`).
    bool circular = false;
    bool rightCircular = false;
    float curveAmount = 35;
    /// The items, in order (rebuilt by Initialize from the content's active children).
    std::vector<Ref<GameObject>> items;
    float spacing = 150;
    float selectedSize = 2;
    float deselectedSize = 1;
    /// Screen margin in pixels beyond which an item counts as off screen.
    float offsetToHideItems = 50;
    Ref<RectTransform> scrollPanel;
    Ref<GameObject> putItemsUnderThisObject;
    Ref<RectTransform> centerTransform;
    /// Per item, its distance from the centre marker along the axis this frame (screen pixels).
    std::vector<float> distance;
    bool isDragging = false;
    /// The layout is built and has at least two items.
    bool initializeDone = false;
    /// Distance between the first two items along the axis, truncated.
    int itemDistance = 0;
    /// Index of the nearest item.
    int minItemNum = 0;
    /// The item last announced by OnSelect.
    Ref<GameObject> selectedObject;
    float currentSpacing = 0;
    /// Camera for the off-screen test of items that are not UI rectangles (default: the main
    /// camera); UI items are tested by their own screen position.
    Ref<Camera> cam;
    /// The content position given at every layout (MoveTo sets it).
    Vector3 initialPos{};
    /// Index of the nearest item, used by the chevron.
    int CURRENT_ITEM_IND = 0;

    /// `Select(item)`: the nearest item changed (raised only while someone listens).
    Event<GameObject*> OnSelect;

    /// Builds the layout (on creation).
    void Awake() override;
    /// Re-lays out when `spacing` or `scrollType` changed, then measures, scales, snaps and bends.
    void Update() override;

    /// Takes the main camera when `cam` is unset, rebuilds `items` from the content's active
    /// children and lays them out (nothing for a `scrollType` other than 0 or 1).
    void Initialize();
    /// Stores the content position that puts `item` on the centre; the next layout applies it.
    void MoveTo(GameObject* item);
    /// Initialize again when the number of active children changed.
    void RefreshList();
    /// Number of active direct children of the content.
    int GetItemCount() const;
    /// True when the item's screen x is more than `offsetToHideItems` beyond either side.
    bool IsOutOfScreen(GameObject* item) const;
    /// Makes the missing parts of the expected structure (see above).
    void SetUp();

    void OnBeginDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    static void Describe(TypeBuilder<ScrollSnapLayoutGroup>& t);

private:
    void Layout();
    RectTransform* Content() const;
    // Screen position of an item (UI: its pivot; otherwise projected with `cam`).
    Vector2 ScreenPosition(GameObject* item) const;
};

}  // namespace drelk

#pragma once
// Set-up for a vertical scroll view whose content is laid out as a grid by the UI toolkit, with
// a jump to an item.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class VerticalScrollGridLayoutGroup : public Component {
    DRELK_COMPONENT(VerticalScrollGridLayoutGroup, Component)
public:
    /// The content object ("PutItemsUnderThisObject"); made by SetUp.
    Ref<GameObject> putItemsUnderThisObject;

    /// Builds the structure when there is no content yet: this rectangle stretched over its
    /// parent; a content child "PutItemsUnderThisObject" stretched the same way with pivot
    /// (0.5, 1), a content-size fitter (vertical: preferred size) and a grid aligned to the upper
    /// centre; a vertical-only scroll view on it; a black background at alpha 0.3.
    void SetUp();
    /// Puts the content at (its x, −y of the item's position) so the item shows at the top.
    void MoveTo(GameObject* item);

    static void Describe(TypeBuilder<VerticalScrollGridLayoutGroup>& t);
};

}  // namespace drelk

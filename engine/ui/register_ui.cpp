/*
 * Adds the UI component types to the given registry in one call; a new type joins this list.
 */
#include "engine/ui/register_ui.h"

#include "platform/ui.h"

namespace drelk {

void RegisterUiTypes(Registry& r) {
    r.AddTypes<Canvas, CanvasScaler, RectTransform, Graphic, Image, Text, Button, ScrollRect, GridLayoutGroup,
               ContentSizeFitter, IndicatorTarget, TargetIndicator>();
}

}  // namespace drelk

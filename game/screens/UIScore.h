#pragma once
// Keeps an icon beside a right-aligned number as the number grows: whenever the number of
// characters changes, the icon moves to x = -(length + 1) * textSize - xOffset (its y kept).
// A UI icon moves by its anchored position, any other node by its local position.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/ui.h"

namespace drelk {

class UIScore : public Component {
    DRELK_COMPONENT(UIScore, Component)
public:
    Ref<Transform> icon;
    Ref<Text> text;
    float textSize = 0;  ///< width per character, local units
    float xOffset = 0;   ///< extra gap between icon and number
    float x = 0;         ///< last computed x
    int length = 0;      ///< last character count

    void Update() override;

    static void Describe(TypeBuilder<UIScore>& t);
};

}  // namespace drelk

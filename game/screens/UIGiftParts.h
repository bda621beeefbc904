#pragma once
// Markers for the parts of the gift screens (the box, its holder, the amount label, the box's
// animation, the car that brings it and the two buttons), so a gift screen's content names
// each part by what it is. They have no behaviour: the screens (UIFreeGift, UICharacterGift)
// hold links to the parts' objects and drive them.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class UIGiftBox : public Component {
    DRELK_COMPONENT(UIGiftBox, Component)
};
class UIGiftBoxHolder : public Component {
    DRELK_COMPONENT(UIGiftBoxHolder, Component)
};
class UIGiftValue : public Component {
    DRELK_COMPONENT(UIGiftValue, Component)
};
class UIGiftBoxAnimator : public Component {
    DRELK_COMPONENT(UIGiftBoxAnimator, Component)
};
class UIBackButton : public Component {
    DRELK_COMPONENT(UIBackButton, Component)
};
class UIUseCoinButton : public Component {
    DRELK_COMPONENT(UIUseCoinButton, Component)
};
class UICar : public Component {
    DRELK_COMPONENT(UICar, Component)
};

}  // namespace drelk

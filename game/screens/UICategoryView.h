#pragma once
// A marker on a shop category tab, with the object the tab stands for.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class UICategoryView : public Component {
    DRELK_COMPONENT(UICategoryView, Component)
public:
    Ref<GameObject> objectToActive;

    static void Describe(TypeBuilder<UICategoryView>& t) { t.Field("objectToActive", &UICategoryView::objectToActive); }
};

}  // namespace drelk

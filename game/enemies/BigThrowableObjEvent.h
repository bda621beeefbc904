#pragma once
// On a big throwable's sliceable body: cutting it drops the throwable (ends any flight).
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/slicer.h"

namespace drelk {

class BigThrowableObjView;

class BigThrowableObjEvent : public Component, public SliceReceiver {
    DRELK_COMPONENT(BigThrowableObjEvent, Component)
public:
    Ref<BigThrowableObjView> view;

    void ObjectSliced(GameObject* original, GameObject* resutlNeg, GameObject* resultPos) override;

    static void Describe(TypeBuilder<BigThrowableObjEvent>& t);
};

}  // namespace drelk

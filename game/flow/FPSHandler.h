#pragma once
// Fixes the frame rate: on creation asks the application for `fps` frames a second with
// vertical sync off.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class FPSHandler : public Component {
    DRELK_COMPONENT(FPSHandler, Component)
public:
    int fps = 60;

    void Awake() override;

    static void Describe(TypeBuilder<FPSHandler>& t) { t.Field("fps", &FPSHandler::fps); }
};

}  // namespace drelk

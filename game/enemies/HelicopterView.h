#pragma once
// Marks an object as a helicopter: cutting it plays the vehicle blast.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class HelicopterView : public Component {
    DRELK_COMPONENT(HelicopterView, Component)
};

}  // namespace drelk

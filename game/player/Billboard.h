#pragma once
// Keeps its object turned toward the main camera (world down as the up hint), for markers and
// labels floating in the level.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class Billboard : public Component {
    DRELK_COMPONENT(Billboard, Component)
public:
    void Update() override;
};

}  // namespace drelk

#pragma once
// A height mark under the level: once the player is below it (fell off the edge), the level is
// lost. It keeps reporting every frame until the game is over.
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class FallCheck : public Component {
    DRELK_COMPONENT(FallCheck, Component)
public:
    void Update() override;
};

}  // namespace drelk

#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterFlowTypes(Registry& registry) {
    (void)registry;
}
}  // namespace drelk

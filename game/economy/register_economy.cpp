#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterEconomyTypes(Registry& registry) {
    (void)registry;
}
}  // namespace drelk

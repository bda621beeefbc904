#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterEnemyTypes(Registry& registry) {
    (void)registry;
}
}  // namespace drelk

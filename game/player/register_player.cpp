#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterPlayerTypes(Registry& registry) {
    (void)registry;
}
}  // namespace drelk

#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterWorldTypes(Registry& registry) {
    (void)registry;
}
}  // namespace drelk

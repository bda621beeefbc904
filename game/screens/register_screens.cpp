#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterScreenTypes(Registry& registry) {
    (void)registry;
}
}  // namespace drelk

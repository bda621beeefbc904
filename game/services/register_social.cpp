#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterSocialTypes(Registry& registry) {
    (void)registry;
}
}  // namespace drelk

#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterAdsTypes(Registry& registry) {
    (void)registry;
}
}  // namespace drelk

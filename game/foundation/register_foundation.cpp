/*
 * Adds the ObjectPool component type to the registry it is handed.
 */
#include "game/foundation/ObjectPool.h"
#include "game/register.h"
#include "platform/engine/registry.h"

namespace drelk {
void RegisterFoundationTypes(Registry& registry) {
    registry.AddTypes<ObjectPool>();
}
}  // namespace drelk

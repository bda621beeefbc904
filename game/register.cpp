#include "game/register.h"

#include "game/foundation/ObjectPool.h"
#include "platform/engine.h"

namespace drelk {
void RegisterGameTypes(Registry& registry) { registry.AddTypes<ObjectPool>(); }
}  // namespace drelk

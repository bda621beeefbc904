#include "game/register.h"

#include "platform/engine.h"

namespace drelk {
void RegisterGameTypes(Registry& registry) { (void)registry; }
}  // namespace drelk

/*
 * Hands the three navigation component types to the caller's registry in one call.
 */
#include "engine/nav/register_nav.h"

#include "platform/navigation.h"

namespace drelk {
void RegisterNavTypes(Registry& registry) { registry.AddTypes<NavMeshAgent, NavMeshObstacle, NavMeshIgnore>(); }
}  // namespace drelk

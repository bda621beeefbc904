#pragma once
// Adds the navigation component types to a registry (the app calls it at start-up).
#include "platform/engine/registry.h"

namespace drelk {
void RegisterNavTypes(Registry& registry);
}  // namespace drelk

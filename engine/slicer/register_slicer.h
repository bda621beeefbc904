#pragma once
// Adds the slicer component types to a registry (the app calls it at start-up).
#include "platform/engine/registry.h"

namespace drelk {

/// Sliceable, Blade, SlicedPart.
void RegisterSlicerTypes(Registry& registry);

}  // namespace drelk

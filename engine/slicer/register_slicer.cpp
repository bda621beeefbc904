/*
 * Hands the slicer's three component types to the caller's registry in one call, keeping no state
 * here.
 */
#include "engine/slicer/register_slicer.h"

#include "platform/slicer.h"

namespace drelk {

void RegisterSlicerTypes(Registry& registry) { registry.AddTypes<Sliceable, Blade, SlicedPart>(); }

}  // namespace drelk

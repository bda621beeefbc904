/*
 * Hands the Animator component type to the caller's registry.
 */
#include "engine/anim/register_anim.h"

#include "platform/animation.h"

namespace drelk {
void RegisterAnimationTypes(Registry& registry) { registry.AddTypes<Animator>(); }
}  // namespace drelk

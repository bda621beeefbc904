#pragma once
// The animation component types the content may name.
namespace drelk {
class Registry;
/// Adds Animator.
void RegisterAnimationTypes(Registry& registry);
}  // namespace drelk

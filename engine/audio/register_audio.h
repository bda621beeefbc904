#pragma once
// The audio component types the content may name.
namespace drelk {
class Registry;
/// Adds AudioSource and AudioListener.
void RegisterAudioTypes(Registry& registry);
}  // namespace drelk

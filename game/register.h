#pragma once
// Adds every component type of the game to the registry (the loader finds them by name).
namespace drelk {
class Registry;
void RegisterGameTypes(Registry& registry);
}  // namespace drelk

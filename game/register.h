#pragma once
// Adds every component type of the game to the registry (the loader finds them by name).
// Each folder of the game registers the types it defines, in its own register_<folder>.cpp;
// RegisterGameTypes calls them all. A type moved to another folder moves its registration along.
namespace drelk {
class Registry;
void RegisterGameTypes(Registry& registry);

void RegisterSoundTypes(Registry& registry);       // game/audio: sounds, the sound switch, its icon
void RegisterEconomyTypes(Registry& registry);     // game/economy: store, catalogue, items, score
void RegisterEnemyTypes(Registry& registry);       // game/enemies: enemies, spawners, shots, throwables
void RegisterFlowTypes(Registry& registry);        // game/flow: game and level flow, pages, navigation
void RegisterFoundationTypes(Registry& registry);  // game/foundation: the object pool
void RegisterPlayerTypes(Registry& registry);      // game/player: input, player, sword, camera
void RegisterScreenTypes(Registry& registry);      // game/screens: pages, labels, popups, gift screens
void RegisterServiceTypes(Registry& registry);     // game/services: ads, offers, rating, social, push
void RegisterWorldTypes(Registry& registry);       // game/world: floor, pickups, effects, small motion
}  // namespace drelk

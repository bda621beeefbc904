#pragma once
// Adds every component type of the game to the registry (the loader finds them by name).
// Each area of the game registers its own types; RegisterGameTypes calls them all.
namespace drelk {
class Registry;
void RegisterGameTypes(Registry& registry);

void RegisterFlowTypes(Registry& registry);     // game/flow
void RegisterScreenTypes(Registry& registry);   // game/screens (menu, HUD, game over), score, sound icon
void RegisterEconomyTypes(Registry& registry);  // game/economy (store, catalogue) and the shop screens
void RegisterAdsTypes(Registry& registry);      // ads, rating, offers, popups, gift screens
void RegisterSocialTypes(Registry& registry);   // push, games services, sharing
void RegisterPlayerTypes(Registry& registry);   // game/player: input, player, character
void RegisterWorldTypes(Registry& registry);    // sword, camera, floor, small motion
void RegisterEnemyTypes(Registry& registry);    // game/enemies and the feedback effects
}  // namespace drelk

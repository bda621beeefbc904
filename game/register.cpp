/*
 * Fills one registry with the game's component types, handing it to each group's function in turn;
 * a new group needs its call here.
 */
#include "game/register.h"

namespace drelk {
void RegisterGameTypes(Registry& registry) {
    RegisterFoundationTypes(registry);
    RegisterSoundTypes(registry);
    RegisterFlowTypes(registry);
    RegisterScreenTypes(registry);
    RegisterEconomyTypes(registry);
    RegisterServiceTypes(registry);
    RegisterPlayerTypes(registry);
    RegisterWorldTypes(registry);
    RegisterEnemyTypes(registry);
}
}  // namespace drelk

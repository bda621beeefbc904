/*
 * Passes a cut on the gun's body to its weapon, ignoring the pieces; with no weapon linked,
 * nothing happens.
 */
#include "game/enemies/WeaponSliceEvent.h"

#include "game/enemies/EnemyWeaponView.h"

namespace drelk {

void WeaponSliceEvent::Describe(TypeBuilder<WeaponSliceEvent>& t) {
    t.Field("enemyWeapon", &WeaponSliceEvent::enemyWeapon).TravelsWithPieces();
}

void WeaponSliceEvent::ObjectSliced(GameObject*, GameObject*, GameObject*) {
    if (enemyWeapon) enemyWeapon->Dead();
}

}  // namespace drelk

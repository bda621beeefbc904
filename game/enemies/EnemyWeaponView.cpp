/*
 * Turns the gun's messages into shots and a drop. Shoot draws a shot from the hub's projectile
 * pool, poses it at the muzzle and only then launches it, since the launch activates it; without a
 * pool or a shot nothing happens. Dead sets IsDead, which blocks later shots.
 */
#include "game/enemies/EnemyWeaponView.h"

#include "game/enemies/EnemyLinks.h"
#include "game/enemies/EnemyView.h"

namespace drelk {

void EnemyWeaponView::Describe(TypeBuilder<EnemyWeaponView>& t) {
    t.Field("spawner", &EnemyWeaponView::spawner)
        .Field("weaponIndex", &EnemyWeaponView::weaponIndex)
        .Field("rb", &EnemyWeaponView::rb)
        .Field("IsDead", &EnemyWeaponView::IsDead)
        .Field("shotSpeed", &EnemyWeaponView::shotSpeed)
        .Op("Shoot", &EnemyWeaponView::Shoot)
        .Op("Dead", &EnemyWeaponView::Dead);
}

void EnemyWeaponView::Shoot() {
    if (!EnemyLinks::IsInGamePlay() || IsDead) return;
    ObjectPool* pool = EnemyLinks::ProjectilePool();
    GameObject* shot = pool ? pool->Pool(weaponIndex) : nullptr;
    if (!shot) return;
    const Transform* muzzle = spawner ? spawner.get() : transform();
    shot->transform()->SetPositionAndRotation(muzzle->position(), muzzle->rotation());
    const EnemyView* holder = gameObject()->GetComponentInParent<EnemyView>();
    // A holder speed of 14 beats a gun speed of 9; a holder at 0 leaves 9, and with both at 0
    // Launch sets no speed.
    EnemyLinks::Launch(*shot, holder && holder->shotSpeed > 0 ? holder->shotSpeed : shotSpeed);
}

void EnemyWeaponView::Dead() {
    IsDead = true;
    transform()->SetParent(nullptr, true);
    if (rb) rb->SetKinematic(false);
}

}  // namespace drelk

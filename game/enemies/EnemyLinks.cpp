/*
 * Writes a positive speed into the projectile components the shot carries, then activates it; at
 * zero or less their launchSpeed stays untouched.
 */
#include "game/enemies/EnemyLinks.h"

#include "game/enemies/ProjectileView.h"
#include "game/enemies/ProjectileView1.h"

namespace drelk::EnemyLinks {

void Launch(GameObject& shot, float speed) {
    if (speed > 0) {
        if (auto* p = shot.GetComponent<ProjectileView>()) p->launchSpeed = speed;
        if (auto* p = shot.GetComponent<ProjectileView1>()) p->launchSpeed = speed;
    }
    shot.SetActive(true);
}

}  // namespace drelk::EnemyLinks

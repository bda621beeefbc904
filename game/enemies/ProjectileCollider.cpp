/*
 * Publishes the projectile link under its field name, so content can set it.
 */
#include "game/enemies/ProjectileCollider.h"

#include "game/enemies/ProjectileView.h"

namespace drelk {

void ProjectileCollider::Describe(TypeBuilder<ProjectileCollider>& t) {
    t.Field("projectileView", &ProjectileCollider::projectileView);
}

}  // namespace drelk

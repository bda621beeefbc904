#pragma once
// On a sliceable projectile's collider: tells the sword which projectile it touched.
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

class ProjectileView;

class ProjectileCollider : public Component {
    DRELK_COMPONENT(ProjectileCollider, Component)
public:
    Ref<ProjectileView> projectileView;

    static void Describe(TypeBuilder<ProjectileCollider>& t);
};

}  // namespace drelk

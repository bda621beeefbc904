/*
 * Adds every physics component type to the given registry with a single AddTypes call.
 */
#include "engine/physics/register_physics.h"

#include "platform/physics.h"

namespace drelk {

void RegisterPhysicsTypes(Registry& registry) {
    registry
        .AddTypes<Collider, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody, CharacterJoint>();
}

}  // namespace drelk

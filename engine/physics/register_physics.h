#pragma once
// Adds the physics component types to a registry (the app calls it at start-up).
#include "platform/engine/registry.h"

namespace drelk {

/// Collider, BoxCollider, SphereCollider, CapsuleCollider, MeshCollider, Rigidbody, CharacterJoint.
void RegisterPhysicsTypes(Registry& registry);

}  // namespace drelk

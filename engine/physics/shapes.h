#pragma once
// Bullet shapes from collider components.
#include <memory>

#include "engine/physics/physics_world.h"

namespace drelk::physics_detail {

/// The kind of shape a collider type makes (fixed for a component's life).
ShapeKind KindOf(const Collider& c);
/// What the collider's shape would be built from now (its scale aside); `kind` is KindOf(c).
/// A hull with no points gives ShapeKind::None.
ShapeKey KeyOf(const Collider& c, ShapeKind kind);
/// A shape with the object's lossy scale baked in, centred on the shape's own origin (the
/// collider's `center` is placed by the caller); nullptr when there is nothing to build.
std::unique_ptr<btCollisionShape> BuildShape(const Collider& c, const ShapeKey& key, Vector3 scale);

}  // namespace drelk::physics_detail

#pragma once
// Picking the points of a convex collider for a mesh: all vertices of a small mesh; for a large
// one, the outermost vertex in each of a fixed set of directions, so the hull follows the
// outline while the physics never sees more than a few dozen points. Engine-internal.
#include <vector>

#include "platform/mesh.h"

namespace drelk {

/// Replaces `out` with at most `maxPoints` vertex positions of `mesh` whose hull approximates
/// the mesh's (all of them when there are no more than `maxPoints`; with more, the extreme ones
/// along the six axes and then along evenly spread directions). `maxPoints` of at least 6.
void HullPoints(const Mesh& mesh, int maxPoints, std::vector<Vector3>& out);

}  // namespace drelk

#pragma once
/// Path finding on a walkable mesh: the mesh built from the level's static geometry, agents that
/// walk it, and obstacles that cut holes in it at run time.
///
/// Units: metres, seconds, degrees. The walkable mesh is a horizontal-ish surface: agents move
/// on it in x and z and follow its height in y.
///
/// The mesh. `NavMesh::Build(layerMask)` makes it from what stands still in the level on the
/// masked layers (layer bit i = layer i): enabled, non-trigger colliders (boxes exactly; spheres
/// and capsules as eight-sided prisms; a mesh collider with `points` as the box around them) and
/// every `MeshFilter` mesh. Left out: objects that are not active, colliders whose nearest
/// Rigidbody (on the object or above it) is not kinematic, and anything on or under an object
/// that carries a NavMeshAgent, a NavMeshObstacle (those move or go away; obstacles carve the
/// mesh instead, below) or a NavMeshIgnore (what happens to stand still while the mesh is made
/// but is no part of the ground, such as a player waiting at the start). Surfaces up to `maxSlope` are walkable; steps up to `maxClimb` are
/// climbed; the mesh keeps `agentRadius` away from walls and needs `agentHeight` of clearance.
/// The mesh lies on the surfaces it was built from, or up to `cellHeight` above them (exactly on
/// those at whole multiples of `cellHeight`, such as a floor at 0). Building again replaces the
/// mesh (after a level load): agents are put back on it where they stand, without a path, and
/// obstacles are carved into it.
///
/// Agents. A `NavMeshAgent` that is on (component enabled, object active) owns its object's
/// world position: once per frame, in the engine's PreUpdate phase (after the fixed steps,
/// before every Update), it moves the object along its path and turns it toward its motion
/// at `angularSpeed`. Agents steer around each other. Moving the object from other code while
/// the agent is on counts as a teleport (as `Warp`). Turning the agent off leaves the object
/// where it is, forgets the path, and lets other code move the object; turning it on again
/// places it on the mesh point nearest its object (within 1 m across and `height` up or down).
///
/// Obstacles. A `NavMeshObstacle` box blocks the mesh under its footprint (grown by the mesh's
/// agent radius) from `maxClimb` below its bottom to its top, while it is on. Turning it off or
/// destroying it opens the way again; the change is in place by the next frame's agent step, and
/// agents with a destination plan their way again. An obstacle that moves more than 0.1 m or
/// turns more than 5 degrees is carved again where it now is.
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class NavWorld;

/// How the walkable mesh is made. Defaults suit the game's human-sized enemies.
struct NavMeshBuildSettings {
    float cellSize = 0.3f;     ///< horizontal resolution, metres
    float cellHeight = 0.2f;   ///< vertical resolution, metres
    float agentRadius = 0.5f;  ///< clearance kept from walls and obstacles
    float agentHeight = 2.0f;  ///< clearance needed overhead
    float maxClimb = 0.4f;     ///< highest step walked up
    float maxSlope = 45.0f;    ///< steepest walkable surface, degrees
    int tileCells = 48;        ///< cells per side of one tile (the unit rebuilt when carving)
};

namespace NavMesh {
/// Builds (or rebuilds) the walkable mesh of the current world from the static geometry on the
/// masked layers. False, with an error line in the log, when nothing walkable was found or the
/// level is too large for the mesh's tile budget; the previous mesh is then gone.
bool Build(int layerMask, const NavMeshBuildSettings& settings = {});
/// True once a mesh has been built in the current world.
bool HasMesh();
/// The point of the mesh nearest `point` no further than `maxDistance` away.
bool SamplePosition(Vector3 point, float maxDistance, Vector3& result);
/// The corners of the shortest way from `from` to `to` (both taken to the nearest mesh point
/// within 2 m across and the build's agent height up or down), first corner at the start, last
/// at the end. True for a complete way. When `to` cannot be reached the corners lead to the
/// reachable point nearest it and the answer is false; when either end is off the mesh they are
/// empty and the answer is false.
bool CalculatePath(Vector3 from, Vector3 to, std::vector<Vector3>& corners);
}  // namespace NavMesh

/// Walks its object along the walkable mesh to a destination. See the top of this file for when
/// and how it moves the object.
class NavMeshAgent : public Component {
    DRELK_COMPONENT(NavMeshAgent, Component)
public:
    float speed = 3.5f;             ///< top speed, m/s
    float acceleration = 8.0f;      ///< m/s², for starting and for braking before the stop
    float angularSpeed = 120.0f;    ///< turning toward the motion, degrees per second
    float stoppingDistance = 0.0f;  ///< stops this far (along the path) before the destination
    float radius = 0.5f;            ///< for steering around other agents (the mesh's own
                                    ///< clearance is the build's agentRadius)
    float height = 2.0f;

    /// Plans the way to the mesh point nearest `target` (within 2 m across and `height` up or
    /// down) and starts walking. False, and the agent keeps what it was doing, when the agent is
    /// off or not on the mesh, or `target` is off the mesh. When `target` cannot be reached the
    /// agent walks to the reachable point nearest it (and the call is still true).
    bool SetDestination(Vector3 target);
    /// The mesh point last accepted by SetDestination.
    Vector3 destination() const { return destination_; }
    /// Forgets the path; the agent brakes to a stop.
    void ResetPath();
    /// A stopped agent brakes and waits on its path; un-stopping walks on.
    bool isStopped() const { return stopped_; }
    void SetStopped(bool stopped) { stopped_ = stopped; }
    /// Distance along the path to the destination; after arriving, what was left (at most the
    /// stopping distance plus 1 cm); 0 when the agent has never had a path or is off.
    float remainingDistance() const;
    /// True while walking a path (false once arrived, after ResetPath, Warp, or when off).
    bool hasPath() const;
    /// World velocity, m/s (zero when off).
    Vector3 velocity() const;
    /// Moves the agent and its object at once to the mesh point nearest `position` (within 1 m
    /// across and `height` up or down), forgetting the path. False (nothing moves) when off or
    /// when no mesh point is that close.
    bool Warp(Vector3 position);
    /// True while on and standing on the mesh.
    bool isOnNavMesh() const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<NavMeshAgent>& t) {
        t.Field("speed", &NavMeshAgent::speed)
            .Field("acceleration", &NavMeshAgent::acceleration)
            .Field("angularSpeed", &NavMeshAgent::angularSpeed)
            .Field("stoppingDistance", &NavMeshAgent::stoppingDistance)
            .Field("radius", &NavMeshAgent::radius)
            .Field("height", &NavMeshAgent::height);
    }

private:
    friend class NavWorld;
    NavWorld* nav_ = nullptr;  // the system of this agent's world while on (it outlives us)
    int slot_ = -1;            // this agent's entry in nav_
    Vector3 destination_{};
    bool stopped_ = false;
};

/// Keeps its object and everything under it out of the walkable mesh's build, whatever their
/// layers and bodies: for what only happens to stand still while the mesh is made (a character
/// whose body is kinematic until it starts moving would otherwise leave a hole where it stood).
class NavMeshIgnore : public Component {
    DRELK_COMPONENT(NavMeshIgnore, Component)
};

/// A box (in the object's local space, scaled and turned with it) that the walkable mesh goes
/// around while it is on. See the top of this file for what it blocks and when. The pieces of
/// a cut object carry copies (the game takes them off the pieces to open the way).
class NavMeshObstacle : public Component {
    DRELK_COMPONENT(NavMeshObstacle, Component)
public:
    Vector3 center{};
    Vector3 size{1, 1, 1};

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<NavMeshObstacle>& t) {
        t.Field("center", &NavMeshObstacle::center).Field("size", &NavMeshObstacle::size).TravelsWithPieces();
    }

private:
    friend class NavWorld;
    NavWorld* nav_ = nullptr;
    int slot_ = -1;
};

}  // namespace drelk

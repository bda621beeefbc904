#pragma once
// The navigation system of one world: the walkable mesh (tiles in a tile cache, so obstacles
// rebuild only the tiles they touch), the crowd that moves the agents, and the obstacles.
// Made on first use by World::System<NavWorld>(); the platform calls (platform/navigation.h)
// forward here.
//
// Once per frame, in FramePhase::PreUpdate, Step():
//  1. brings the mesh up to date with obstacle changes (added, removed, moved; removals are
//     queued as components switch off, and a batch of 8 is carved at once) and, if it changed,
//     puts every agent back on a valid polygon and plans its way again;
//  2. for each agent: notices a teleport by other code, then sets the velocity it wants (toward
//     the next corner of its path, braked so it stops at the stopping distance);
//  3. runs the crowd (avoidance between agents and walls, acceleration, staying on the mesh);
//  4. writes each agent's position and turn into its object's transform and checks arrival.
//
// The crowd only integrates velocities; each agent's path is our own corridor, planned at once
// by SetDestination, so hasPath/remainingDistance are right in the same frame.
//
// Limits: 4,096 agents (the crowd starts with room for 128 and doubles when full, each agent
// keeping its place and motion) and 512 obstacles per world; an obstacle touches at most 8 tile layers
// (a box up to one tile, 14.4 m by default, across is always fine).
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/nav/nav_build.h"
#include "platform/navigation.h"

namespace drelk {

class NavWorld final : public World::SystemBase {
public:
    explicit NavWorld(World& world);
    ~NavWorld() override;

    // --- the mesh ----------------------------------------------------------------------------
    bool Build(int layerMask, const NavMeshBuildSettings& settings);
    bool hasMesh() const { return tiles_.mesh != nullptr; }
    bool SamplePosition(Vector3 point, float maxDistance, Vector3& result) const;
    bool CalculatePath(Vector3 from, Vector3 to, std::vector<Vector3>& corners) const;
    /// Obstacles currently cut into the mesh.
    int carvedObstacleCount() const;

    // --- agents (NavMeshAgent forwards here while on) ------------------------------------------
    void AddAgent(NavMeshAgent& agent);
    void RemoveAgent(NavMeshAgent& agent);
    bool SetDestination(NavMeshAgent& agent, Vector3 target);
    void ResetPath(NavMeshAgent& agent);
    bool Warp(NavMeshAgent& agent, Vector3 position);
    float RemainingDistance(const NavMeshAgent& agent) const;
    bool HasPath(const NavMeshAgent& agent) const;
    Vector3 Velocity(const NavMeshAgent& agent) const;
    bool OnMesh(const NavMeshAgent& agent) const;

    // --- obstacles ------------------------------------------------------------------------------
    void AddObstacle(NavMeshObstacle& obstacle);
    void RemoveObstacle(NavMeshObstacle& obstacle);

    /// One agent step of `dt` seconds of game time (the PreUpdate hook calls it).
    void Step(float dt);

private:
    struct Agent;
    struct Obstacle;
    struct Shape {  // an obstacle's carved footprint, world space
        bool axisAligned = false;
        Vector3 center{}, halfExtents{};  // turned boxes
        float yaw = 0;                    // radians
        Vector3 bmin{}, bmax{};           // axis-aligned boxes
    };

    Agent* AgentOf(const NavMeshAgent& a) const;
    bool Place(Agent& s, NavMeshAgent& a, Vector3 where);
    void Unplace(Agent& s);
    /// Replaces the full crowd by one twice its size holding the same agents; false at the
    /// limit or out of memory.
    bool GrowCrowd();
    bool Plan(Agent& s, NavMeshAgent& a, dtPolyRef targetRef, Vector3 target);
    void RefreshCorners(Agent& s, const NavMeshAgent& a);
    float FullRemaining(const Agent& s) const;
    void Arrive(Agent& s);
    void WriteTransform(Agent& s, NavMeshAgent& a, float dt);
    dtCrowdAgentParams CrowdParams(const NavMeshAgent& a) const;

    Shape ShapeOf(const NavMeshObstacle& o) const;
    static bool Moved(const Shape& a, const Shape& b);
    void Carve(Obstacle& o, const NavMeshObstacle& c);
    void Uncarve(Obstacle& o);
    void Requested();
    void UpdateObstacles();
    void Flush();
    void RepairAgents();

    bool Snap(Vector3 point, Vector3 halfExtents, dtPolyRef& ref, Vector3& nearest) const;
    void DropMesh();

    World& world_;
    NavMeshBuildSettings settings_;
    NavTiles tiles_;
    struct QueryDeleter {
        void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    };
    struct CrowdDeleter {
        void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
    };
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    std::unique_ptr<dtCrowd, CrowdDeleter> crowd_;
    dtQueryFilter filter_;
    std::vector<std::unique_ptr<Agent>> agents_;  // by NavMeshAgent::slot_; null = free
    std::vector<std::unique_ptr<Obstacle>> obstacles_;
    int pendingRequests_ = 0;  // obstacle changes sent to the cache since the last Flush
    bool warnedFull_ = false;
};

}  // namespace drelk

// The navigation system of one world.
//
// Sections: constants and helpers · lifetime and the mesh · queries · agents · obstacles · the step.
#include "engine/nav/nav_world.h"

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/engine/log.h"

namespace drelk {

// --- constants and helpers ----------------------------------------------------------------------

namespace {

constexpr int kFirstCrowd = 128;  // agents the crowd holds at first; it doubles when full
constexpr int kMostAgents = 4096;  // the crowd grows no further (its grid counts in 16 bits)
constexpr float kMaxAgentRadius = 2.0f;
constexpr int kMaxPath = 256;               // polygons in one path
constexpr int kMaxNodes = 2048;             // search nodes of one query
constexpr int kCorners = 8;                 // corners looked ahead each step
constexpr float kArrive = 0.01f;            // arrived when this close to the stop point, metres
constexpr float kRetarget = 1.0f;           // a destination moved less than this slides the path's end
constexpr float kPlaceAcross = 1.0f;        // how far across an agent is put onto the mesh
constexpr float kDestinationAcross = 2.0f;  // how far across a destination is taken to the mesh
constexpr float kTeleportSq = 1e-6f;        // object moved by other code (squared metres)
constexpr float kObstacleMove = 0.1f;       // metres before a moved obstacle is carved again
constexpr float kObstacleTurn = 5.0f * Mathf::Deg2Rad;
constexpr int kRequestsPerFlush = 8;  // obstacle changes per batch of tile rebuilds

static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 is passed to the library as float[3]");
const float* F(const Vector3& v) { return &v.x; }
float* F(Vector3& v) { return &v.x; }
Vector3 V(const float* f) { return {f[0], f[1], f[2]}; }

// The vertical reach follows the agent's height, so an agent is not pulled onto a floor further
// above or below than it is tall (0.1 m at least).
Vector3 PlaceExtents(float height) { return {kPlaceAcross, std::max(height, 0.1f), kPlaceAcross}; }
Vector3 DestinationExtents(float height) { return {kDestinationAcross, std::max(height, 0.1f), kDestinationAcross}; }

// Distance a moving agent needs to brake to a stop, with a little room for one long frame.
float BrakingReach(const NavMeshAgent& a) {
    // Speed 4 and acceleration 8 give 16 / 16 + 0.4 = 1.4 m. The 0.01 floor keeps a zero
    // acceleration from dividing by zero.
    const float accel = std::max(a.acceleration, 0.01f);
    return a.speed * a.speed / (2.0f * accel) + a.speed * 0.1f;
}

}  // namespace

// One registered agent. Its corridor is separate from the one inside the crowd: this one holds the
// planned path, while the crowd's serves avoidance and movement.
struct NavWorld::Agent {
    Ref<NavMeshAgent> component;
    int crowd = -1;           // index in the crowd; -1 while not on the mesh
    dtPathCorridor corridor;  // the agent's position at the front, the path's end at the back
    bool hasPath = false;
    bool partial = false;        // the destination could not be reached; the path ends nearest it
    Vector3 plannedFor{};        // the destination the path was planned for
    float remaining = 0;         // along the path, as of the last refresh
    bool remainingKnown = true;  // false: the path has more corners than looked at
    Vector3 steer{};             // the next corner
    Vector3 written{};           // where this system last put the object
};

struct NavWorld::Obstacle {
    Ref<NavMeshObstacle> component;
    dtObstacleRef ref = 0;  // 0: not cut into the mesh
    // The shape given to the cache for ref. Later movement is measured against it, so slow drift
    // adds up until it passes the tolerance and the obstacle is cut again.
    Shape carved;
    bool refused = false;  // the cache was full; not tried again until re-enabled
};

// --- lifetime and the mesh ----------------------------------------------------------------------

NavWorld::NavWorld(World& world) : world_(world) {
    // The searches here use this filter; the crowd has its own, which Build sets to the same
    // include flag.
    filter_.setIncludeFlags(kNavFlagWalk);
    filter_.setExcludeFlags(0);
    world.AddHook(FramePhase::PreUpdate, [this] { Step(world_.time.deltaTime); });
}

NavWorld::~NavWorld() { DropMesh(); }

// Detaches agents and obstacles from the crowd indices and cache refs before freeing what those
// point into. The components stay registered, so a later Build can place and carve them again.
void NavWorld::DropMesh() {
    for (auto& s : agents_)
        if (s) {
            s->crowd = -1;
            s->hasPath = false;
            s->remaining = 0;
            s->corridor.reset(0, F(s->written));
        }
    for (auto& o : obstacles_)
        if (o) {
            o->ref = 0;
            // A new cache starts empty, so obstacles the old one refused get another try.
            o->refused = false;
        }
    // Crowd and query hold pointers to the mesh, so they go before it.
    crowd_.reset();
    query_.reset();
    tiles_.Clear();
    pendingRequests_ = 0;
}

bool NavWorld::Build(int layerMask, const NavMeshBuildSettings& settings) {
    NavGeometry geometry;
    CollectStaticGeometry(world_, layerMask, geometry);
    DropMesh();
    settings_ = settings;
    std::string error;
    if (!BuildNavTiles(geometry, settings, tiles_, error)) {
        Debug::LogError("navigation: " + error);
        return false;
    }
    query_.reset(dtAllocNavMeshQuery());
    crowd_.reset(dtAllocCrowd());
    if (!query_ || dtStatusFailed(query_->init(tiles_.mesh.get(), kMaxNodes)) || !crowd_ ||
        !crowd_->init(kFirstCrowd, kMaxAgentRadius, tiles_.mesh.get())) {
        DropMesh();
        Debug::LogError("navigation: out of memory for the mesh queries");
        return false;
    }
    crowd_->getEditableFilter(0)->setIncludeFlags(kNavFlagWalk);
    UpdateObstacles();
    for (auto& s : agents_)
        if (s && s->component) Place(*s, *s->component, s->component->transform()->position());
    return true;
}

// Finds the nearest walkable point in a box around the point. The search can succeed without
// finding a polygon, which shows as ref 0, hence both tests. On failure nearest is left untouched.
bool NavWorld::Snap(Vector3 point, Vector3 halfExtents, dtPolyRef& ref, Vector3& nearest) const {
    ref = 0;
    if (!query_) return false;
    Vector3 n;
    if (dtStatusFailed(query_->findNearestPoly(F(point), F(halfExtents), &filter_, &ref, F(n))) || !ref) return false;
    nearest = n;
    return true;
}

// --- queries ------------------------------------------------------------------------------------

bool NavWorld::SamplePosition(Vector3 point, float maxDistance, Vector3& result) const {
    // Written this way round so that NaN is refused along with zero and negative values.
    if (!(maxDistance > 0)) return false;
    dtPolyRef ref = 0;
    Vector3 nearest;
    if (!Snap(point, {maxDistance, maxDistance, maxDistance}, ref, nearest)) return false;
    // The search box reaches past the radius at its corners: with maxDistance 1, a point offset by
    // (0.9, 0, 0.9) is inside the box but 1.27 m away, and is rejected.
    if ((nearest - point).magnitude() > maxDistance) return false;
    result = nearest;
    return true;
}

// True only for a complete path. When the destination cannot be reached, the corners can still
// lead to the nearest point found, but the result is false.
bool NavWorld::CalculatePath(Vector3 from, Vector3 to, std::vector<Vector3>& corners) const {
    corners.clear();
    const Vector3 ext = DestinationExtents(settings_.agentHeight);
    dtPolyRef startRef = 0, endRef = 0;
    Vector3 start, end;
    if (!Snap(from, ext, startRef, start) || !Snap(to, ext, endRef, end)) return false;
    dtPolyRef path[kMaxPath];
    int n = 0;
    // The outcome is read from the path itself: no polygons means failure, and a last polygon
    // other than endRef means a partial path. Running out of nodes or path room therefore counts
    // as partial too.
    query_->findPath(startRef, endRef, F(start), F(end), &filter_, path, &n, kMaxPath);
    if (n == 0) return false;
    const bool partial = path[n - 1] != endRef;
    // The corners must end on the last polygon of the path, so the end is pulled onto it.
    if (partial && dtStatusFailed(query_->closestPointOnPoly(path[n - 1], F(end), F(end), nullptr))) return false;
    float points[kMaxPath * 3];
    int count = 0;
    query_->findStraightPath(F(start), F(end), path, n, points, nullptr, nullptr, &count, kMaxPath, 0);
    corners.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) corners.push_back(V(points + i * 3));
    return !partial && count > 0;
}

int NavWorld::carvedObstacleCount() const {
    int n = 0;
    for (const auto& o : obstacles_) n += (o && o->ref) ? 1 : 0;
    return n;
}

// --- agents -------------------------------------------------------------------------------------

NavWorld::Agent* NavWorld::AgentOf(const NavMeshAgent& a) const {
    // A slot number alone proves nothing, since freed slots are reused; the entry must also hold
    // this very component. Null means not registered.
    if (a.slot_ < 0 || a.slot_ >= static_cast<int>(agents_.size())) return nullptr;
    Agent* s = agents_[static_cast<std::size_t>(a.slot_)].get();
    return s && s->component.get() == &a ? s : nullptr;
}

void NavWorld::AddAgent(NavMeshAgent& a) {
    if (AgentOf(a)) return;
    std::size_t slot = 0;
    while (slot < agents_.size() && agents_[slot]) ++slot;
    if (slot == agents_.size()) agents_.emplace_back();
    agents_[slot] = std::make_unique<Agent>();
    Agent& s = *agents_[slot];
    s.component = &a;
    // init allocates the polygon buffer, so it has to come before reset. Polygon 0 stands for a
    // position without mesh until Place finds one.
    s.corridor.init(kMaxPath);
    s.written = a.transform()->position();
    s.corridor.reset(0, F(s.written));
    a.slot_ = static_cast<int>(slot);
    Place(s, a, s.written);
}

void NavWorld::RemoveAgent(NavMeshAgent& a) {
    if (Agent* s = AgentOf(a)) {
        // The crowd index is lost with the entry, so the agent leaves the crowd first.
        Unplace(*s);
        agents_[static_cast<std::size_t>(a.slot_)].reset();
    }
    a.slot_ = -1;
}

dtCrowdAgentParams NavWorld::CrowdParams(const NavMeshAgent& a) const {
    dtCrowdAgentParams p{};
    // Step compares these clamped values with the crowd's, so an out-of-range setting does not
    // look like a change each frame.
    p.radius = std::clamp(a.radius, 0.05f, kMaxAgentRadius);
    p.height = std::max(a.height, 0.1f);
    p.maxAcceleration = std::max(a.acceleration, 0.0f);
    p.maxSpeed = std::max(a.speed, 0.0f);
    p.collisionQueryRange = p.radius * 12.0f;
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    // The crowd only avoids and integrates: the path is ours (velocity requests, see Step).
    p.updateFlags = DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    return p;
}

bool NavWorld::Place(Agent& s, NavMeshAgent& a, Vector3 where) {
    dtPolyRef ref = 0;
    Vector3 p;
    if (!crowd_ || !Snap(where, PlaceExtents(a.height), ref, p)) {
        Unplace(s);
        s.written = a.transform()->position();
        return false;
    }
    if (s.crowd < 0) {
        const dtCrowdAgentParams params = CrowdParams(a);
        s.crowd = crowd_->addAgent(F(p), &params);
        if (s.crowd < 0 && GrowCrowd()) s.crowd = crowd_->addAgent(F(p), &params);
        if (s.crowd < 0) {
            if (!warnedFull_) Debug::LogWarning("navigation: too many agents; '" + a.name() + "' stays put");
            warnedFull_ = true;
            s.written = a.transform()->position();
            return false;
        }
    } else {
        dtCrowdAgent* ca = crowd_->getEditableAgent(s.crowd);
        ca->corridor.reset(ref, F(p));
        ca->boundary.reset();
        dtVcopy(ca->npos, F(p));
        dtVset(ca->vel, 0, 0, 0);
        dtVset(ca->nvel, 0, 0, 0);
        dtVset(ca->dvel, 0, 0, 0);
        ca->state = DT_CROWDAGENT_STATE_WALKING;
    }
    s.corridor.reset(ref, F(p));
    s.hasPath = false;
    s.remaining = 0;
    s.remainingKnown = true;
    a.transform()->SetPosition(p);
    s.written = a.transform()->position();
    return true;
}

bool NavWorld::GrowCrowd() {
    const int had = crowd_->getAgentCount();
    if (had * 2 > kMostAgents) return false;
    std::unique_ptr<dtCrowd, CrowdDeleter> grown(dtAllocCrowd());
    if (!grown || !grown->init(had * 2, kMaxAgentRadius, tiles_.mesh.get())) return false;
    *grown->getEditableFilter(0) = *crowd_->getFilter(0);
    // Every agent keeps its index and its motion: the crowd is full, and the new one gives each
    // agent added the lowest free index.
    for (int i = 0; i < had; ++i) {
        const dtCrowdAgent& from = *crowd_->getAgent(i);
        if (!from.active || grown->addAgent(from.npos, &from.params) != i) return false;
        dtCrowdAgent& to = *grown->getEditableAgent(i);
        to.state = from.state;
        to.partial = from.partial;
        to.corridor.reset(from.corridor.getFirstPoly(), from.corridor.getPos());
        to.corridor.setCorridor(from.corridor.getTarget(), from.corridor.getPath(), from.corridor.getPathCount());
        to.topologyOptTime = from.topologyOptTime;
        std::copy(std::begin(from.neis), std::end(from.neis), std::begin(to.neis));
        to.nneis = from.nneis;
        to.desiredSpeed = from.desiredSpeed;
        dtVcopy(to.npos, from.npos);
        dtVcopy(to.disp, from.disp);
        dtVcopy(to.dvel, from.dvel);
        dtVcopy(to.nvel, from.nvel);
        dtVcopy(to.vel, from.vel);
        std::copy(std::begin(from.cornerVerts), std::end(from.cornerVerts), std::begin(to.cornerVerts));
        std::copy(std::begin(from.cornerFlags), std::end(from.cornerFlags), std::begin(to.cornerFlags));
        std::copy(std::begin(from.cornerPolys), std::end(from.cornerPolys), std::begin(to.cornerPolys));
        to.ncorners = from.ncorners;
        to.targetState = from.targetState;
        to.targetRef = from.targetRef;
        dtVcopy(to.targetPos, from.targetPos);
        to.targetPathqRef = from.targetPathqRef;
        to.targetReplan = from.targetReplan;
        to.targetReplanTime = from.targetReplanTime;
        // The walls near it are gathered again at the next update.
    }
    crowd_ = std::move(grown);
    return true;
}

void NavWorld::Unplace(Agent& s) {
    if (s.crowd >= 0 && crowd_) crowd_->removeAgent(s.crowd);
    s.crowd = -1;
    s.hasPath = false;
    s.remaining = 0;
    s.remainingKnown = true;
}

// Searches from the front of the corridor to the target. The corridor is replaced only once a
// usable path is known, so a false result leaves the previous path as it was. The agent must
// already be on the mesh.
bool NavWorld::Plan(Agent& s, NavMeshAgent& a, dtPolyRef targetRef, Vector3 target) {
    dtPolyRef path[kMaxPath];
    int n = 0;
    query_->findPath(s.corridor.getFirstPoly(), targetRef, s.corridor.getPos(), F(target), &filter_, path, &n,
                     kMaxPath);
    if (n == 0) return false;
    Vector3 end = target;
    const bool partial = path[n - 1] != targetRef;
    if (partial && dtStatusFailed(query_->closestPointOnPoly(path[n - 1], F(target), F(end), nullptr))) return false;
    s.corridor.setCorridor(F(end), path, n);
    s.hasPath = true;
    s.partial = partial;
    // The requested target, not the reachable end: SetDestination measures later requests against
    // it.
    s.plannedFor = target;
    RefreshCorners(s, a);
    return true;
}

// Sums the legs from the agent through the next corners. A path with more than kCorners of them
// has no end flag on the last one seen, and the sum then stops short of the path's end.
void NavWorld::RefreshCorners(Agent& s, const NavMeshAgent& a) {
    float verts[kCorners * 3];
    unsigned char flags[kCorners];
    dtPolyRef polys[kCorners];
    const int n = s.corridor.findCorners(verts, flags, polys, kCorners, query_.get(), &filter_);
    const Vector3 at = V(s.corridor.getPos());
    // Without corners the agent steers at its own position, which gives a zero direction.
    s.steer = n > 0 ? V(verts) : at;
    float sum = 0;
    Vector3 prev = at;
    for (int i = 0; i < n; ++i) {
        const Vector3 c = V(verts + i * 3);
        sum += (c - prev).magnitude();
        prev = c;
    }
    s.remaining = sum;
    s.remainingKnown = n == 0 || (flags[n - 1] & DT_STRAIGHTPATH_END) != 0;
    // Braking needs the true distance once the stop could be within the corners looked at.
    if (!s.remainingKnown && sum < a.stoppingDistance + BrakingReach(a)) {
        s.remaining = FullRemaining(s);
        s.remainingKnown = true;
    }
}

// Straightens the whole corridor, up to kMaxPath points. This costs more than the short
// look-ahead, so it is left to braking and to callers asking for the distance.
float NavWorld::FullRemaining(const Agent& s) const {
    float points[kMaxPath * 3];
    int count = 0;
    query_->findStraightPath(s.corridor.getPos(), s.corridor.getTarget(), s.corridor.getPath(),
                             s.corridor.getPathCount(), points, nullptr, nullptr, &count, kMaxPath, 0);
    float sum = 0;
    Vector3 prev = V(s.corridor.getPos());
    for (int i = 0; i < count; ++i) {
        const Vector3 c = V(points + i * 3);
        sum += (c - prev).magnitude();
        prev = c;
    }
    return sum;
}

void NavWorld::Arrive(Agent& s) {
    // Braking has left it all but still; what speed is left goes within the acceleration.
    s.hasPath = false;
    const float zero[3] = {0, 0, 0};
    // Replaces the last request now; later steps also ask for zero because hasPath is false.
    crowd_->requestMoveVelocity(s.crowd, zero);
}

// True when a path is under way, a partial one included. False when the agent is off the mesh, no
// mesh lies near the target, or no path is found. The shortcuts for small moves spare a full
// search.
bool NavWorld::SetDestination(NavMeshAgent& a, Vector3 target) {
    Agent* s = AgentOf(a);
    if (!s || s->crowd < 0) return false;
    dtPolyRef ref = 0;
    Vector3 p;
    if (!Snap(target, DestinationExtents(a.height), ref, p)) return false;
    a.destination_ = p;
    if (s->hasPath) {
        // Measured from the planned target, not the last request, so small moves add up: four of
        // 0.3 m in one direction make 1.2 m, and a partial path is then searched anew.
        const float moved = (p - s->plannedFor).magnitude();
        if (moved < 1e-4f) return true;
        // An unreachable destination that moved a little: the way to its nearest point stands.
        if (s->partial && moved < kRetarget) return true;
        // A chased destination usually moves a little each frame: slide the path's end.
        if (!s->partial && (p - V(s->corridor.getTarget())).magnitude() <= kRetarget) {
            s->corridor.moveTargetPosition(F(p), query_.get(), &filter_);
            // The slide follows the surface and can be held up by a wall or gap. The end then
            // falls short of p and a full search follows.
            if ((V(s->corridor.getTarget()) - p).magnitude() < 0.01f) {
                s->plannedFor = p;
                RefreshCorners(*s, a);
                return true;
            }
        }
    }
    return Plan(*s, a, ref, p);
}

void NavWorld::ResetPath(NavMeshAgent& a) {
    if (Agent* s = AgentOf(a)) {
        s->hasPath = false;
        s->remaining = 0;
        s->remainingKnown = true;
        // Shrinks the corridor to the polygon underfoot. The agent stays in the crowd, and Step
        // brings it to rest with zero velocity requests.
        s->corridor.reset(s->corridor.getFirstPoly(), s->corridor.getPos());
    }
}

bool NavWorld::Warp(NavMeshAgent& a, Vector3 position) {
    Agent* s = AgentOf(a);
    if (!s || !crowd_) return false;
    dtPolyRef ref = 0;
    Vector3 p;
    // Tested before Place, which would take the agent off the mesh on failure; this way a bad
    // position leaves the agent and its path alone.
    if (!Snap(position, PlaceExtents(a.height), ref, p)) return false;
    return Place(*s, a, position);
}

float NavWorld::RemainingDistance(const NavMeshAgent& a) const {
    const Agent* s = AgentOf(a);
    if (!s || s->crowd < 0) return 0;
    return s->remainingKnown ? s->remaining : FullRemaining(*s);
}

bool NavWorld::HasPath(const NavMeshAgent& a) const {
    const Agent* s = AgentOf(a);
    return s && s->crowd >= 0 && s->hasPath;
}

Vector3 NavWorld::Velocity(const NavMeshAgent& a) const {
    const Agent* s = AgentOf(a);
    if (!s || s->crowd < 0) return {};
    return V(crowd_->getEditableAgent(s->crowd)->vel);
}

bool NavWorld::OnMesh(const NavMeshAgent& a) const {
    const Agent* s = AgentOf(a);
    return s && s->crowd >= 0;
}

// --- obstacles ----------------------------------------------------------------------------------

void NavWorld::AddObstacle(NavMeshObstacle& o) {
    if (o.slot_ >= 0 && o.slot_ < static_cast<int>(obstacles_.size()) &&
        obstacles_[static_cast<std::size_t>(o.slot_)] &&
        obstacles_[static_cast<std::size_t>(o.slot_)]->component.get() == &o)
        return;
    std::size_t slot = 0;
    while (slot < obstacles_.size() && obstacles_[slot]) ++slot;
    if (slot == obstacles_.size()) obstacles_.emplace_back();
    obstacles_[slot] = std::make_unique<Obstacle>();
    obstacles_[slot]->component = &o;
    o.slot_ = static_cast<int>(slot);
    // Cut into the mesh by the next step, with every other change of this frame.
}

void NavWorld::RemoveObstacle(NavMeshObstacle& o) {
    if (o.slot_ >= 0 && o.slot_ < static_cast<int>(obstacles_.size())) {
        auto& entry = obstacles_[static_cast<std::size_t>(o.slot_)];
        if (entry && entry->component.get() == &o) {
            // The ref is needed to take the obstacle out of the cache, so this precedes freeing
            // the entry. Tiles are rebuilt when the batch fills or at the next step.
            Uncarve(*entry);
            entry.reset();
        }
    }
    o.slot_ = -1;
}

// Upright obstacles keep their turn as a yawed box. Tilted ones become the world-aligned box
// around their eight corners, which can cover more ground than the object does.
NavWorld::Shape NavWorld::ShapeOf(const NavMeshObstacle& o) const {
    const Transform* t = o.transform();
    const Vector3 scale = t->lossyScale();
    Vector3 half = Vector3::Scale(o.size, scale) * 0.5f;
    // A mirrored scale would otherwise give negative half sizes.
    half = {std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)};
    const Quaternion r = t->rotation();
    const float grow = settings_.agentRadius;
    const float climb = settings_.maxClimb;
    Shape s;
    if ((r * Vector3::up()).y > 0.9998f) {  // upright within a degree: a box turned about y
        const Vector3 f = r * Vector3::forward();
        s.center = t->TransformPoint(o.center);
        s.yaw = std::atan2(f.x, f.z);
        // Grown by the mesh's clearance, and reaching down past a step under it.
        s.halfExtents = {half.x + grow, half.y + climb * 0.5f, half.z + grow};
        // With the taller half extent, this lowers the bottom and keeps the top: centre 1, half
        // height 1 and climb 0.4 become 0.8 and 1.2, spanning -0.4 to 2.0.
        s.center.y -= climb * 0.5f;
        return s;
    }
    s.axisAligned = true;
    // The bounds start inside out, so the first corner sets both.
    s.bmin = {Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
    s.bmax = -s.bmin;
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the sides: i = 5 (binary 101) is the corner at +x, -y, +z.
        const Vector3 local{o.center.x + ((i & 1) ? 0.5f : -0.5f) * o.size.x,
                            o.center.y + ((i & 2) ? 0.5f : -0.5f) * o.size.y,
                            o.center.z + ((i & 4) ? 0.5f : -0.5f) * o.size.z};
        const Vector3 w = t->TransformPoint(local);
        s.bmin = Vector3::Min(s.bmin, w);
        s.bmax = Vector3::Max(s.bmax, w);
    }
    s.bmin -= Vector3{grow, climb, grow};
    s.bmax += Vector3{grow, 0, grow};
    return s;
}

bool NavWorld::Moved(const Shape& a, const Shape& b) {
    if (a.axisAligned != b.axisAligned) return true;
    if (a.axisAligned)
        return !Vector3::Near(a.bmin, b.bmin, kObstacleMove) || !Vector3::Near(a.bmax, b.bmax, kObstacleMove);
    float turn = std::fabs(a.yaw - b.yaw);
    // Angles wrap: yaws of 3.1 and -3.1 differ by 6.2, but the short way round is 0.083 rad, about
    // 4.8 degrees, which is within the tolerance.
    turn = std::min(turn, 2.0f * Mathf::PI - turn);
    return turn > kObstacleTurn || (a.center - b.center).magnitude() > kObstacleMove ||
           !Vector3::Near(a.halfExtents, b.halfExtents, 0.01f);
}

void NavWorld::Carve(Obstacle& o, const NavMeshObstacle& c) {
    if (!tiles_.cache || o.refused) return;
    const Shape shape = ShapeOf(c);
    const dtStatus status =
        shape.axisAligned ? tiles_.cache->addBoxObstacle(F(shape.bmin), F(shape.bmax), &o.ref)
                          : tiles_.cache->addBoxObstacle(F(shape.center), F(shape.halfExtents), shape.yaw, &o.ref);
    if (dtStatusFailed(status)) {
        o.ref = 0;
        o.refused = true;
        Debug::LogWarning("navigation: too many obstacles; '" + c.name() + "' does not block the way");
        return;
    }
    o.carved = shape;
    Requested();
}

void NavWorld::Uncarve(Obstacle& o) {
    if (o.ref && tiles_.cache) {
        tiles_.cache->removeObstacle(o.ref);
        Requested();
    }
    o.ref = 0;
}

void NavWorld::Requested() {
    // The cache queues 64 requests and rebuilds at most 64 tiles per batch (an obstacle touches
    // up to 8): batches are kept small enough that nothing is dropped.
    if (++pendingRequests_ >= kRequestsPerFlush) Flush();
}

// Brings the cache in line with the components. A moved obstacle costs two requests, a removal and
// an addition, so four of them fill a batch.
void NavWorld::UpdateObstacles() {
    if (!tiles_.cache) return;
    for (auto& entry : obstacles_) {
        if (!entry) continue;
        Obstacle& o = *entry;
        const NavMeshObstacle* c = o.component.get();
        if (!c) {  // destroyed without being switched off first
            Uncarve(o);
            entry.reset();
        } else if (!o.ref) {
            Carve(o, *c);
        } else if (Moved(ShapeOf(*c), o.carved)) {
            Uncarve(o);
            Carve(o, *c);
        }
    }
    // Rebuilds for the last, incomplete batch; with nothing pending it returns at once.
    Flush();
}

void NavWorld::Flush() {
    if (!pendingRequests_ || !tiles_.cache) return;
    pendingRequests_ = 0;
    // Runs until the cache reports that it has caught up; the guard bounds the loop if it never
    // does.
    bool upToDate = false;
    // Each update rebuilds one tile.
    for (int guard = 0; !upToDate && guard < 1024; ++guard) tiles_.cache->update(0, tiles_.mesh.get(), &upToDate);
    RepairAgents();
}

// Agents with no mesh in reach leave the crowd. Each remaining agent with a path plans it again,
// even if its own polygon is unchanged, because one further along may be gone or a shorter way may
// have opened.
void NavWorld::RepairAgents() {
    for (auto& entry : agents_) {
        if (!entry || entry->crowd < 0) continue;
        Agent& s = *entry;
        NavMeshAgent* a = s.component.get();
        if (!a) continue;
        dtCrowdAgent* ca = crowd_->getEditableAgent(s.crowd);
        // Rebuilt tiles have new polygons: stand the agent on the polygon now under it.
        if (!query_->isValidPolyRef(ca->corridor.getFirstPoly(), &filter_) ||
            !query_->isValidPolyRef(s.corridor.getFirstPoly(), &filter_)) {
            dtPolyRef ref = 0;
            Vector3 p;
            if (!Snap(V(ca->npos), PlaceExtents(a->height), ref, p)) {
                Unplace(s);
                continue;
            }
            ca->corridor.reset(ref, F(p));
            dtVcopy(ca->npos, F(p));
            s.corridor.reset(ref, F(p));
        }
        // Cached wall segments may come from replaced polygons even when the one underfoot is
        // still valid.
        ca->boundary.reset();
        if (!s.hasPath) continue;
        dtPolyRef ref = 0;
        Vector3 p;
        if (!Snap(a->destination_, DestinationExtents(a->height), ref, p) || !Plan(s, *a, ref, p)) {
            s.hasPath = false;
            s.remaining = 0;
        }
    }
}

// --- the step -----------------------------------------------------------------------------------

void NavWorld::Step(float dt) {
    if (!tiles_.mesh) return;
    UpdateObstacles();
    // A paused frame still carves obstacles but moves nobody; the speed limit below divides by dt.
    if (!(dt > 0)) return;

    for (auto& entry : agents_) {
        if (!entry) continue;
        Agent& s = *entry;
        NavMeshAgent* a = s.component.get();
        if (!a) {  // destroyed without being switched off first
            Unplace(s);
            entry.reset();
            continue;
        }
        const Vector3 now = a->transform()->position();
        const bool teleported = (now - s.written).sqrMagnitude() > kTeleportSq;
        if (s.crowd < 0) {
            // Off the mesh: try again whenever the object has been moved.
            if (teleported) Place(s, *a, now);
            continue;
        }
        if (teleported) {
            // Place clears hasPath, so it is remembered here to plan again from the new spot to
            // the same destination.
            const bool hadPath = s.hasPath;
            if (!Place(s, *a, now)) continue;
            dtPolyRef ref = 0;
            Vector3 p;
            if (hadPath && Snap(a->destination_, DestinationExtents(a->height), ref, p)) Plan(s, *a, ref, p);
        }
        const dtCrowdAgentParams want = CrowdParams(*a);
        const dtCrowdAgentParams& have = crowd_->getAgent(s.crowd)->params;
        if (want.radius != have.radius || want.height != have.height || want.maxSpeed != have.maxSpeed ||
            want.maxAcceleration != have.maxAcceleration)
            crowd_->updateAgentParameters(s.crowd, &want);

        Vector3 velocity{};
        // The braking speed is sqrt(2 * acceleration * toStop): acceleration 8 with 0.1 m left
        // gives 1.26 m/s, but a frame of 0.1 s limits it to 0.1 / 0.1 = 1 m/s.
        const float toStop = s.remaining - a->stoppingDistance;
        if (s.hasPath && !a->isStopped() && a->speed > 0 && toStop > kArrive) {
            // Brake so that the stop comes at the stopping distance, and never step past it.
            const float speed =
                std::min({a->speed, std::sqrt(2.0f * std::max(a->acceleration, 0.0f) * toStop), toStop / dt});
            Vector3 dir = s.steer - V(s.corridor.getPos());
            // Steering is horizontal; the height comes from the mesh when the corridor follows the
            // agent.
            dir.y = 0;
            velocity = dir.normalized() * speed;
        }
        crowd_->requestMoveVelocity(s.crowd, F(velocity));
    }

    crowd_->update(dt, nullptr);

    for (auto& entry : agents_) {
        if (!entry || entry->crowd < 0) continue;
        Agent& s = *entry;
        NavMeshAgent* a = s.component.get();
        if (!a) continue;
        // The crowd moved its own position; the planned corridor now follows along the surface, so
        // corners are measured from the new place.
        s.corridor.movePosition(crowd_->getAgent(s.crowd)->npos, query_.get(), &filter_);
        if (s.hasPath) {
            RefreshCorners(s, *a);
            if (s.remaining - a->stoppingDistance <= kArrive) Arrive(s);
        }
        WriteTransform(s, *a, dt);
    }
}

void NavWorld::WriteTransform(Agent& s, NavMeshAgent& a, float dt) {
    Transform* t = a.transform();
    const Vector3 p = V(s.corridor.getPos());
    Vector3 v = V(crowd_->getAgent(s.crowd)->vel);
    // Without the vertical part, walking a slope does not tip the object.
    v.y = 0;
    const Quaternion r = t->rotation();
    Quaternion turned = r;
    // Below 0.01 m/s (1e-4 squared) the direction is too uncertain to turn towards, so the heading
    // is kept.
    if (v.sqrMagnitude() > 1e-4f && a.angularSpeed > 0)
        turned = Quaternion::RotateTowards(r, Quaternion::LookRotation(v), a.angularSpeed * dt);
    if ((p - s.written).sqrMagnitude() < 1e-12f && turned == r) return;  // idle: leave the transform alone
    t->SetPositionAndRotation(p, turned);
    s.written = t->position();
}

}  // namespace drelk

// The navigation components and the NavMesh calls: thin forwards to the world's NavWorld.
#include "engine/core/world.h"
#include "engine/nav/nav_world.h"
#include "platform/navigation.h"

namespace drelk {

namespace {
// Finds the system without insisting on it: the result is null when there is no current world or
// that world holds no NavWorld, and the queries below then answer false.
NavWorld* ExistingNav() {
    World* w = World::Current();
    return w ? w->FindSystem<NavWorld>() : nullptr;
}
}  // namespace

// --- NavMesh ------------------------------------------------------------------------------------

bool NavMesh::Build(int layerMask, const NavMeshBuildSettings& settings) {
    // System() yields a reference where FindSystem() may yield null, so this depends only on there
    // being a current world.
    World* w = World::Current();
    return w && w->System<NavWorld>().Build(layerMask, settings);
}

bool NavMesh::HasMesh() {
    const NavWorld* nav = ExistingNav();
    return nav && nav->hasMesh();
}

bool NavMesh::SamplePosition(Vector3 point, float maxDistance, Vector3& result) {
    const NavWorld* nav = ExistingNav();
    return nav && nav->SamplePosition(point, maxDistance, result);
}

bool NavMesh::CalculatePath(Vector3 from, Vector3 to, std::vector<Vector3>& corners) {
    // Emptied before the lookup, so corners of an earlier path are gone even when no system
    // exists.
    corners.clear();
    const NavWorld* nav = ExistingNav();
    return nav && nav->CalculatePath(from, to, corners);
}

// --- NavMeshAgent -------------------------------------------------------------------------------

void NavMeshAgent::OnEnable() {
    if (World* w = World::Current()) {
        // Kept until OnDisable, so later calls reach the system the agent registered with even if
        // the current world changes.
        nav_ = &w->System<NavWorld>();
        nav_->AddAgent(*this);
    }
}

void NavMeshAgent::OnDisable() {
    // Unregister first: once the pointer is null, the calls below return false or zero, or do
    // nothing.
    if (nav_) nav_->RemoveAgent(*this);
    nav_ = nullptr;
}

bool NavMeshAgent::SetDestination(Vector3 target) { return nav_ && nav_->SetDestination(*this, target); }
void NavMeshAgent::ResetPath() {
    if (nav_) nav_->ResetPath(*this);
}
// An unregistered agent also gives zero, so zero alone does not mean arrival.
float NavMeshAgent::remainingDistance() const { return nav_ ? nav_->RemainingDistance(*this) : 0.0f; }
bool NavMeshAgent::hasPath() const { return nav_ && nav_->HasPath(*this); }
Vector3 NavMeshAgent::velocity() const { return nav_ ? nav_->Velocity(*this) : Vector3{}; }
bool NavMeshAgent::Warp(Vector3 position) { return nav_ && nav_->Warp(*this, position); }
bool NavMeshAgent::isOnNavMesh() const { return nav_ && nav_->OnMesh(*this); }

// --- NavMeshObstacle ----------------------------------------------------------------------------

void NavMeshObstacle::OnEnable() {
    if (World* w = World::Current()) {
        nav_ = &w->System<NavWorld>();
        nav_->AddObstacle(*this);
    }
}

void NavMeshObstacle::OnDisable() {
    // nav_ is still null here if OnEnable found no current world.
    if (nav_) nav_->RemoveObstacle(*this);
    nav_ = nullptr;
}

}  // namespace drelk

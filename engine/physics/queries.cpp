// Rays and overlap tests, and the Physics free functions of platform/physics.h.
#include <algorithm>

#include "engine/physics/bullet_convert.h"
#include "engine/physics/physics_world.h"

namespace drelk {

using namespace physics_detail;

namespace {
// Rays asked for without a length stop here: far beyond any level, short enough that a float
// hit fraction still places the hit to a fraction of a millimetre.
constexpr float kLongestRay = 2000.0f;
}  // namespace

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                           bool hitTriggers) {
    // The nearest hit only: the callback narrows the search as it finds closer ones.
    const Vector3 d = direction.normalized();
    const float length = std::min(maxDistance, kLongestRay);
    if (d == Vector3{} || !(length > 0)) return false;
    SyncMoved();
    struct Nearest final : btCollisionWorld::RayResultCallback {
        PhysicsWorld& w;
        int mask;
        bool triggers;
        int slot = -1;
        btVector3 normal{0, 0, 0};
        Nearest(PhysicsWorld& world, int m, bool t) : w(world), mask(m), triggers(t) {}
        bool Accept(int s) const {
            const ColliderRecord& r = w.colliders_[static_cast<std::size_t>(s)];
            return ((static_cast<unsigned>(mask) >> r.layer) & 1u) != 0 && (triggers || !r.trigger);
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return object->getUserIndex() < 0 || Accept(object->getUserIndex());  // bodies: per child below
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const int s = w.ColliderOf(r.m_collisionObject, child);
            // A hit at the very start is a ray that begins inside the collider: not a hit.
            if (s < 0 || !Accept(s) || r.m_hitFraction <= 0) return m_closestHitFraction;
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            slot = s;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } nearest(*this, layerMask, hitTriggers);
    const btVector3 from = ToBt(origin), to = ToBt(origin + d * length);
    dynamics_->rayTest(from, to, nearest);
    if (nearest.slot < 0) return false;
    hit.distance = nearest.m_closestHitFraction * length;
    hit.point = origin + d * hit.distance;
    hit.normal = FromBt(nearest.normal).normalized();
    hit.collider = colliders_[static_cast<std::size_t>(nearest.slot)].component;
    return true;
}

void PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool hitTriggers,
                              std::vector<RaycastHit>& out) {
    const Vector3 d = direction.normalized();
    const float length = std::min(maxDistance, kLongestRay);
    if (d == Vector3{} || !(length > 0)) return;
    SyncMoved();
    struct Found {
        int slot;
        float fraction;
        btVector3 normal;
    };
    struct All final : btCollisionWorld::RayResultCallback {
        PhysicsWorld& w;
        int mask;
        bool triggers;
        std::vector<Found> found;
        All(PhysicsWorld& world, int m, bool t) : w(world), mask(m), triggers(t) {}
        bool Accept(int s) const {
            const ColliderRecord& r = w.colliders_[static_cast<std::size_t>(s)];
            return ((static_cast<unsigned>(mask) >> r.layer) & 1u) != 0 && (triggers || !r.trigger);
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return object->getUserIndex() < 0 || Accept(object->getUserIndex());
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const int s = w.ColliderOf(r.m_collisionObject, child);
            if (s < 0 || !Accept(s) || r.m_hitFraction <= 0) return m_closestHitFraction;
            m_collisionObject = r.m_collisionObject;
            const btVector3 n = normalInWorldSpace
                                    ? r.m_hitNormalLocal
                                    : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            for (Found& f : found)
                if (f.slot == s) {
                    if (r.m_hitFraction < f.fraction) f = {s, r.m_hitFraction, n};
                    return m_closestHitFraction;
                }
            found.push_back({s, r.m_hitFraction, n});
            return m_closestHitFraction;  // keep looking along the whole ray
        }
    } all(*this, layerMask, hitTriggers);
    dynamics_->rayTest(ToBt(origin), ToBt(origin + d * length), all);
    std::sort(all.found.begin(), all.found.end(),
              [](const Found& a, const Found& b) { return a.fraction < b.fraction; });
    for (const Found& f : all.found) {
        RaycastHit h;
        h.distance = f.fraction * length;
        h.point = origin + d * h.distance;
        h.normal = FromBt(f.normal).normalized();
        h.collider = colliders_[static_cast<std::size_t>(f.slot)].component;
        out.push_back(h);
    }
}

void PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask, std::vector<Collider*>& out) {
    if (!(radius >= 0)) return;
    SyncMoved();
    btSphereShape sphere(std::max(radius, 1e-4f));
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
    struct Overlaps final : btCollisionWorld::ContactResultCallback {
        PhysicsWorld& w;
        const btCollisionObject* probe;
        int mask;
        std::vector<int> slots;
        Overlaps(PhysicsWorld& world, const btCollisionObject* p, int m) : w(world), probe(p), mask(m) {}
        bool Accept(int s) const {
            return ((static_cast<unsigned>(mask) >> w.colliders_[static_cast<std::size_t>(s)].layer) & 1u) != 0;
        }
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return object->getUserIndex() < 0 || Accept(object->getUserIndex());
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                                 const btCollisionObjectWrapper* b, int, int indexB) override {
            if (cp.getDistance() > 0) return 0;
            const bool probeFirst = a->getCollisionObject() == probe;
            const int s = w.ColliderOf(probeFirst ? b->getCollisionObject() : a->getCollisionObject(),
                                       probeFirst ? indexB : indexA);
            if (s >= 0 && Accept(s) && std::find(slots.begin(), slots.end(), s) == slots.end()) slots.push_back(s);
            return 0;
        }
    } overlaps(*this, &probe, layerMask);
    dynamics_->contactTest(&probe, overlaps);
    for (int s : overlaps.slots) out.push_back(colliders_[static_cast<std::size_t>(s)].component);
}

// --- Physics free functions -------------------------------------------------------------------

namespace Physics {

bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask, bool hitTriggers) {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p && p->Raycast(origin, direction, hit, maxDistance, layerMask, hitTriggers);
}

std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                   bool hitTriggers) {
    std::vector<RaycastHit> hits;
    if (PhysicsWorld* p = PhysicsWorld::Current())
        p->RaycastAll(origin, direction, maxDistance, layerMask, hitTriggers, hits);
    return hits;
}

std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask) {
    std::vector<Collider*> found;
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->OverlapSphere(center, radius, layerMask, found);
    return found;
}

void IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->IgnoreLayerCollision(layer1, layer2, ignore);
}

bool GetIgnoreLayerCollision(int layer1, int layer2) {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p && p->IgnoresLayerCollision(layer1, layer2);
}

Vector3 gravity() {
    PhysicsWorld* p = PhysicsWorld::Current();
    return p ? p->gravity() : Vector3{0, -9.81f, 0};
}

void SetGravity(Vector3 g) {
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->SetGravity(g);
}

}  // namespace Physics

}  // namespace drelk

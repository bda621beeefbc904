// Rays and overlap tests, and the Physics free functions of platform/physics.h.
#include <algorithm>
#include <cmath>

#include "engine/physics/bullet_convert.h"
#include "engine/physics/physics_world.h"

namespace drelk {

using namespace physics_detail;

namespace {
// Rays asked for without a length stop here: far beyond any level, short enough that a float
// hit fraction still places the hit to a fraction of a millimetre.
constexpr float kLongestRay = 2000.0f;

// Bullet meets a ray with a box or a sphere by a general convex cast (an iterative search);
// the slab and the quadratic give the same hit directly, several times faster. A ray that
// starts inside is no hit either way.
bool RayBox(const btBoxShape& box, const btTransform& pose, const btVector3& from, const btVector3& to,
            btScalar& fraction, btVector3& normal) {
    // The ray is taken into the box's own frame, where the box is centred and axis-aligned. `d`
    // keeps its full length, so every `t` below is already a fraction of from-to, as Bullet's hit
    // fractions are.
    const btTransform inverse = pose.inverse();
    const btVector3 a = inverse * from, d = inverse * to - a;
    // `enter` is the latest entry into any slab and `leave` the earliest exit; the ray is inside
    // the box only between them. With a half size of 1, a[0] = -5 and d[0] = 10, the x slab gives
    // 0.4 and 0.6.
    const btVector3 half = box.getHalfExtentsWithMargin();
    btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        // A ray this close to parallel never crosses the slab's planes, so the axis can only rule
        // the box out. Dividing here could give 0/0 for a start right on a face.
        if (std::fabs(d[i]) < 1e-12f) {
            if (a[i] < -half[i] || a[i] > half[i]) return false;
            continue;
        }
        btScalar t0 = (-half[i] - a[i]) / d[i], t1 = (half[i] - a[i]) / d[i];
        // Going down the axis meets the positive face first, so the two are put in order of
        // travel.
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            // The slab entered last holds the face that is struck; its axis gives the normal.
            axis = i;
        }
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    // No axis means the ray has no length. An `enter` at or below zero is a start inside or on the
    // box, or a box behind the start; above 1 the box lies past the ray's end.
    if (axis < 0 || enter <= 0 || enter > 1) return false;
    btVector3 n(0, 0, 0);
    // The struck face looks back against the ray: travel towards +x gives the normal -x.
    n[axis] = d[axis] > 0 ? -1 : 1;
    fraction = enter;
    normal = pose.getBasis() * n;
    return true;
}

// Solves |m + d*t| = r for the smaller root, with `b` as half the usual linear term so that the
// factors of 2 and 4 drop out. With m = (-5, 0, 0), d = (10, 0, 0) and r = 1: a = 100, b = -50, c
// = 24, disc = 100, so t = (50 - 10) / 100 = 0.4 and the normal is (-1, 0, 0).
bool RaySphere(const btSphereShape& sphere, const btTransform& pose, const btVector3& from, const btVector3& to,
               btScalar& fraction, btVector3& normal) {
    const btVector3 d = to - from, m = from - pose.getOrigin();
    const btScalar r = sphere.getRadius();
    const btScalar a = d.length2(), b = m.dot(d), c = m.length2() - r * r;
    if (c <= 0 || a <= 0 || b > 0) return false;  // inside, no length, or heading away
    const btScalar disc = b * b - a * c;
    if (disc < 0) return false;
    const btScalar t = (-b - std::sqrt(disc)) / a;
    if (t <= 0 || t > 1) return false;
    fraction = t;
    // The hit point relative to the centre has length r, so dividing by r makes it a unit vector.
    normal = (m + d * t) / r;
    return true;
}

// Walks the broadphase along the ray like Bullet's own ray test, meeting boxes and spheres
// directly and handing every other shape to Bullet's narrow phase.
struct RayWalk final : btBroadphaseRayCallback {
    // The box and sphere tests use the plain end points; Bullet's narrow phase wants the same ends
    // as poses without rotation.
    btVector3 from, to;
    btTransform fromPose, toPose;
    btCollisionWorld::RayResultCallback& result;
    RayWalk(const btVector3& f, const btVector3& t, btCollisionWorld::RayResultCallback& r)
        : from(f), to(t), fromPose(btQuaternion::getIdentity(), f), toPose(btQuaternion::getIdentity(), t), result(r) {
        // The broadphase tests its tree's boxes with these base class fields, so they must be
        // filled before rayTest. `from` and `to` must differ, as the direction is normalised here;
        // both callers turn away zero directions and lengths first.
        btVector3 dir = (t - f).normalized();
        // A zero component gets a huge inverse instead of a division by zero.
        m_rayDirectionInverse[0] = dir[0] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[0];
        m_rayDirectionInverse[1] = dir[1] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[1];
        m_rayDirectionInverse[2] = dir[2] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[2];
        m_signs[0] = m_rayDirectionInverse[0] < 0;
        m_signs[1] = m_rayDirectionInverse[1] < 0;
        m_signs[2] = m_rayDirectionInverse[2] < 0;
        // The direction is a unit vector, so this is the ray's length and bounds the walk.
        m_lambda_max = dir.dot(t - f);
    }
    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == 0) return false;
        auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // The callback's filter runs before any shape test, so filtered objects cost no narrow
        // phase work.
        if (!result.needsCollision(object->getBroadphaseHandle())) return true;
        const btCollisionShape* shape = object->getCollisionShape();
        btScalar fraction = 1;
        btVector3 normal;
        bool hit = false;
        switch (shape->getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                hit = RayBox(*static_cast<const btBoxShape*>(shape), object->getWorldTransform(), from, to, fraction,
                             normal);
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                hit = RaySphere(*static_cast<const btSphereShape*>(shape), object->getWorldTransform(), from, to,
                                fraction, normal);
                break;
            default:
                // Compounds, hulls and capsules end up here. Bullet calls addSingleResult itself
                // for what it hits, with the child's index for a compound, so the shared reporting
                // below must be skipped.
                btCollisionWorld::rayTestSingle(fromPose, toPose, object, shape, object->getWorldTransform(), result);
                return true;
        }
        // With the nearest-hit callback the limit shrinks as hits are accepted, and farther shapes
        // drop out here. RaycastAll leaves it at its starting value, so there it drops nothing for
        // being farther than another hit.
        if (hit && fraction < result.m_closestHitFraction) {
            // No shape info is passed, so the callback sees child -1; `true` says that the normal
            // is already in world space.
            btCollisionWorld::LocalRayResult local(object, nullptr, normal, fraction);
            result.addSingleResult(local, true);
        }
        return true;
    }
};
}  // namespace

// `hit` is written only when something is found; on false the caller's value is left as it was.
bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                           bool hitTriggers) {
    // The nearest hit only: the callback narrows the search as it finds closer ones.
    const Vector3 d = direction.normalized();
    // An infinite distance becomes kLongestRay. The negated test below also turns away NaN, which
    // a plain `length <= 0` would let through.
    const float length = std::min(maxDistance, kLongestRay);
    if (d == Vector3{} || !(length > 0)) return false;
    // This must come before the walk: the callback reads layers and trigger flags from the
    // records, and the broadphase needs the moved boxes. Triggers of moved bodies are placed only
    // if this ray can hit them.
    SyncMoved(hitTriggers);
    struct Nearest final : btCollisionWorld::RayResultCallback {
        PhysicsWorld& w;
        int mask;
        bool triggers;
        int slot = -1;
        btVector3 normal{0, 0, 0};
        Nearest(PhysicsWorld& world, int m, bool t) : w(world), mask(m), triggers(t) {}
        bool Accept(int s) const {
            const ColliderRecord& r = w.colliders_[static_cast<std::size_t>(s)];
            // Bit n of the mask stands for layer n: a mask of 5 takes layers 0 and 2.
            return ((static_cast<unsigned>(mask) >> r.layer) & 1u) != 0 && (triggers || !r.trigger);
        }
        // This replaces Bullet's own group and mask test, so the layer collision matrix has no
        // effect on rays; only the caller's mask and the trigger flag count.
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            return object->getUserIndex() < 0 || Accept(object->getUserIndex());  // bodies: per child below
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
            // For a compound, Bullet puts the child's index in m_triangleIndex; ColliderOf turns
            // object and child into a collider slot.
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const int s = w.ColliderOf(r.m_collisionObject, child);
            // A hit at the very start is a ray that begins inside the collider: not a hit.
            if (s < 0 || !Accept(s) || r.m_hitFraction <= 0) return m_closestHitFraction;
            // Only an accepted hit shortens the search. A child on an unwanted layer leaves the
            // limit alone, so a collider behind it can still be found.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            slot = s;
            normal = normalInWorldSpace ? r.m_hitNormalLocal
                                        : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            return r.m_hitFraction;
        }
    } nearest(*this, layerMask, hitTriggers);
    const btVector3 from = ToBt(origin), to = ToBt(origin + d * length);
    RayWalk walk(from, to, nearest);
    broadphase_->rayTest(from, to, walk);
    if (nearest.slot < 0) return false;
    // `d` is a unit vector and the fraction is of the whole segment, so a fraction of 0.25 on a
    // ray of 20 is a distance of 5.
    hit.distance = nearest.m_closestHitFraction * length;
    hit.point = origin + d * hit.distance;
    hit.normal = FromBt(nearest.normal).normalized();
    hit.collider = colliders_[static_cast<std::size_t>(nearest.slot)].component;
    return true;
}

// Hits are gathered in broadphase order in a local list, one for each collider, then sorted and
// appended. What `out` already holds stays in front and is not sorted in; hits at equal distances
// come in no fixed order.
void PhysicsWorld::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool hitTriggers,
                              std::vector<RaycastHit>& out) {
    const Vector3 d = direction.normalized();
    const float length = std::min(maxDistance, kLongestRay);
    if (d == Vector3{} || !(length > 0)) return;
    SyncMoved(hitTriggers);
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
                    // A collider reported more than once keeps its nearest hit.
                    if (r.m_hitFraction < f.fraction) f = {s, r.m_hitFraction, n};
                    return m_closestHitFraction;
                }
            found.push_back({s, r.m_hitFraction, n});
            return m_closestHitFraction;  // keep looking along the whole ray
        }
    } all(*this, layerMask, hitTriggers);
    RayWalk walk(ToBt(origin), ToBt(origin + d * length), all);
    broadphase_->rayTest(walk.from, walk.to, walk);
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

// The layer mask is the only filter, so triggers are found too, and the sync has to place them.
// Colliders are appended in the order Bullet reports them, not by distance.
void PhysicsWorld::OverlapSphere(Vector3 center, float radius, int layerMask, std::vector<Collider*>& out) {
    // Written this way round, the test refuses NaN as well as negative radii. Zero is allowed and
    // acts as a tiny sphere.
    if (!(radius >= 0)) return;
    SyncMoved();
    btSphereShape sphere(std::max(radius, 1e-4f));
    // The probe is never added to the world; it lives on the stack for this one contact test.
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
            // Bullet also reports points where the shapes are close but still apart; a positive
            // distance is such a gap, not an overlap.
            if (cp.getDistance() > 0) return 0;
            // Bullet may pass the pair in either order, so the probe is looked for and the other
            // side's object and child index are used.
            const bool probeFirst = a->getCollisionObject() == probe;
            const int s = w.ColliderOf(probeFirst ? b->getCollisionObject() : a->getCollisionObject(),
                                       probeFirst ? indexB : indexA);
            // One collider can give several contact points, so its slot is kept once.
            if (s >= 0 && Accept(s) && std::find(slots.begin(), slots.end(), s) == slots.end()) slots.push_back(s);
            return 0;
        }
    } overlaps(*this, &probe, layerMask);
    dynamics_->contactTest(&probe, overlaps);
    for (int s : overlaps.slots) out.push_back(colliders_[static_cast<std::size_t>(s)].component);
}

// --- Physics free functions -------------------------------------------------------------------

namespace Physics {

// Without a current world there is nothing to hit, and `hit` is left alone.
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
    // Without a world this answers with the same value a new PhysicsWorld starts from.
    return p ? p->gravity() : Vector3{0, -9.81f, 0};
}

void SetGravity(Vector3 g) {
    // With no current world the value is dropped, not kept for a world made later.
    if (PhysicsWorld* p = PhysicsWorld::Current()) p->SetGravity(g);
}

}  // namespace Physics

}  // namespace drelk

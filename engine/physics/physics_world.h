#pragma once
// The physics system of one world: a Bullet dynamics world kept in step with the scene's
// colliders, bodies and joints. Engine-internal; game code uses platform/physics.h.
//
// Sections: records · the system (joining, step, settings, queries, access for components).
//
// How the scene maps onto Bullet:
//  - a Rigidbody is one btRigidBody. Its solid colliders (on its object, and on descendants with
//    no nearer body) make its shape: the collider's own shape when there is one, centred on the
//    body's origin, else a compound of them all;
//  - a static solid collider, and every trigger, is a collision object of its own; a trigger
//    that belongs to a body follows the body's pose;
//  - a layer is a broadphase group bit and the layer's row of the collision matrix its mask,
//    tested both ways; the pair filter also drops pairs inside one body, pairs of two static
//    things and solid pairs with no dynamic body.
//
// Joining is lazy: a component that joins is only recorded, and the next sync finds each new
// collider's owner and builds what changed, so a tree activated in one go (its components in any
// order) is resolved once. Leaving takes effect at once, because the component is going away.
//
// Syncs keep Bullet in step with the scene:
//  - Sync (tests and tools) compares every record's transform chain (`Transform::changeCount`),
//    layer, geometry fields and body settings with what was last applied;
//  - the step runs SyncMoved for what moved, then looks at each record's fields and layer only
//    (what can change without a move), walking no transform chain; the triggers of the bodies
//    that moved follow them just before Bullet steps;
//  - a query runs SyncMoved, which looks only at what the world's change list
//    (`TransformChanges`) names since the last sync: each listed transform and the records at or
//    under it (found through a table by transform handle; what a listed transform's subtree
//    holds is remembered until a record joins or leaves in it or it gains or loses a child, so
//    a moving character's bones are not walked every query), plus joins, leaves and the layer
//    matrix. With nothing listed it does no work per record. Triggers that did not move are not
//    looked at, nor are the triggers of moved bodies placed unless the query can meet
//    triggers. Fields written without a move (a collider's size, a body's mass field) are applied
//    by the next step, or by a query once the object moves.
//
// The broadphase pairs what moved once, inside Bullet's step (deferred pairing), not on every
// bounds update: a query's bring-up moves boxes in the tree but finds no pairs.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/world.h"
#include "engine/physics/contacts.h"
#include "platform/physics.h"

namespace drelk {

namespace physics_detail {

enum class ShapeKind : std::uint8_t { None, Box, Sphere, Capsule, Hull };

/// What a collider's Bullet shape is built from (the lossy scale is kept beside it, as it is
/// only read when the transform chain changed).
struct ShapeKey {
    ShapeKind kind = ShapeKind::None;
    Vector3 center{};
    Vector3 dims{};                // box size; sphere (radius); capsule (radius, height)
    int direction = 1;             // capsule axis
    const void* source = nullptr;  // hull: the storage its points come from
    std::size_t count = 0;         // hull: how many points
    bool operator==(const ShapeKey&) const = default;
};

struct ColliderRecord {
    Collider* component = nullptr;  // none: a free slot
    int watch = 0;                  // its transform's handle slot (the watch table's index)
    int nextOnObject = -1;          // the next collider record on the same transform
    std::uint32_t serial = 0;       // unique per join, so a reused slot is never mistaken
    ShapeKind kind = ShapeKind::None;
    bool pending = true;        // owner and placement to be (re)resolved in Sync
    bool trigger = false;       // as placed
    int layer = 0;              // the collider object's layer, as last read
    int body = -1;              // owning body's slot, -1 when static
    int child = -1;             // index in the owning body's solids (solid members only)
    std::uint32_t version = 0;  // transform chain up to the owner (or the root)
    ShapeKey key;
    Vector3 scale{1, 1, 1};
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;        // own object: static solid, or any trigger
    btTransform inBody = btTransform::getIdentity();  // pose in the owner's frame
};

struct BodyRecord {
    Rigidbody* component = nullptr;  // none: a free slot
    int watch = 0;                   // its transform's handle slot
    int nextOnObject = -1;           // the next body record on the same transform
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;  // when the shape is more than one collider
    std::vector<int> solids;                    // collider slots, in compound child order
    std::vector<int> triggers;                  // collider slots that follow this body
    bool inWorld = false;
    bool shapeDirty = true;
    bool adopt = true;  // just joined: colliders below may belong to it now
    std::uint32_t version = 0;
    Vector3 scale{1, 1, 1};
    // The component's settings as last applied.
    float mass = 0, drag = -1, angularDrag = -1, sleepThreshold = -1;
    bool useGravity = false, kinematic = false, freezeRotation = false;
    int layer = 0;
    // What waits for the next step.
    Vector3 force{}, acceleration{}, impulse{}, velocityChange{};
    Vector3 torque{}, angularAcceleration{}, angularImpulse{}, angularVelocityChange{};
    bool hasForces = false;
    bool hasMove = false;  // MovePosition / MoveRotation given since the last step
    bool moved = false;    // a kinematic move was applied: write the pose back after the step
    btTransform moveTarget = btTransform::getIdentity();
    btVector3 stepVelocity{0, 0, 0};  // linear velocity going into the last step
    bool wasActive = true;
};

struct JointRecord {
    CharacterJoint* component = nullptr;  // none: a free slot
    std::unique_ptr<btConeTwistConstraint> constraint;
    int bodyA = -1, bodyB = -1;  // body slots joined (bodyB -1: the world)
};

/// The records on one transform, by the transform's handle slot (the generation tells a reused
/// slot from the transform the records were made for).
struct Watch {
    std::uint32_t generation = 0;
    int collider = -1;  // first collider record, linked by ColliderRecord::nextOnObject
    int body = -1;      // first body record, linked by BodyRecord::nextOnObject
};

/// A number that changes whenever any transform from `t` up to (not including) `stop` changes
/// locally, or the chain itself changes (re-parenting touches the moved transform).
inline std::uint32_t ChainVersion(const Transform* t, const Transform* stop) {
    std::uint32_t h = 2166136261u;
    for (; t && t != stop; t = t->parent()) {
        h = (h ^ t->changeCount()) * 16777619u;
        h = (h ^ static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(t) >> 4)) * 16777619u;
    }
    return h;
}

}  // namespace physics_detail

class PhysicsWorld final : public World::SystemBase {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The physics of the current world, made on first use; nullptr when there is no world.
    static PhysicsWorld* Current();
    /// The physics world a collider, body or joint is in, or nullptr while it is in none; and
    /// its record's slot there (-1 while in none). Kept here, by the component's handle, so the
    /// components' header shows only what game code uses.
    static PhysicsWorld* Of(const Component& c);
    static int SlotOf(const Component& c);

    // --- components join and leave ------------------------------------------------------------
    void Join(Collider& c);
    void Leave(Collider& c);
    void Join(Rigidbody& b);
    void Leave(Rigidbody& b);
    void Join(CharacterJoint& j);
    void Leave(CharacterJoint& j);

    // --- the step -----------------------------------------------------------------------------
    /// One fixed step of `seconds`: the step's sync, the forces given since the last step, one Bullet step,
    /// poses written back, then trigger and collision callbacks. Runs from the FixedStep hook.
    void Step(float seconds);
    /// Brings Bullet up to date with the scene (joins, moved transforms, changed fields).
    void Sync();
    /// Brings Bullet up to date with what moved, joined, left or changed layer since the last
    /// sync (queries run it): see the header comment.
    /// `withTriggers` false leaves the triggers of bodies that moved where they were until
    /// something asks for triggers (a ray that hits them, an overlap, their bounds) or the step.
    void SyncMoved(bool withTriggers = true);
    /// Records looked at by either sync so far (tests check a query in a still world does none).
    std::uint64_t recordVisits() const { return recordVisits_; }

    // --- settings -----------------------------------------------------------------------------
    Vector3 gravity() const { return gravity_; }
    void SetGravity(Vector3 g);
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool IgnoresLayerCollision(int a, int b) const;

    // --- queries (each runs SyncMoved first) ------------------------------------------------
    bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                 bool hitTriggers);
    /// Appends every hit, nearest first.
    void RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, bool hitTriggers,
                    std::vector<RaycastHit>& out);
    void OverlapSphere(Vector3 center, float radius, int layerMask, std::vector<Collider*>& out);

    // --- access for the components' members ---------------------------------------------------
    physics_detail::BodyRecord& body(const Rigidbody& b) { return bodies_[static_cast<std::size_t>(SlotOf(b))]; }
    Rigidbody* AttachedBody(const Collider& c);
    Bounds BoundsOf(const Collider& c);
    /// Applies a body's changed fields now (the setters call it).
    void Refresh(Rigidbody& b);
    bool Connected(const CharacterJoint& j) const;

    /// The Bullet world (tests and benchmarks look inside).
    btDiscreteDynamicsWorld& bullet() { return *dynamics_; }

private:
    using ColliderRecord = physics_detail::ColliderRecord;
    using BodyRecord = physics_detail::BodyRecord;
    using JointRecord = physics_detail::JointRecord;

    // Pair filter: groups and masks both ways, plus the rules in the header comment.
    struct PairFilter final : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    // Membership (see Of): the component is in this world at `slot`; it is in none.
    void Enlist(const Component& c, int slot);
    static void Discharge(const Component& c);

    // Sync parts.
    std::uint32_t TakeChanges();  // empties the change list; returns its generation
    void Gather(Transform& top);
    void ForgetGathered(const Transform* t);  // what is kept for t and its ancestors
    void ForgetRelinked();                    // ... for the change list's relinked transforms
    void MarkPending(int slot);
    void MarkReshape(int body);
    void ConfigureDirty();
    void FollowBody(BodyRecord& b);
    void WatchCollider(int slot);
    void UnwatchCollider(int slot);
    void WatchBody(int slot);
    void UnwatchBody(int slot);
    physics_detail::Watch* WatchOf(const Transform& t);
    void CheckCollider(ColliderRecord& r);
    void ResolveStructure();
    void Resolve(int slot);
    int FindOwner(const Collider& c) const;
    void Place(int slot, int owner);
    void Unplace(int slot);
    void UpdatePose(ColliderRecord& r);
    /// Applies a body's settings fields and layer where they changed since they were last read.
    void SyncBodyFields(BodyRecord& b);
    void SyncBody(int slot);
    void Configure(BodyRecord& b);
    void ApplySettings(BodyRecord& b);
    void Teleport(BodyRecord& b);
    void FollowBodies();
    void FollowMoved();  // the triggers of the bodies in follow_
    void SyncForStep();
    void BuildJoints();
    void DropJoint(JointRecord& j);
    void RefreshAllFilters();

    // Step parts.
    void ApplyForces(float seconds);
    void WriteBack();
    void CollectContacts();
    void Deliver();

    // Helpers.
    int ColliderOf(const btCollisionObject* object, int childIndex) const;
    bool Alive(int slot, std::uint32_t serial) const;
    btTransform ColliderPose(const Collider& c, const physics_detail::ShapeKey& key) const;
    btTransform BodyPose(const BodyRecord& b) const;
    int GroupOf(int layer) const { return static_cast<int>(1u << layer); }
    int MaskOf(int layer) const { return static_cast<int>(masks_[layer]); }
    void SetFilter(btCollisionObject& object, int group, int mask);
    /// Wakes the sleeping bodies near an object (Bullet does not when what they rest on moves,
    /// goes or stops colliding).
    void WakeAround(const btCollisionObject& object);

    World& world_;
    Vector3 gravity_{0, -9.81f, 0};
    std::uint32_t masks_[32];
    bool matrixDirty_ = false;
    bool structureDirty_ = false;
    bool jointsDirty_ = false;
    std::uint32_t nextSerial_ = 1;

    std::vector<ColliderRecord> colliders_;
    std::vector<BodyRecord> bodies_;
    std::vector<JointRecord> joints_;
    std::vector<int> freeColliders_, freeBodies_, freeJoints_;

    // What the syncs work through (slots; sorted before use so the order is the slot order a
    // full pass would take, whatever order things changed in).
    TransformChanges& changes_;
    std::vector<RefBase> moved_;                 // the change list being worked through
    std::vector<physics_detail::Watch> watches_;  // by transform handle slot
    std::vector<int> pending_;                   // collider slots to resolve
    std::vector<int> adopt_;                     // bodies just joined
    std::vector<int> reshape_;                   // bodies whose shape is to be built again
    std::vector<int> movedBodies_, movedColliders_;
    std::vector<int> follow_;  // bodies whose triggers are to follow their moves
    std::vector<Transform*> walk_;
    // What Gather found under a transform (by handle slot; generation 0: nothing kept), kept
    // until a record joins or leaves at or under it or its subtree gains or loses a child.
    struct Gathered {
        std::uint32_t generation = 0;
        std::vector<int> bodies, colliders;
    };
    std::vector<Gathered> gathered_;
    std::uint64_t recordVisits_ = 0;

    ContactTracker contacts_;
    std::vector<ContactEvent> events_;

    // Bullet, in construction order (destroyed in reverse).
    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<btDbvtBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> dynamics_;
    PairFilter filter_;
    btEmptyShape emptyShape_;  // the shape of a body with no solid collider
};

}  // namespace drelk

#pragma once
/// Rigid-body physics: bodies, colliders, triggers, rays, joints and layer filtering.
///
/// Units: metres, seconds, kilograms; forces in newtons, torques in newton-metres, angles at
/// this interface in degrees except angular velocities (rad/s). The step runs in the engine's
/// fixed step (0.02 s) after FixedUpdate; forces and torques given between steps apply at the
/// next step. Transforms and bodies stay in sync both ways: moving a kinematic or static
/// object's transform moves its collider (rays see the new place at once); dynamic bodies write
/// their pose back after each step. Queries see at once what moved, was re-parented, joined,
/// left or changed layer since the last query; in a world where nothing did, a query costs the
/// ray test alone.
///
/// Components join the physics world when enabled on an active object and leave it when
/// disabled, deactivated or destroyed (a collider that leaves reports no trigger exit).
///
/// Colliders on child objects belong to the nearest ancestor's Rigidbody (a compound body);
/// colliders with no Rigidbody above them are static. A compound body's solid colliders take
/// part in contacts on the body object's layer; rays and triggers use each collider's own
/// layer. A trigger contact is reported when two colliders begin (or end) to overlap, at least
/// one a trigger and one with a body (kinematic counts), to every component of both objects
/// (Component::OnTriggerEnter / OnTriggerExit), once per begun overlap, in the fixed step.
/// Solid contacts (at least one body dynamic) raise OnCollisionEnter once per begun contact.
/// Contacts go to the components of the collider's object and, when that is another object,
/// of its body's object. Layers 0-31; IgnoreLayerCollision pairs filter contacts, and layer
/// masks filter rays.
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/mesh.h"

namespace drelk {

enum class ForceMode {
    Force,           ///< newtons, scaled by the step time and the mass
    Acceleration,    ///< m/s², scaled by the step time, mass ignored
    Impulse,         ///< N·s, scaled by the mass
    VelocityChange,  ///< m/s, mass ignored
};

class Rigidbody;

class Collider : public Component {
    DRELK_COMPONENT(Collider, Component)
public:
    bool isTrigger = false;
    /// The body this collider belongs to (nearest ancestor's), or nullptr when static.
    Rigidbody* attachedRigidbody() const;
    /// World-space bounding box (zero size at the object's position while not in the world).
    Bounds bounds() const;
    static void Describe(TypeBuilder<Collider>& t) { t.Field("isTrigger", &Collider::isTrigger); }

    void OnEnable() override;
    void OnDisable() override;
};

/// Geometry fields of the collider types below (and `isTrigger`) may change at run time: the
/// shape is rebuilt before the next step (queries see it earlier only if the object moved).
/// Sizes are in the object's local space (scaled by its lossy
/// scale).
class BoxCollider : public Collider {
    DRELK_COMPONENT(BoxCollider, Collider)
public:
    Vector3 center{};
    Vector3 size{1, 1, 1};
    static void Describe(TypeBuilder<BoxCollider>& t) {
        t.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
    }
};

class SphereCollider : public Collider {
    DRELK_COMPONENT(SphereCollider, Collider)
public:
    Vector3 center{};
    float radius = 0.5f;  ///< scaled by the largest axis of the lossy scale
    static void Describe(TypeBuilder<SphereCollider>& t) {
        t.Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
    }
};

class CapsuleCollider : public Collider {
    DRELK_COMPONENT(CapsuleCollider, Collider)
public:
    Vector3 center{};
    float radius = 0.5f;
    float height = 2.0f;  ///< end to end, caps included
    int direction = 1;    ///< axis: 0 X, 1 Y, 2 Z
    static void Describe(TypeBuilder<CapsuleCollider>& t) {
        t.Field("center", &CapsuleCollider::center)
            .Field("radius", &CapsuleCollider::radius)
            .Field("height", &CapsuleCollider::height)
            .Field("direction", &CapsuleCollider::direction);
    }
};

/// A convex hull collider: from `points` when given, else from the object's MeshFilter mesh
/// (read when the collider joins, and again when the MeshFilter's mesh or the number of points
/// changes). Always a convex hull, whatever `convex` says. No points and no mesh: no shape.
class MeshCollider : public Collider {
    DRELK_COMPONENT(MeshCollider, Collider)
public:
    bool convex = true;
    std::vector<Vector3> points;  ///< local space; empty: use the MeshFilter's vertices
    static void Describe(TypeBuilder<MeshCollider>& t) { t.Field("convex", &MeshCollider::convex); }
};

/// A simulated body. Its fields may be written at any time (they are applied at the next step);
/// the setters below apply at once.
class Rigidbody : public Component {
    DRELK_COMPONENT(Rigidbody, Component)
public:
    float mass = 1.0f;          ///< kg
    float drag = 0.0f;          ///< 1/s: linear velocity decays as exp(-drag·t)
    float angularDrag = 0.05f;  ///< 1/s: angular velocity decays as exp(-angularDrag·t)
    bool useGravity = true;
    /// Kinematic bodies are moved by their transform or MovePosition, never by forces.
    bool isKinematic = false;
    float maxAngularVelocity = 7.0f;  ///< rad/s
    /// Mass-normalised kinetic energy (m²/s², ½v²) below which a resting body may sleep after a
    /// while; 0 keeps the body always awake.
    float sleepThreshold = 0.005f;
    /// Contacts and forces never turn the body (a character that must stay upright); it still
    /// turns by MoveRotation and by its transform.
    bool freezeRotation = false;

    bool kinematic() const { return isKinematic; }
    void SetKinematic(bool on);
    void SetUseGravity(bool on);
    void SetMass(float kg);
    Vector3 velocity() const;  ///< m/s
    /// Ignored for kinematic bodies (their velocity comes from their moves).
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  ///< rad/s
    void SetAngularVelocity(Vector3 w);
    /// Applied at the next physics step (ignored for kinematic bodies and out of the world).
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// `force` in the body's local axes.
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    /// World axes. Force and Impulse modes go through the inertia; the others do not.
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    /// A force at a world point: the force on the body plus the torque about its origin.
    void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    /// A push away from `center` fading to 0 at `radius` (no fading when radius is 0), lifted by
    /// `upwardsModifier` (the push is aimed from that far below the centre).
    void AddExplosionForce(float force, Vector3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);
    /// Moves to the pose at the next step. A kinematic body travels there during the step
    /// (pushing what is in the way) and its transform follows after it; a dynamic body is placed
    /// there, keeping its velocity.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    /// The body's pose in the physics world (the transform's while not in the world).
    Vector3 position() const;
    Quaternion rotation() const;
    void WakeUp();

    static void Describe(TypeBuilder<Rigidbody>& t) {
        t.Field("mass", &Rigidbody::mass)
            .Field("drag", &Rigidbody::drag)
            .Field("angularDrag", &Rigidbody::angularDrag)
            .Field("useGravity", &Rigidbody::useGravity)
            .Field("isKinematic", &Rigidbody::isKinematic)
            .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
            .Field("sleepThreshold", &Rigidbody::sleepThreshold)
            .Field("freezeRotation", &Rigidbody::freezeRotation);
    }

    void OnEnable() override;
    void OnDisable() override;
};

/// A ball-and-socket joint with a swing cone and a twist range between this object's body and
/// `connectedBody` (for ragdolls); with no connected body, to a fixed point in the world. The
/// two bodies do not collide with each other while joined. The fields are read when the joint
/// is made (when it joins, or when a missing body comes back). Destroying or disabling the
/// component frees the limb.
class CharacterJoint : public Component {
    DRELK_COMPONENT(CharacterJoint, Component)
public:
    Ref<Rigidbody> connectedBody;
    Vector3 anchor{};          ///< local to this object
    Vector3 axis{1, 0, 0};     ///< twist axis, local
    float swingLimit = 40.0f;  ///< degrees
    float twistLimit = 30.0f;  ///< degrees, each way
    static void Describe(TypeBuilder<CharacterJoint>& t) {
        t.Field("connectedBody", &CharacterJoint::connectedBody)
            .Field("anchor", &CharacterJoint::anchor)
            .Field("axis", &CharacterJoint::axis)
            .Field("swingLimit", &CharacterJoint::swingLimit)
            .Field("twistLimit", &CharacterJoint::twistLimit);
    }

    /// True while the joint holds its two bodies together.
    bool connected() const;

    void OnEnable() override;
    void OnDisable() override;
};

struct RaycastHit {
    Vector3 point{};
    Vector3 normal{};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
    Transform* transform() const { return collider ? collider->transform() : nullptr; }
};

struct Collision {
    Collider* collider = nullptr;  ///< the other object's collider
    /// The other collider's velocity relative to this one's as they met (before the contact
    /// acted), m/s.
    Vector3 relativeVelocity{};
    Vector3 point{};  ///< a world point of the contact
};

namespace Physics {
inline constexpr int kAllLayers = ~0;
/// First hit along the ray within maxDistance on the masked layers (triggers included unless
/// `hitTriggers` is false). Colliders the ray starts inside are not hit. `direction` need not
/// be unit length; a zero direction hits nothing.
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
             int layerMask = kAllLayers, bool hitTriggers = true);
/// Every hit, nearest first (one per collider).
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                   int layerMask = kAllLayers, bool hitTriggers = true);
/// Colliders (triggers included) that overlap the sphere, each once.
std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = kAllLayers);
/// Two-way: contacts between the layers stop (or start again). Layers outside 0..31 are
/// ignored with a log line.
void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
bool GetIgnoreLayerCollision(int layer1, int layer2);
Vector3 gravity();  ///< m/s², default (0, -9.81, 0)
void SetGravity(Vector3 g);
}  // namespace Physics

}  // namespace drelk

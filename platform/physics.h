#pragma once
/// Rigid-body physics: bodies, colliders, triggers, rays, joints and layer filtering.
///
/// Units: metres, seconds, kilograms; forces in newtons. The step runs in the engine's fixed
/// step (0.02 s) after FixedUpdate; forces and torques given between steps apply at the next
/// step. Transforms and bodies stay in sync both ways: moving a kinematic or static object's
/// transform moves its collider; dynamic bodies write their pose back after each step.
///
/// Colliders on child objects belong to the nearest ancestor's Rigidbody (a compound body);
/// colliders with no Rigidbody above them are static. A trigger contact is reported when two
/// colliders begin (or end) to overlap, at least one a trigger and one with a body (kinematic
/// counts), to every component of both objects (Component::OnTriggerEnter / OnTriggerExit),
/// once per begun overlap, in the fixed step. Solid contacts raise OnCollisionEnter. Layers
/// 0-31; IgnoreLayerCollision pairs filter contacts, and layer masks filter rays.
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/mesh.h"

namespace drelk {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

class Rigidbody;

class Collider : public Component {
    DRELK_COMPONENT(Collider, Component)
public:
    bool isTrigger = false;
    /// The body this collider belongs to (nearest ancestor's), or nullptr when static.
    Rigidbody* attachedRigidbody() const;
    /// World-space bounding box.
    Bounds bounds() const;
    static void Describe(TypeBuilder<Collider>& t) { t.Field("isTrigger", &Collider::isTrigger); }
};

class BoxCollider : public Collider {
    DRELK_COMPONENT(BoxCollider, Collider)
public:
    Vector3 center{};
    Vector3 size{1, 1, 1};
    static void Describe(TypeBuilder<BoxCollider>& t) { t.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size); }
};

class SphereCollider : public Collider {
    DRELK_COMPONENT(SphereCollider, Collider)
public:
    Vector3 center{};
    float radius = 0.5f;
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

/// A convex hull collider: from `points` when given, else from the object's MeshFilter mesh.
class MeshCollider : public Collider {
    DRELK_COMPONENT(MeshCollider, Collider)
public:
    bool convex = true;
    std::vector<Vector3> points;  ///< local space; empty: use the MeshFilter's vertices
    static void Describe(TypeBuilder<MeshCollider>& t) { t.Field("convex", &MeshCollider::convex); }
};

class Rigidbody : public Component {
    DRELK_COMPONENT(Rigidbody, Component)
public:
    float mass = 1.0f;
    float drag = 0.0f;
    float angularDrag = 0.05f;
    bool useGravity = true;
    /// Set before the body exists (content); at run time use SetKinematic.
    bool isKinematic = false;
    float maxAngularVelocity = 7.0f;  ///< rad/s

    bool kinematic() const { return isKinematic; }
    void SetKinematic(bool on);
    void SetUseGravity(bool on);
    void SetMass(float kg);
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    Vector3 angularVelocity() const;  ///< rad/s
    void SetAngularVelocity(Vector3 w);
    /// Applied at the next physics step.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
    /// A push away from `center` fading to 0 at `radius`, lifted by `upwardsModifier`.
    void AddExplosionForce(float force, Vector3 center, float radius, float upwardsModifier = 0,
                           ForceMode mode = ForceMode::Force);
    /// Kinematic bodies: moves to the pose by the next step (with contacts on the way).
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
    Vector3 position() const;
    Quaternion rotation() const;
    void WakeUp();

    static void Describe(TypeBuilder<Rigidbody>& t) {
        t.Field("mass", &Rigidbody::mass)
            .Field("drag", &Rigidbody::drag)
            .Field("angularDrag", &Rigidbody::angularDrag)
            .Field("useGravity", &Rigidbody::useGravity)
            .Field("isKinematic", &Rigidbody::isKinematic)
            .Field("maxAngularVelocity", &Rigidbody::maxAngularVelocity);
    }
};

/// A ball-and-socket joint with a swing cone and a twist range between this object's body and
/// `connectedBody` (for ragdolls). Destroying the component frees the limb.
class CharacterJoint : public Component {
    DRELK_COMPONENT(CharacterJoint, Component)
public:
    Ref<Rigidbody> connectedBody;
    Vector3 anchor{};            ///< local to this object
    Vector3 axis{1, 0, 0};       ///< twist axis, local
    float swingLimit = 40.0f;    ///< degrees
    float twistLimit = 30.0f;    ///< degrees, each way
    static void Describe(TypeBuilder<CharacterJoint>& t) {
        t.Field("connectedBody", &CharacterJoint::connectedBody)
            .Field("anchor", &CharacterJoint::anchor)
            .Field("axis", &CharacterJoint::axis)
            .Field("swingLimit", &CharacterJoint::swingLimit)
            .Field("twistLimit", &CharacterJoint::twistLimit);
    }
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
    Vector3 relativeVelocity{};
    Vector3 point{};
};

namespace Physics {
inline constexpr int kAllLayers = ~0;
/// First hit along the ray within maxDistance on the masked layers (triggers included unless
/// `hitTriggers` is false).
bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
             int layerMask = kAllLayers, bool hitTriggers = true);
/// Every hit, nearest first.
std::vector<RaycastHit> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                                   int layerMask = kAllLayers, bool hitTriggers = true);
std::vector<Collider*> OverlapSphere(Vector3 center, float radius, int layerMask = kAllLayers);
void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
bool GetIgnoreLayerCollision(int layer1, int layer2);
Vector3 gravity();
void SetGravity(Vector3 g);
}  // namespace Physics

}  // namespace drelk

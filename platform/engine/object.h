#pragma once
/// Scene objects, transforms and components: the object model the game is written against.
///
/// Sections: GameObject · Transform · Component · free functions (Instantiate, Destroy, Find).
///
/// Ownership: the world owns every object; game code holds `Ref<T>` handles or, within one call,
/// plain pointers it got from the engine. Lifecycle rules (Awake, OnEnable, Start, ...) are listed
/// on `Component`; the frame order is in `engine.h`.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/sequence.h"
#include "platform/math.h"

namespace drelk {

class Component;
class GameObject;
class Collider;
struct Collision;
struct TypeInfo;
struct Arg;

/// Whether a named message must find a component that answers it.
enum class SendMessageOptions { RequireReceiver, DontRequireReceiver };

// ---------------------------------------------------------------------------------------------
// Transform
// ---------------------------------------------------------------------------------------------

/// The transforms of one world that changed (moved, re-parented, or their object's layer set)
/// since a reader last took the list: for engine systems that keep their own copy of poses (the
/// physics), so they look only at what moved. Each transform is listed once per generation, by
/// handle, so one destroyed meanwhile reads as none. Nothing is listed until a reader listens.
struct TransformChanges {
    bool listening = false;
    std::uint32_t generation = 1;  // bumped by the reader each time it takes the list
    std::vector<RefBase> changed;
    /// Transforms that gained or lost a child since the reader last took this list (listed
    /// while listening, once per change), so a reader may keep what it found under a subtree
    /// until the subtree changes.
    std::vector<RefBase> relinked;
};

/// Position, rotation and scale of a scene object relative to its parent, and the hierarchy.
/// World-space reads walk up the parents; writes convert to local space.
class Transform final : public Object {
public:
    GameObject* gameObject() const { return owner_; }

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void SetLocalPosition(Vector3 p);
    void SetLocalRotation(Quaternion r);
    void SetLocalScale(Vector3 s);
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void SetLocalEulerAngles(Vector3 e) { SetLocalRotation(Quaternion::Euler(e)); }

    Vector3 position() const;
    Quaternion rotation() const;
    void SetPosition(Vector3 p);
    void SetRotation(Quaternion r);
    void SetPositionAndRotation(Vector3 p, Quaternion r);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }
    /// Product of the scales up the chain (ignores rotation skew).
    Vector3 lossyScale() const;

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    Matrix4x4 localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 p) const;
    Vector3 InverseTransformPoint(Vector3 p) const;
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }

    /// Moves by `delta` in world space (or local axes when `relativeToSelf`).
    void Translate(Vector3 delta, bool relativeToSelf = false);
    /// Rotates by Euler degrees about the local axes (or world axes when !relativeToSelf).
    void Rotate(Vector3 eulerDegrees, bool relativeToSelf = true);
    /// Turns forward toward a world point.
    void LookAt(Vector3 worldPoint, Vector3 worldUp = Vector3::up());

    Transform* parent() const { return parent_; }
    Transform* root() const;
    /// Re-parents (nullptr: to the scene root). With `worldPositionStays` the world pose is kept.
    void SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    /// Child by index in sibling order; nullptr when out of range.
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    /// A descendant by path of names separated by '/', starting below this transform.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;

    /// Bumped on every local change of this transform (readers such as physics compare it).
    std::uint32_t changeCount() const { return changeCount_; }

private:
    friend class GameObject;
    friend struct EngineAccess;
    explicit Transform(GameObject* owner) : owner_(owner) {}
    void Touch() {
        ++changeCount_;
        Note();
    }
    /// Lists this transform among its world's changes (once per generation).
    void Note() {
        if (changes_ && changes_->listening && listedIn_ != changes_->generation) {
            listedIn_ = changes_->generation;
            changes_->changed.push_back(handle_);
        }
    }

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    std::uint32_t changeCount_ = 0;
    TransformChanges* changes_ = nullptr;  // its world's list (set when the object is registered)
    std::uint32_t listedIn_ = 0;           // the generation it was last listed in
};

// ---------------------------------------------------------------------------------------------
// GameObject
// ---------------------------------------------------------------------------------------------

/// A scene object: name, tag, layer (0-31), its own active flag, a transform and components.
/// Active in hierarchy = its own flag and every ancestor's (and not part of a template).
class GameObject final : public Object {
public:
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void SetName(std::string_view n) { name_ = n; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string_view t) { tag_ = t; }
    bool CompareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    /// Layers outside 0..31 are clamped (and logged).
    void SetLayer(int layer);

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Turns the object's own flag on or off; runs Awake/OnEnable or OnDisable down the subtree
    /// as objects become active or inactive in hierarchy. Turning off stops the sequences of
    /// every component that goes inactive.
    void SetActive(bool active);

    Transform* transform() { return &transform_; }
    const Transform* transform() const { return &transform_; }
    /// True for objects that belong to a template (an inactive tree that is only copied).
    bool isTemplate() const { return isTemplate_; }

    /// Adds a component of type T; on an active object it gets Awake and OnEnable at once.
    template <class T>
    T* AddComponent() {
        return static_cast<T*>(AddComponent(T::StaticType()));
    }
    Component* AddComponent(const TypeInfo& type);

    /// First component that is a T, or nullptr.
    template <class T>
    T* GetComponent() const;
    Component* GetComponent(const TypeInfo& type) const;
    template <class T>
    std::vector<T*> GetComponents() const;
    /// Depth-first, this object first. Inactive objects are skipped unless includeInactive.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    /// This object, then its ancestors.
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    /// Runs the operation `name` on every component of this object that has one.
    /// With RequireReceiver and no such component, an error line is logged.
    /// Returns the number of components that ran it.
    int SendMessage(std::string_view name, SendMessageOptions options = SendMessageOptions::RequireReceiver);
    int SendMessage(std::string_view name, const Arg& arg,
                    SendMessageOptions options = SendMessageOptions::RequireReceiver);

private:
    friend struct EngineAccess;
    friend class Transform;
    GameObject();
    // GetComponentsInChildren's walk: one list for the whole subtree, in the same order.
    template <class T>
    void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool isTemplate_ = false;
    bool keepAcrossLoads_ = false;
    std::uint32_t worldSlot_ = 0;  // index in the world's owner list, for O(1) removal
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

// ---------------------------------------------------------------------------------------------
// Component
// ---------------------------------------------------------------------------------------------

/// Base of every component. The engine calls, on the main thread:
///  - Awake once, when the object is first active in hierarchy (even if this is disabled);
///  - OnEnable after Awake whenever the object is active in hierarchy and this is enabled;
///  - Start once, before the first Update (for a loaded scene: after every Awake/OnEnable of
///    that scene);
///  - FixedUpdate every fixed step, Update every frame, LateUpdate after tweens and animators;
///  - OnDisable when either goes off, and before destruction; OnDestroy when destroyed (only if
///    Awake ran).
/// Components that do not override Update / FixedUpdate / LateUpdate cost nothing per frame.
class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    /// Description of this component's type (fields and operations by name).
    virtual const TypeInfo& Type() const = 0;
    /// The root of every component type's description (no fields, no operations).
    static const TypeInfo& StaticType();

    GameObject* gameObject() const { return owner_; }
    Transform* transform() const { return owner_ ? owner_->transform() : nullptr; }
    const std::string& name() const;

    bool enabled() const { return enabled_; }
    /// Enables or disables; runs OnEnable / OnDisable as the state changes. Disabling does not
    /// stop this component's sequences (deactivating the object does).
    void SetEnabled(bool on);
    bool isActiveAndEnabled() const { return enabled_ && owner_ && owner_->activeInHierarchy(); }

    template <class T>
    T* GetComponent() const { return owner_->GetComponent<T>(); }

    /// Starts a timed sequence owned by this component: it runs at once up to its first wait.
    /// Ignored (with a log line) when the object is inactive, as sequences never run there.
    SequenceHandle StartSequence(Sequence sequence);
    /// Stops one sequence of this component (or does nothing if it already ended).
    void StopSequence(SequenceHandle handle);
    /// Stops every sequence of this component.
    void StopAllSequences();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() { wantsCallbacks_ &= ~kFixedUpdate; }
    virtual void Update() { wantsCallbacks_ &= ~kUpdate; }
    virtual void LateUpdate() { wantsCallbacks_ &= ~kLateUpdate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Physics contacts (platform/physics.h), delivered in the fixed step to every component of
    // both objects; `other` is the other object's collider.
    virtual void OnTriggerEnter(Collider* other) {}
    virtual void OnTriggerExit(Collider* other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}

private:
    friend struct EngineAccess;
    friend class GameObject;
    // Bits of the per-frame callbacks this type still wants; a base implementation clears its
    // bit the first time it runs, so the engine drops the component from that list.
    static constexpr std::uint8_t kUpdate = 1, kFixedUpdate = 2, kLateUpdate = 4;
    GameObject* owner_ = nullptr;
    bool enabled_ = true;
    bool awakeDone_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool started_ = false;
    bool startQueued_ = false;
    std::uint8_t wantsCallbacks_ = kUpdate | kFixedUpdate | kLateUpdate;
};

// ---------------------------------------------------------------------------------------------
// Free functions of the object model
// ---------------------------------------------------------------------------------------------

/// Creates an empty, active scene object at the scene root (Awake/OnEnable of components added
/// later run as they are added).
GameObject* CreateGameObject(std::string_view name);

/// Copies a template (or any object) with its subtree and components. References that pointed
/// inside the original are remapped to the copy. The copy keeps the original's own active flag;
/// when active in hierarchy it gets Awake/OnEnable at once, and Start before its first Update.
GameObject* Instantiate(const GameObject* original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* originalComponent, Transform* parent = nullptr) {
    if (!originalComponent) return nullptr;
    GameObject* copy = Instantiate(originalComponent->gameObject(), parent);
    return copy ? copy->template GetComponent<T>() : nullptr;
}

/// Destroys an object (with its subtree) or a component at the end of this frame; after that
/// every Ref to it reads none. Destroying twice, or none, does nothing.
void Destroy(Object* object);
void Destroy(RefBase object);
/// Destroys at once (outside frame code: tests and tools).
void DestroyImmediate(Object* object);
/// Keeps a root object (and its subtree) when the scene reloads.
void DontDestroyOnLoad(GameObject* object);

/// First active object with this name (roots and descendants, in scene order), or nullptr.
GameObject* FindGameObject(std::string_view name);
/// Active objects carrying a tag.
std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);
/// First component of the type on an active object (templates never count), or nullptr.
Component* FindObjectOfType(const TypeInfo& type);
template <class T>
T* FindObjectOfType() {
    return static_cast<T*>(FindObjectOfType(T::StaticType()));
}
/// Root objects of the scene (templates excluded), in creation order.
std::vector<GameObject*> SceneRoots();

// ---------------------------------------------------------------------------------------------
// Template definitions
// ---------------------------------------------------------------------------------------------

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
    return nullptr;
}

template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
    return out;
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !(isTemplate_ ? activeSelf_ : activeInHierarchy_)) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const Transform* child : transform_.children_) {
        if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
void GameObject::AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !(isTemplate_ ? activeSelf_ : activeInHierarchy_)) return;
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) out.push_back(t);
    for (const Transform* child : transform_.children_) child->gameObject()->AppendComponentsInChildren(out, includeInactive);
}

template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    AppendComponentsInChildren(out, includeInactive);
    return out;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent()) {
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    }
    return nullptr;
}

}  // namespace drelk

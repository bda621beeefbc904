#pragma once
// The world: owns every object, runs the frame and the lifecycle. Engine-internal; game code
// reaches it only through the platform free functions, which act on World::Current().
//
// Sections: time state · hooks · objects · lifecycle · frame · scenes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/input_state.h"
#include "engine/core/scheduler.h"
#include "platform/engine/object.h"
#include "platform/settings.h"

namespace drelk {

struct TimeState {
    double time = 0;              // scaled game time
    double unscaledTime = 0;
    double fixedTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 0.3333333f;
    float timeScale = 1;
    double fixedAccumulator = 0;
    bool inFixedStep = false;
    std::uint32_t frameCount = 0;
    int targetFrameRate = 60;
};

/// Points in the frame where engine systems (physics, UI, tweens, animators, renderer) run.
enum class FramePhase {
    FixedStep,  // after FixedUpdate, once per fixed step: physics and trigger contacts
    PreUpdate,  // before Update: the UI event system
    Tweens,     // step 7, first
    Animators,  // step 7, second
    Render,     // step 10
};

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// The world the free functions act on: the last one made current (nullptr if none).
    static World* Current();
    void MakeCurrent();

    // --- services ---------------------------------------------------------------------------
    TimeState time;
    InputState input;
    Scheduler sequences;
    /// Not owned; defaults to an in-memory store owned by the world.
    void SetSettings(SettingsStore* store);
    SettingsStore& settings();

    // --- hooks ------------------------------------------------------------------------------
    using Hook = std::function<void()>;
    void AddHook(FramePhase phase, Hook hook);

    /// Engine systems (physics, navigation, renderer, ...) live in the world that uses them:
    /// made on first use by `System<T>()` with `T(World&)`, destroyed with the world (after the
    /// scene and templates are torn down), in reverse order of creation.
    struct SystemBase {
        virtual ~SystemBase() = default;
    };
    template <class T>
    T& System() {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return *t;
        systems_.push_back(std::make_unique<T>(*this));
        return static_cast<T&>(*systems_.back());
    }
    template <class T>
    T* FindSystem() const {
        for (auto& s : systems_)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    // --- objects ----------------------------------------------------------------------------
    /// A new active object at the root (or under `parent`). No lifecycle runs until it is
    /// activated: callers that build trees call Activate once the tree is complete.
    GameObject* NewObject(std::string_view name, Transform* parent = nullptr);
    /// A new object that belongs to a template tree (never active, never a scene root).
    GameObject* NewTemplateObject(std::string_view name, Transform* parent = nullptr);
    /// Copies `original` with its subtree under `parent`; with `asTemplate` (and no parent) the
    /// copy becomes a template root. Activates the copy when it is active in hierarchy.
    /// With `pose`, the copy's root is placed at that world position and rotation before it
    /// activates (so Awake sees the final pose).
    struct Pose {
        Vector3 position;
        Quaternion rotation;
    };
    GameObject* Clone(const GameObject& original, Transform* parent, bool asTemplate = false,
                      const Pose* pose = nullptr);
    /// Runs before an object of a template tree is copied (the content loader builds a
    /// template's objects when it is first copied, so start-up does not pay for every level).
    using TemplateUse = std::function<void(const GameObject& original)>;
    void SetTemplateUse(TemplateUse use) { templateUse_ = std::move(use); }
    /// The scene's root objects in creation order (destroyed ones leave the list in one pass,
    /// the next time it is read).
    const std::vector<GameObject*>& roots() const;
    const std::vector<GameObject*>& templates() const { return templateRoots_; }
    std::size_t objectCount() const { return objects_.size(); }
    /// The transforms changed since a reader last took the list (see TransformChanges).
    TransformChanges& transformChanges() { return transformChanges_; }

    // --- lifecycle ----------------------------------------------------------------------------
    /// Runs Awake/OnEnable down the subtree of an object that is (now) active in hierarchy.
    void Activate(GameObject& g);
    void Deactivate(GameObject& g);
    void OnParentChanged(GameObject& g);
    void EnableComponent(Component& c, bool on);
    Component* AddComponentTo(GameObject& g, const TypeInfo& type);
    void RequestDestroy(Object& o);
    void DestroyNow(Object& o);
    /// True while a scene is being built (no lifecycle until the build is complete).
    bool building() const { return building_; }

    // --- frame --------------------------------------------------------------------------------
    /// Runs steps 2-10 of one frame lasting `frameSeconds` of real time (input is set first).
    void Frame(float frameSeconds);

    // --- scenes -------------------------------------------------------------------------------
    /// Builds the objects of scene `index` (the content loader); it creates objects under
    /// BeginBuild/EndBuild and may not fail (content was checked when it was loaded).
    using SceneBuilder = std::function<void(World& world, int index)>;
    void SetSceneBuilder(SceneBuilder builder) { sceneBuilder_ = std::move(builder); }
    void RequestLoad(int index);
    bool loadPending() const { return pendingLoad_ >= 0; }
    /// Builds scene `index` now (the first scene, tests); destroys the current one first.
    void LoadNow(int index);
    int activeScene() const { return activeScene_; }
    void KeepAcrossLoads(GameObject& g);
    /// Moves a scene object into or out of the root list (re-parenting).
    void SetRoot(GameObject& g, bool isRoot);

private:
    friend class GameObject;
    friend class Transform;
    friend class Component;
    void Register(GameObject* g, Transform* parent, bool isTemplate);
    void SetHierarchyFlags(GameObject& g, bool parentActive);
    void CollectActivation(GameObject& g, std::vector<GameObject*>& out);
    void QueueStart(Component& c);
    void RunStarts();
    void RunList(std::vector<Component*>& list, std::uint8_t bit, void (Component::*fn)());
    void RunHooks(FramePhase phase);
    void ProcessDestroys();
    void DestroySubtreeNow(std::vector<GameObject*>& objects, std::vector<Component*>& components);
    void Unlink(GameObject& g);
    void Forget(const std::vector<Component*>& components);
    /// Frees what the destroys since the last call left behind: one pass over the callback
    /// lists, the start queue and the roots, then the memory. Never runs while a list is walked.
    void Bury();
    void BuryWhenDue();

    TransformChanges transformChanges_;                 // outlives the objects that point at it
    std::vector<std::unique_ptr<GameObject>> objects_;  // owner; each object knows its slot
    // Destroyed objects and components wait here until Bury: the callback lists still point at
    // them, and sweeping the lists once per destroy would cost O(live) each.
    std::vector<std::unique_ptr<GameObject>> deadObjects_;
    std::vector<std::unique_ptr<Component>> deadComponents_;
    bool listsDirty_ = false;
    mutable bool rootsDirty_ = false;
    bool inFrame_ = false;
    mutable std::vector<GameObject*> roots_;
    std::vector<GameObject*> templateRoots_;
    std::vector<Component*> startQueue_;
    std::vector<Component*> updateList_, fixedList_, lateList_;
    // Handles, not pointers: a queued object can be freed before the queue is served (a scene
    // load takes it with its root, or DestroyImmediate).
    std::vector<RefBase> destroyQueue_;
    std::vector<std::vector<Hook>> hooks_;
    SceneBuilder sceneBuilder_;
    TemplateUse templateUse_;
    int pendingLoad_ = -1;
    int activeScene_ = 0;
    bool building_ = false;
    bool runningStarts_ = false;
    std::vector<std::unique_ptr<SystemBase>> systems_;
    SettingsStore* settings_ = nullptr;
    std::unique_ptr<SettingsStore> ownSettings_;
};

}  // namespace drelk

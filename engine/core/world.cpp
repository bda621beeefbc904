// The world: object ownership, lifecycle and the frame.
//
// Sections: current world · objects · lifecycle · destroy · frame · scenes.
#include "engine/core/world.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/access.h"
#include "engine/core/settings_memory.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"
#include "platform/engine/scene.h"

namespace drelk {

using A = EngineAccess;

// --- current world ----------------------------------------------------------------------------

namespace {
// First world constructed takes this slot and keeps it until MakeCurrent names another or the
// world is destroyed. Frame and LoadNow both switch to their own world first, so callbacks run
// against the world that drives them.
World* gCurrent = nullptr;
}

World::World() : hooks_(5) {
    // hooks_ gets five lists, indexed by the FramePhase value with no bounds check: a new phase
    // needs the count raised too.
    if (!gCurrent) gCurrent = this;
}

World::~World() {
    // Tear the scene down with the lifecycle (OnDisable, OnDestroy), then the templates. The
    // callbacks act on this world, whichever one was current.
    World* const previous = gCurrent;
    gCurrent = this;
    // By handle: a callback may move an object of the list under another (a pool takes its
    // objects back as they go), which then goes with that one, so a pointer could be stale.
    const auto destroyAll = [this](const std::vector<GameObject*>& list) {
        std::vector<RefBase> refs;
        refs.reserve(list.size());
        for (GameObject* g : list) refs.push_back(g->handle());
        for (const RefBase& r : refs)
            if (Object* o = r.Resolve()) DestroyNow(*o);
        Bury();
    };
    destroyAll(roots());
    destroyAll(templateRoots_);
    while (!systems_.empty()) systems_.pop_back();
    gCurrent = previous == this ? nullptr : previous;
}

World* World::Current() { return gCurrent; }
void World::MakeCurrent() { gCurrent = this; }

// The store is borrowed: the caller keeps it alive while it is set. Passing null brings back the
// in-memory fallback that settings() creates on first use.
void World::SetSettings(SettingsStore* store) { settings_ = store; }
SettingsStore& World::settings() {
    if (settings_) return *settings_;
    if (!ownSettings_) ownSettings_ = std::make_unique<MemorySettingsStore>();
    return *ownSettings_;
}

void World::AddHook(FramePhase phase, Hook hook) { hooks_[static_cast<int>(phase)].push_back(std::move(hook)); }

void World::RunHooks(FramePhase phase) {
    auto& list = hooks_[static_cast<int>(phase)];
    // A copy per call: a hook may add hooks, which can move the list.
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Copying the hook itself keeps the running callable alive if its call to AddHook
        // reallocates the list. The index loop also means a hook added to this phase runs in the
        // same pass.
        const Hook hook = list[i];
        hook();
    }
}

// --- objects ----------------------------------------------------------------------------------

void World::Register(GameObject* g, Transform* parent, bool isTemplate) {
    A::WorldSlot(*g) = static_cast<std::uint32_t>(objects_.size());
    objects_.emplace_back(g);
    A::Changes(*g->transform()) = &transformChanges_;
    A::IsTemplate(*g) = isTemplate || (parent && parent->gameObject()->isTemplate());
    if (parent) {
        A::Parent(*g->transform()) = parent;
        A::Children(*parent).push_back(g->transform());
        if (transformChanges_.listening) transformChanges_.relinked.push_back(parent->handle());
    } else if (A::IsTemplate(*g)) {
        templateRoots_.push_back(g);
    } else {
        roots_.push_back(g);
    }
    // The flag is set for real by Activate; until then nothing runs on it.
    A::ActiveInHierarchy(*g) = false;
}

GameObject* World::NewObject(std::string_view name, Transform* parent) {
    GameObject* g = A::NewGameObject();
    g->SetName(name);
    Register(g, parent, false);
    return g;
}

GameObject* World::NewTemplateObject(std::string_view name, Transform* parent) {
    GameObject* g = A::NewGameObject();
    g->SetName(name);
    Register(g, parent, true);
    return g;
}

namespace {
// Lets a copied tree refer to itself: CloneTree records each original and its copy, then Clone
// passes every reference field through Remap. A reference to something outside the copied tree has
// no entry and keeps its target.
struct CloneMap {
    std::unordered_map<std::uint32_t, RefBase> map;  // original slot -> copy handle
    std::vector<Component*> components;
    void Add(const Object& from, const Object& to) { map[from.handle().index] = to.handle(); }
    void Remap(RefBase& r) const {
        if (r.index == 0) return;
        auto it = map.find(r.index);
        if (it == map.end()) return;
        // The map is keyed by slot index alone, and a slot can be reused. A stale reference may
        // share the index of a copied object, so it must still resolve before it is redirected.
        if (r.Resolve() != nullptr) r = it->second;  // same generation: it is the original
    }
};
}  // namespace

namespace {
// Builds the copy without running any lifecycle callback. References in the copied fields still
// point into the original tree when this returns; Clone redirects them afterwards.
GameObject* CloneTree(World& w, const GameObject& src, Transform* parent, CloneMap& cm, bool asTemplate) {
    GameObject* dst = asTemplate && !parent ? w.NewTemplateObject(src.name()) : w.NewObject(src.name(), parent);
    dst->SetTag(src.tag());
    dst->SetLayer(src.layer());
    A::ActiveSelf(*dst) = src.activeSelf();
    Transform& dt = *dst->transform();
    const Transform& st = *src.transform();
    dt.SetLocalPosition(st.localPosition());
    dt.SetLocalRotation(st.localRotation());
    dt.SetLocalScale(st.localScale());
    cm.Add(src, *dst);
    cm.Add(st, dt);
    for (const auto& sc : src.components()) {
        if (sc->IsDestroyRequested()) continue;
        const TypeInfo& type = sc->Type();
        if (!type.create) continue;
        std::unique_ptr<Component> c = type.create();
        for (const FieldInfo& f : type.fields) f.copy(*c, *sc);
        if (type.copyExtra) type.copyExtra(*c, *sc);
        A::Owner(*c) = dst;
        A::Enabled(*c) = sc->enabled();
        cm.Add(*sc, *c);
        cm.components.push_back(c.get());
        // Attached directly rather than through AddComponentTo, which would run Awake at once
        // under an active object, before the references are remapped and the children exist.
        A::Components(*dst).push_back(std::move(c));
    }
    for (int i = 0; i < st.childCount(); ++i) CloneTree(w, *st.GetChild(i)->gameObject(), &dt, cm, false);
    return dst;
}
}  // namespace

GameObject* World::Clone(const GameObject& original, Transform* parent, bool asTemplate, const Pose* pose) {
    if (templateUse_ && original.isTemplate()) templateUse_(original);
    CloneMap cm;
    GameObject* copy = CloneTree(*this, original, parent, cm, asTemplate);
    if (pose) copy->transform()->SetPositionAndRotation(pose->position, pose->rotation);
    for (Component* c : cm.components) {
        const TypeInfo& type = c->Type();
        for (std::size_t idx : type.refFields) type.fields[idx].forEachRef(*c, [&](RefBase& r) { cm.Remap(r); });
    }
    const bool parentActive = !parent || parent->gameObject()->activeInHierarchy();
    if (parentActive && copy->activeSelf() && !copy->isTemplate()) Activate(*copy);
    return copy;
}

// --- lifecycle --------------------------------------------------------------------------------

void World::SetHierarchyFlags(GameObject& g, bool parentActive) {
    // Uses the flag just computed for this object as the parent state of its children, so one
    // inactive object turns off its whole subtree. Templates stay inactive whatever their own flag
    // says.
    A::ActiveInHierarchy(g) = parentActive && g.activeSelf() && !g.isTemplate();
    for (Transform* child : A::Children(*g.transform())) SetHierarchyFlags(*child->gameObject(), g.activeInHierarchy());
}

// Lists active objects with parents before children and stops at the first inactive one. It reads
// the cached flags, so it matters whether it is called before or after SetHierarchyFlags.
void World::CollectActivation(GameObject& g, std::vector<GameObject*>& out) {
    if (!g.activeInHierarchy()) return;
    out.push_back(&g);
    for (Transform* child : A::Children(*g.transform())) CollectActivation(*child->gameObject(), out);
}

// The object's own active flag or parent must already be changed: the state is worked out from
// them. Flags for the whole subtree are set before the first callback, so an Awake sees its
// children as active. AwakeDone and EnabledCalled keep a repeated call from running the callbacks
// twice.
void World::Activate(GameObject& g) {
    // While a scene is being built nothing wakes; LoadNow activates the new roots once the builder
    // has finished.
    if (building_) return;
    Transform* parent = g.transform()->parent();
    SetHierarchyFlags(g, !parent || parent->gameObject()->activeInHierarchy());
    std::vector<GameObject*> order;
    CollectActivation(g, order);
    RefBase keep;
    for (GameObject* obj : order) {
        keep = obj->handle();
        auto& comps = A::Components(*obj);
        for (std::size_t i = 0; i < comps.size(); ++i) {
            // Callbacks may deactivate or destroy things: re-check before every call.
            if (keep.Resolve() == nullptr || !obj->activeInHierarchy()) break;
            Component& c = *comps[i];
            if (c.IsDestroyRequested()) continue;
            // Awake runs once per component and does not depend on enabled; the flag is set first
            // so that a nested activation from inside Awake cannot run it again.
            if (!A::AwakeDone(c)) {
                A::AwakeDone(c) = true;
                c.Awake();
            }
            if (keep.Resolve() == nullptr || !obj->activeInHierarchy()) break;
            // Enabled is read after Awake, which may have switched the component off, or off and
            // on again, in which case the nested call has already run OnEnable.
            if (c.enabled() && !A::EnabledCalled(c)) {
                A::EnabledCalled(c) = true;
                c.OnEnable();
                QueueStart(c);
            }
        }
    }
}

void World::Deactivate(GameObject& g) {
    std::vector<GameObject*> order;
    CollectActivation(g, order);  // those active until now
    Transform* parent = g.transform()->parent();
    // Has to follow the collection above: once the flags are cleared, CollectActivation would
    // return nothing and no OnDisable would run.
    SetHierarchyFlags(g, !parent || parent->gameObject()->activeInHierarchy());
    for (GameObject* obj : order) {
        if (obj->activeInHierarchy()) continue;  // re-activated by a callback meanwhile
        auto& comps = A::Components(*obj);
        for (std::size_t i = 0; i < comps.size(); ++i) {
            Component& c = *comps[i];
            if (A::EnabledCalled(c)) {
                A::EnabledCalled(c) = false;
                c.OnDisable();
            }
            // Stops sequences even for a component that never got OnEnable, since a disabled one
            // may own some as well.
            sequences.StopAllOf(c);
        }
    }
}

// Compares the cached flag with the state under the new parent, so a move between two active
// parents runs no callbacks. An active object moved from an inactive parent to an active one has
// was false and now true, and is activated.
void World::OnParentChanged(GameObject& g) {
    const bool was = g.activeInHierarchy();
    Transform* parent = g.transform()->parent();
    const bool now = g.activeSelf() && !g.isTemplate() && (!parent || parent->gameObject()->activeInHierarchy());
    if (was == now) return;
    if (now) Activate(g);
    else Deactivate(g);
}

void World::EnableComponent(Component& c, bool on) {
    if (c.enabled() == on) return;
    A::Enabled(c) = on;
    GameObject* g = c.gameObject();
    // On an inactive object, or during a scene build, just the flag is stored; Activate reads it
    // later and runs the callbacks then.
    if (!g || !g->activeInHierarchy() || building_) return;
    if (on) {
        if (!A::AwakeDone(c)) {
            A::AwakeDone(c) = true;
            c.Awake();
        }
        if (c.enabled() && !A::EnabledCalled(c)) {
            A::EnabledCalled(c) = true;
            c.OnEnable();
            QueueStart(c);
        }
    } else if (A::EnabledCalled(c)) {
        A::EnabledCalled(c) = false;
        c.OnDisable();
    }
}

// Returns null for a type that has no create function. On an inactive object, or while a scene is
// being built, the component is attached silently and gets Awake when the object is activated.
Component* World::AddComponentTo(GameObject& g, const TypeInfo& type) {
    if (!type.create) {
        Debug::LogError("AddComponent: type " + type.name + " cannot be created");
        return nullptr;
    }
    std::unique_ptr<Component> owned = type.create();
    Component* c = owned.get();
    A::Owner(*c) = &g;
    // Ownership moves to the object before Awake runs, so the component is already attached when
    // its own callbacks look at the object.
    A::Components(g).push_back(std::move(owned));
    if (g.activeInHierarchy() && !building_) {
        A::AwakeDone(*c) = true;
        c->Awake();
        if (c->enabled() && g.activeInHierarchy() && !A::EnabledCalled(*c)) {
            A::EnabledCalled(*c) = true;
            c->OnEnable();
            QueueStart(*c);
        }
    }
    return c;
}

void World::QueueStart(Component& c) {
    // Start runs once in a component's life, and a component waits in the queue at most once.
    // Enabling it again after Start needs no queueing, because it stays in the update lists and
    // RunList skips it while disabled.
    if (A::Started(c) || A::StartQueued(c)) return;
    A::StartQueued(c) = true;
    startQueue_.push_back(&c);
}

void World::RunStarts() {
    // Starts may create and enable more components; they start in this same pass.
    runningStarts_ = true;
    for (std::size_t i = 0; i < startQueue_.size(); ++i) {
        Component* c = startQueue_[i];
        if (!c) continue;
        A::StartQueued(*c) = false;
        startQueue_[i] = nullptr;
        // A component that was disabled before its turn is dropped here, but not for good:
        // StartQueued is already cleared, so its next OnEnable queues it again.
        if (A::Started(*c) || c->IsDestroyRequested() || !c->isActiveAndEnabled()) continue;
        A::Started(*c) = true;
        c->Start();
        const std::uint8_t wants = A::Wants(*c);
        // Joining the lists after Start guarantees that no Update, FixedUpdate or LateUpdate comes
        // before it.
        if (wants & A::kUpdate) updateList_.push_back(c);
        if (wants & A::kFixedUpdate) fixedList_.push_back(c);
        if (wants & A::kLateUpdate) lateList_.push_back(c);
    }
    startQueue_.clear();
    runningStarts_ = false;
}

void World::RunList(std::vector<Component*>& list, std::uint8_t bit, void (Component::*fn)()) {
    bool holes = false;
    // Components only join the lists in RunStarts, so the list does not grow during the walk.
    const std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!(A::Wants(*c) & bit)) {
            // Removal waits until the walk is over, since erasing here would shift the entries
            // still to be visited.
            holes = true;
            continue;
        }
        // Checked for each component right before its call, so one that an earlier callback in
        // this pass disabled is skipped. It stays listed and resumes when enabled again.
        if (!A::Enabled(*c) || !A::ActiveInHierarchy(*A::Owner(*c))) continue;
        (c->*fn)();
    }
    if (holes) std::erase_if(list, [bit](Component* c) { return !(A::Wants(*c) & bit); });
}

// --- destroy ----------------------------------------------------------------------------------

void World::RequestDestroy(Object& o) {
    if (o.IsDestroyRequested()) return;
    if (auto* g = dynamic_cast<GameObject*>(&o); g && g->isTemplate() && building_ == false && !g->transform()->parent()) {
        Debug::LogError("Destroy: templates are not destroyed (" + g->name() + ")");
        return;
    }
    A::MarkDestroyRequested(o);
    // Queues a handle rather than a pointer: the object may be freed along with its parent before
    // its turn, and the handle then resolves to null in ProcessDestroys.
    destroyQueue_.push_back(o.handle());
}

void World::Unlink(GameObject& g) {
    Transform* parent = g.transform()->parent();
    if (parent) {
        auto& siblings = A::Children(*parent);
        siblings.erase(std::remove(siblings.begin(), siblings.end(), g.transform()), siblings.end());
        A::Parent(*g.transform()) = nullptr;
        if (transformChanges_.listening) transformChanges_.relinked.push_back(parent->handle());
    } else if (g.isTemplate()) {
        SetRoot(g, false);
    } else {
        rootsDirty_ = true;  // leaves roots_ in the next compaction (it is retired by then)
    }
}

void World::Forget(const std::vector<Component*>& components) {
    if (components.empty()) return;
    // Only marked here: Bury sweeps every list once however many die (and RunList skips them).
    for (Component* c : components) A::Wants(*c) = 0;
    listsDirty_ = true;
}

void World::Bury() {
    if (listsDirty_) {
        listsDirty_ = false;
        auto dead = [](Component* c) { return c && A::Retired(*c); };
        std::erase_if(updateList_, dead);
        std::erase_if(fixedList_, dead);
        std::erase_if(lateList_, dead);
        // While starts run the queue is being walked: leave holes; otherwise close them, so code
        // that never runs a frame (tools, benchmarks) does not grow the queue without end.
        if (runningStarts_) {
            for (Component*& c : startQueue_)
                if (dead(c)) c = nullptr;
        } else {
            std::erase_if(startQueue_, [&](Component* c) { return !c || dead(c); });
        }
    }
    (void)roots();  // compacts
    // Freed in the order they were destroyed (children before their parents).
    for (auto& g : deadObjects_) g.reset();
    deadObjects_.clear();
    deadComponents_.clear();
}

void World::BuryWhenDue() {
    // Inside a frame the destroy step buries. Outside one (tools, tests, teardown, loader clean-up)
    // bury once the dead outnumber a share of what a sweep walks, so each destroy costs O(1) on
    // average and memory stays bounded when no frame ever runs.
    if (inFrame_) return;
    const std::size_t dead = deadObjects_.size() + deadComponents_.size();
    const std::size_t walk = updateList_.size() + fixedList_.size() + lateList_.size() + startQueue_.size();
    if (dead >= 64 + walk / 2) Bury();
}

const std::vector<GameObject*>& World::roots() const {
    if (rootsDirty_) {
        rootsDirty_ = false;
        std::erase_if(roots_, [](GameObject* g) { return A::Retired(*g); });
    }
    return roots_;
}

// Runs the callbacks but frees nothing, so an OnDestroy can still reach the other components of
// the subtree. Fills `components` for the caller to pass to Forget.
void World::DestroySubtreeNow(std::vector<GameObject*>& objects, std::vector<Component*>& components) {
    // OnDisable for all, then OnDestroy for all (only for components whose Awake ran).
    for (GameObject* g : objects) {
        for (auto& c : A::Components(*g)) {
            A::MarkDestroyRequested(*c);
            if (A::EnabledCalled(*c)) {
                A::EnabledCalled(*c) = false;
                c->OnDisable();
            }
            sequences.StopAllOf(*c);
        }
    }
    for (GameObject* g : objects)
        for (auto& c : A::Components(*g)) {
            if (A::AwakeDone(*c)) c->OnDestroy();
            components.push_back(c.get());
        }
}

namespace {
// Unlike CollectActivation this includes inactive objects, because they must be freed too. Parents
// come before their children.
void CollectSubtree(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (Transform* child : EngineAccess::Children(*g.transform())) CollectSubtree(*child->gameObject(), out);
}
}  // namespace

void World::DestroyNow(Object& o) {
    if (auto* g = dynamic_cast<GameObject*>(&o)) {
        std::vector<GameObject*> objects;
        CollectSubtree(*g, objects);
        for (GameObject* obj : objects) A::MarkDestroyRequested(*obj);
        std::vector<Component*> comps;
        DestroySubtreeNow(objects, comps);
        // The callbacks may have moved other objects under the dying tree (a pool taking its
        // objects back as they switch off): they go with it, or they would be left holding a
        // parent that is freed.
        for (;;) {
            std::vector<GameObject*> now;
            CollectSubtree(*g, now);
            std::vector<GameObject*> sorted = objects;
            std::sort(sorted.begin(), sorted.end());
            std::vector<GameObject*> joined;
            for (GameObject* obj : now)
                if (!std::binary_search(sorted.begin(), sorted.end(), obj)) joined.push_back(obj);
            if (joined.empty()) break;
            for (GameObject* obj : joined) A::MarkDestroyRequested(*obj);
            DestroySubtreeNow(joined, comps);
            objects.insert(objects.end(), joined.begin(), joined.end());
        }
        // And the other way: one moved out of it, under an object that lives on, leaves that
        // parent's children now (the root leaves its own below).
        {
            std::vector<GameObject*> sorted = objects;
            std::sort(sorted.begin(), sorted.end());
            for (GameObject* obj : objects) {
                if (obj == g) continue;
                Transform* parent = obj->transform()->parent();
                if (!parent || std::binary_search(sorted.begin(), sorted.end(), parent->gameObject())) continue;
                auto& siblings = A::Children(*parent);
                siblings.erase(std::remove(siblings.begin(), siblings.end(), obj->transform()), siblings.end());
                A::Parent(*obj->transform()) = nullptr;
            }
        }
        for (Component* c : comps) A::MarkDestroyRequested(*c);
        Forget(comps);
        // Handles go in the order the memory would: components, the transform, the object.
        for (Component* c : comps) A::Retire(*c);
        for (GameObject* obj : objects) {
            A::Retire(*obj->transform());
            A::Retire(*obj);
        }
        Unlink(*g);
        // Children first, so that no transform outlives its parent's bookkeeping when freed.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            GameObject* obj = *it;
            const std::uint32_t slot = A::WorldSlot(*obj);
            if (slot < objects_.size() && objects_[slot].get() == obj) {
                std::swap(objects_[slot], objects_.back());
                A::WorldSlot(*objects_[slot]) = slot;
                deadObjects_.push_back(std::move(objects_.back()));
                objects_.pop_back();
            }
        }
        BuryWhenDue();
        return;
    }
    if (auto* c = dynamic_cast<Component*>(&o)) {
        GameObject* g = c->gameObject();
        A::MarkDestroyRequested(*c);
        if (A::EnabledCalled(*c)) {
            A::EnabledCalled(*c) = false;
            c->OnDisable();
        }
        sequences.StopAllOf(*c);
        if (A::AwakeDone(*c)) c->OnDestroy();
        Forget({c});
        A::Retire(*c);
        if (g) {
            auto& comps = A::Components(*g);
            for (auto it = comps.begin(); it != comps.end(); ++it)
                if (it->get() == c) {
                    deadComponents_.push_back(std::move(*it));
                    comps.erase(it);
                    break;
                }
        }
        BuryWhenDue();
    }
}

void World::ProcessDestroys() {
    // Destroys requested by OnDestroy handlers run in the same step.
    while (!destroyQueue_.empty()) {
        const std::vector<RefBase> batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (const RefBase& r : batch)
            if (Object* o = r.Resolve()) DestroyNow(*o);
    }
    Bury();
}

// --- frame ------------------------------------------------------------------------------------

void World::Frame(float frameSeconds) {
    MakeCurrent();
    // Destroys inside the frame free their memory at step 9, when no callback list is walked.
    inFrame_ = true;
    TimeState& t = time;
    ++t.frameCount;
    t.unscaledDeltaTime = std::min(std::max(frameSeconds, 0.0f), t.maximumDeltaTime);
    t.deltaTime = t.unscaledDeltaTime * t.timeScale;
    t.unscaledTime += t.unscaledDeltaTime;
    t.time += t.deltaTime;

    // 2. A requested scene load.
    if (pendingLoad_ >= 0) {
        const int index = pendingLoad_;
        pendingLoad_ = -1;
        LoadNow(index);
    }
    Bury();  // what was destroyed outside any frame since the last one
    // 3. Starts.
    RunStarts();
    // 4. Fixed steps.
    t.fixedAccumulator += t.deltaTime;
    while (t.fixedAccumulator + 1e-7 >= t.fixedDeltaTime && t.fixedDeltaTime > 0) {
        t.fixedAccumulator -= t.fixedDeltaTime;
        t.fixedTime += t.fixedDeltaTime;
        t.inFixedStep = true;
        RunList(fixedList_, A::kFixedUpdate, &Component::FixedUpdate);
        RunHooks(FramePhase::FixedStep);
        t.inFixedStep = false;
        sequences.ResumeFixedWaits();
    }
    // 5. Update (UI events first).
    RunHooks(FramePhase::PreUpdate);
    RunList(updateList_, A::kUpdate, &Component::Update);
    // 6. Sequences.
    sequences.ResumeFrameWaits(t.time, t.frameCount);
    // 7. Tweens, then animators.
    RunHooks(FramePhase::Tweens);
    RunHooks(FramePhase::Animators);
    // 8. LateUpdate.
    RunList(lateList_, A::kLateUpdate, &Component::LateUpdate);
    // 9. Deferred destroys.
    ProcessDestroys();
    // 10. Render, then end-of-frame sequences.
    RunHooks(FramePhase::Render);
    sequences.ResumeEndOfFrame();
    input.EndFrame();
    inFrame_ = false;
    Bury();  // what was destroyed at once after step 9
}

// --- scenes -----------------------------------------------------------------------------------

void World::RequestLoad(int index) { pendingLoad_ = index; }

void World::SetRoot(GameObject& g, bool isRoot) {
    if (!g.isTemplate()) (void)roots();  // no retired entry left to confuse the search
    auto& list = g.isTemplate() ? templateRoots_ : roots_;
    list.erase(std::remove(list.begin(), list.end(), &g), list.end());
    if (isRoot) list.push_back(&g);
}

void World::KeepAcrossLoads(GameObject& g) {
    // The flag goes on the root because LoadNow tests roots alone, so the whole tree around `g`
    // survives.
    GameObject* root = g.transform()->root()->gameObject();
    A::KeepAcrossLoads(*root) = true;
}

Event<int>& SceneManager::sceneLoaded() {
    // One event for the whole process, shared by all worlds and created on first use.
    static Event<int> event;
    return event;
}

Event<int>& SceneManager::sceneBuilding() {
    static Event<int> event;
    return event;
}

void World::LoadNow(int index) {
    MakeCurrent();
    // By handle, as in the teardown: a callback may move one of them under another.
    std::vector<RefBase> old;
    for (GameObject* g : roots())
        if (!A::KeepAcrossLoads(*g)) old.push_back(g->handle());
    for (const RefBase& r : old)
        if (Object* o = r.Resolve()) DestroyNow(*o);
    ProcessDestroys();

    const std::size_t firstNew = roots().size();
    SceneManager::sceneBuilding().Invoke(index);
    building_ = true;
    if (sceneBuilder_) sceneBuilder_(*this, index);
    building_ = false;
    activeScene_ = index;
    // Awake/OnEnable of the whole scene before anything else hears of it.
    std::vector<RefBase> built;
    for (std::size_t i = firstNew; i < roots_.size(); ++i) built.push_back(roots_[i]->handle());
    for (const RefBase& r : built)
        if (auto* g = static_cast<GameObject*>(r.Resolve()); g && g->activeSelf()) Activate(*g);
    SceneManager::sceneLoaded().Invoke(index);
}

}  // namespace drelk

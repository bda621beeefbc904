#pragma once
// Engine-private access to the object model's internals (the platform classes befriend this).
#include "platform/engine/object.h"

namespace drelk {

/// Makes every Ref to the object read none from now on, before its memory goes (the world frees
/// destroyed objects in one batch after the frame's destroys). Safe to call twice.
void RetireHandle(RefBase& handle);

struct EngineAccess {
    static RefBase& Handle(Object& o) { return o.handle_; }
    static void MarkDestroyRequested(Object& o) { o.destroyRequested_ = true; }
    static void Retire(Object& o) { RetireHandle(o.handle_); }
    /// Destroyed: its callbacks have run and its handle reads none; only its memory is left.
    static bool Retired(const Object& o) { return o.handle_.index == 0; }

    static GameObject* NewGameObject() { return new GameObject(); }
    static bool& ActiveSelf(GameObject& g) { return g.activeSelf_; }
    static bool& ActiveInHierarchy(GameObject& g) { return g.activeInHierarchy_; }
    static bool& IsTemplate(GameObject& g) { return g.isTemplate_; }
    static bool& KeepAcrossLoads(GameObject& g) { return g.keepAcrossLoads_; }
    static std::uint32_t& WorldSlot(GameObject& g) { return g.worldSlot_; }
    static std::vector<std::unique_ptr<Component>>& Components(GameObject& g) { return g.components_; }
    static std::vector<Transform*>& Children(Transform& t) { return t.children_; }
    static Transform*& Parent(Transform& t) { return t.parent_; }
    static TransformChanges*& Changes(Transform& t) { return t.changes_; }
    /// The change-list generation the transform was last listed in.
    static std::uint32_t ListedIn(const Transform& t) { return t.listedIn_; }

    static GameObject*& Owner(Component& c) { return c.owner_; }
    static bool& Enabled(Component& c) { return c.enabled_; }
    static bool& AwakeDone(Component& c) { return c.awakeDone_; }
    static bool& EnabledCalled(Component& c) { return c.enabledCalled_; }
    static bool& Started(Component& c) { return c.started_; }
    static bool& StartQueued(Component& c) { return c.startQueued_; }
    static std::uint8_t& Wants(Component& c) { return c.wantsCallbacks_; }
    static constexpr std::uint8_t kUpdate = Component::kUpdate;
    static constexpr std::uint8_t kFixedUpdate = Component::kFixedUpdate;
    static constexpr std::uint8_t kLateUpdate = Component::kLateUpdate;
};

}  // namespace drelk

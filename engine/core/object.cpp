// GameObject, Transform and Component members, and the object model's free functions.
#include <algorithm>

#include "engine/core/access.h"
#include "engine/core/world.h"
#include "platform/engine/log.h"
#include "platform/engine.h"

namespace drelk {

using A = EngineAccess;

namespace {
World& W() {
    // Frame code always runs inside a world; a call without one is a programming error that
    // would otherwise crash far from its cause.
    World* w = World::Current();
    if (!w) {
        // Static, so the returned reference outlives the call; later calls without a world share
        // this one.
        static World fallback;
        Debug::LogError("engine call made with no world; using an empty one");
        return fallback;
    }
    return *w;
}
}  // namespace

// --- Transform --------------------------------------------------------------------------------

void Transform::SetLocalPosition(Vector3 p) { localPosition_ = p; Touch(); }
// Normalised on each store, so rounding errors from repeated Rotate calls do not pile up.
void Transform::SetLocalRotation(Quaternion r) { localRotation_ = r.normalized(); Touch(); }
void Transform::SetLocalScale(Vector3 s) { localScale_ = s; Touch(); }

// Climbs to the root, multiplying each parent on the left: root A, child B and this C give A * B *
// C. Nothing is cached, so the cost grows with depth, as it does for the scale and position below.
Quaternion Transform::rotation() const {
    Quaternion r = localRotation_;
    for (const Transform* p = parent_; p; p = p->parent_) r = p->localRotation_ * r;
    return r;
}

// Multiplies the scales axis by axis and ignores rotations between levels, so it is exact only
// while those rotations keep the axes aligned.
Vector3 Transform::lossyScale() const {
    Vector3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s = Vector3::Scale(p->localScale_, s);
    return s;
}

// The position starts in the parent's space, and each step scales, rotates and then shifts it into
// the next space up. Local x 1 under an unrotated parent at x 10 with scale 2 gives 10 + 2 * 1 =
// 12.
Vector3 Transform::position() const {
    Vector3 pos = localPosition_;
    for (const Transform* p = parent_; p; p = p->parent_)
        pos = p->localPosition_ + p->localRotation_ * Vector3::Scale(p->localScale_, pos);
    return pos;
}

// The parent's matrix stands on the left so that it applies after the local one. The product keeps
// the skew of an uneven scale above a rotation, which rotation() and lossyScale() cannot express.
Matrix4x4 Transform::localToWorldMatrix() const {
    const Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
    return parent_ ? parent_->localToWorldMatrix() * local : local;
}

// Unlike position(), this starts at the transform itself, so its own scale and rotation count; the
// point (0, 0, 0) gives position().
Vector3 Transform::TransformPoint(Vector3 p) const {
    Vector3 out = p;
    for (const Transform* t = this; t; t = t->parent_)
        out = t->localPosition_ + t->localRotation_ * Vector3::Scale(t->localScale_, out);
    return out;
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }

// Only local values are stored, so the world point is first taken into the parent's space: with an
// unrotated parent at x 10 and scale 2, world x 12 is stored as (12 - 10) / 2 = 1.
void Transform::SetPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    Touch();
}

void Transform::SetRotation(Quaternion r) {
    // Solves parent * local = r for local, hence the inverse on the left.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * r : r).normalized();
    Touch();
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion r) {
    SetPosition(p);
    SetRotation(r);
}

// With relativeToSelf the delta is turned by the world rotation but not scaled, so its length
// stays in world units either way.
void Transform::Translate(Vector3 delta, bool relativeToSelf) {
    SetPosition(position() + (relativeToSelf ? rotation() * delta : delta));
}

void Transform::Rotate(Vector3 e, bool relativeToSelf) {
    const Quaternion q = Quaternion::Euler(e);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeToSelf) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::LookAt(Vector3 worldPoint, Vector3 worldUp) {
    const Vector3 d = worldPoint - position();
    // A point within about 1e-6 units gives no usable direction, so the rotation is left as it
    // was.
    if (d.sqrMagnitude() < 1e-12f) return;
    SetRotation(Quaternion::LookRotation(d, worldUp));
}

Transform* Transform::root() const {
    const Transform* t = this;
    while (t->parent_) t = t->parent_;
    return const_cast<Transform*>(t);
}

// The walk starts at the transform itself, so it counts as its own child; SetParent relies on this
// to refuse a transform as its own parent.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

// Moves the transform to another parent, or among the roots when newParent is null. The order
// matters: the cycle check comes first because the upward walks here would never end on a ring,
// and the world pose is read while the old parent is still linked. The pose is written back only
// after relinking, since the setters work against the current parent. The world hears of the
// change last, once links and pose are settled, and not while it is building.
void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return;
    if (newParent && newParent->IsChildOf(this)) {
        Debug::LogError("SetParent: " + owner_->name() + " cannot become a child of its own descendant");
        return;
    }
    World& w = W();
    const Vector3 pos = position();
    const Quaternion rot = rotation();
    const Vector3 scale = lossyScale();
    TransformChanges& changes = w.transformChanges();
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
        // The child lists of both the old and the new parent change, so both are noted. Handles
        // are stored instead of pointers because a parent may be gone by the time the list is
        // read.
        if (changes.listening) changes.relinked.push_back(parent_->handle());
    } else {
        // An object without a parent is listed by the world instead, so it leaves that list here,
        // or joins it below when newParent is null.
        w.SetRoot(*owner_, false);
    }
    parent_ = newParent;
    if (newParent) newParent->children_.push_back(this);
    else w.SetRoot(*owner_, true);
    if (changes.listening && newParent) changes.relinked.push_back(newParent->handle());
    if (worldPositionStays) {
        SetPosition(pos);
        SetRotation(rot);
        const Vector3 ps = newParent ? newParent->lossyScale() : Vector3::one();
        // World scale 6 under a parent of scale 2 gives local 3. On an axis where the parent's
        // scale is 0 no local value can restore the old one, so the world scale is stored
        // undivided.
        auto safe = [](float a, float b) { return b != 0 ? a / b : a; };
        SetLocalScale({safe(scale.x, ps.x), safe(scale.y, ps.y), safe(scale.z, ps.z)});
    }
    Touch();
    if (!w.building()) w.OnParentChanged(*owner_);
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < childCount() ? children_[static_cast<std::size_t>(index)] : nullptr;
}

// A root reports 0 whatever its place among the roots, and SetSiblingIndex leaves roots alone.
int Transform::GetSiblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::SetSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // Clamped after the removal, so size() is the last valid slot: moving A to 2 in A B C leaves B
    // C, then gives B C A. SetAsLastSibling relies on this clamp with its huge index.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }
void Transform::SetAsFirstSibling() { SetSiblingIndex(0); }

// Goes down one '/'-separated name at a time, looking only at direct children and taking the first
// match, inactive ones included. It does not backtrack: "a/b" fails when the first a has no b,
// even if a second a has one. An empty path returns the transform itself.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (const Transform* c : t->children_)
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t);
}

// --- GameObject -------------------------------------------------------------------------------

GameObject::GameObject() : transform_(this) {}
GameObject::~GameObject() = default;

void GameObject::SetLayer(int layer) {
    // Logged but not refused: 40 becomes 31 and -1 becomes 0, so the stored layer stays in range.
    if (layer < 0 || layer > 31) {
        Debug::LogError("SetLayer: layer " + std::to_string(layer) + " of " + name_ + " is outside 0-31");
        layer = std::clamp(layer, 0, 31);
    }
    if (layer == layer_) return;
    layer_ = layer;
    transform_.Note();  // the physics filters by layer
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    // The object's own switch is stored even when the returns below stop there. The world acts
    // only if the parent is active in the hierarchy, since otherwise the object is inactive
    // whatever its switch says.
    activeSelf_ = active;
    World& w = W();
    if (w.building() || isTemplate_) return;
    const Transform* p = transform_.parent();
    const bool parentActive = !p || p->gameObject()->activeInHierarchy();
    if (!parentActive) return;  // nothing changes in hierarchy
    if (active) w.Activate(*this);
    else w.Deactivate(*this);
}

Component* GameObject::AddComponent(const TypeInfo& type) { return W().AddComponentTo(*this, type); }

// Returns the first match in list order, derived types and disabled components included. One
// waiting to be destroyed is still in the list, so it is skipped explicitly.
Component* GameObject::GetComponent(const TypeInfo& type) const {
    for (const auto& c : components_)
        if (!c->IsDestroyRequested() && c->Type().IsA(type)) return c.get();
    return nullptr;
}

int GameObject::SendMessage(std::string_view name, SendMessageOptions options) {
    return SendMessage(name, Arg::None(), options);
}

// Runs the named operation on each component that has it and returns how many accepted the
// argument. The missing-receiver error depends on found, not on that count, so 0 can come back
// without it.
int GameObject::SendMessage(std::string_view name, const Arg& arg, SendMessageOptions options) {
    int ran = 0;
    bool found = false;
    // Copied before the loop, because an operation may destroy this object and its own handle_ can
    // then no longer be read.
    const RefBase self = handle();
    // Index walk: an operation may add components to this object.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->IsDestroyRequested()) continue;
        if (const OperationInfo* op = c->Type().FindOperation(name)) {
            found = true;  // a refused argument is logged by Invoke, not as a missing receiver
            if (op->Invoke(*c, arg)) ++ran;
            // Once the object is gone, components_ must not be touched, so the loop ends before
            // its condition reads it again; the code after it uses only locals and parameters.
            if (self.Resolve() == nullptr) break;
        }
    }
    if (!found && options == SendMessageOptions::RequireReceiver)
        Debug::LogError("SendMessage " + std::string(name) + " has no receiver!");
    return ran;
}

// --- Component --------------------------------------------------------------------------------

Component::~Component() = default;

const TypeInfo& Component::StaticType() {
    static const TypeInfo info = [] {
        TypeInfo t;
        t.name = "Component";
        return t;
    }();
    return info;
}

const std::string& Component::name() const {
    // The function returns a reference, so a component without an owner needs a string that
    // outlives the call.
    static const std::string none;
    return owner_ ? owner_->name() : none;
}

void Component::SetEnabled(bool on) { W().EnableComponent(*this, on); }

SequenceHandle Component::StartSequence(Sequence sequence) {
    // Release takes the coroutine out of the Sequence, so from here on this function must either
    // pass it to the world or destroy it.
    detail::SequenceCoro coro = sequence.Release();
    if (!coro) return {};
    // Only the owner's activity and a pending destroy are checked, so a disabled component can
    // still start a sequence.
    if (!owner_ || !owner_->activeInHierarchy() || IsDestroyRequested()) {
        Debug::LogWarning("Sequence couldn't be started because the object '" + name() + "' is inactive!");
        coro.destroy();
        return {};
    }
    return W().sequences.Start(*this, coro);
}

void Component::StopSequence(SequenceHandle handle) { W().sequences.Stop(handle); }
void Component::StopAllSequences() { W().sequences.StopAllOf(*this); }

namespace detail {
// The handle is dropped, so the caller has nothing to pass to StopSequence for this one.
void StartReturnedSequence(Component& c, Sequence s) { c.StartSequence(std::move(s)); }
}  // namespace detail

// --- free functions ---------------------------------------------------------------------------

GameObject* CreateGameObject(std::string_view name) {
    World& w = W();
    GameObject* g = w.NewObject(name);
    // Activated before the caller sees it, so components added by the caller come after
    // activation.
    w.Activate(*g);
    return g;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
    if (!original) {
        Debug::LogError("Instantiate: the object to copy is none");
        return nullptr;
    }
    return W().Clone(*original, parent);
}

GameObject* Instantiate(const GameObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    if (!original) {
        Debug::LogError("Instantiate: the object to copy is none");
        return nullptr;
    }
    // Passed into Clone as a pointer to a local, so Clone must not keep it after returning.
    const World::Pose pose{position, rotation};
    return W().Clone(*original, parent, false, &pose);
}

void Destroy(Object* object) {
    if (object) W().RequestDestroy(*object);
}
// A handle whose object is already gone resolves to null, which the overload above ignores, so a
// second Destroy does nothing.
void Destroy(RefBase object) { Destroy(object.Resolve()); }
void DestroyImmediate(Object* object) {
    if (object) W().DestroyNow(*object);
}
void DontDestroyOnLoad(GameObject* object) {
    if (object) W().KeepAcrossLoads(*object);
}

namespace {
// Tests an object before its children, in sibling order, and skips an inactive object with its
// whole subtree.
GameObject* FindIn(GameObject& g, std::string_view name) {
    if (!g.activeInHierarchy()) return nullptr;
    if (g.name() == name) return &g;
    for (int i = 0; i < g.transform()->childCount(); ++i)
        if (GameObject* f = FindIn(*g.transform()->GetChild(i)->gameObject(), name)) return f;
    return nullptr;
}
// Visits parents before children and enters inactive objects too, so f has to filter. It must not
// unlink objects, because the index walk would then miss a sibling.
template <class F>
void Walk(GameObject& g, const F& f) {
    f(g);
    for (int i = 0; i < g.transform()->childCount(); ++i) Walk(*g.transform()->GetChild(i)->gameObject(), f);
}
}  // namespace

// Finishes each root's subtree before the next, so a deep match under the first root beats a later
// root of the same name.
GameObject* FindGameObject(std::string_view name) {
    for (GameObject* r : W().roots())
        if (GameObject* f = FindIn(*r, name)) return f;
    return nullptr;
}

std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag) {
    std::vector<GameObject*> out;
    for (GameObject* r : W().roots())
        Walk(*r, [&](GameObject& g) {
            if (g.activeInHierarchy() && !g.IsDestroyRequested() && g.CompareTag(tag)) out.push_back(&g);
        });
    return out;
}

namespace {
// Depth first, stopping at the first find; an inactive object's subtree is inactive too, so it
// is not entered (levels keep large pools of inactive objects).
Component* FirstOfType(GameObject& g, const TypeInfo& type) {
    if (!g.activeInHierarchy()) return nullptr;
    if (Component* c = g.GetComponent(type); c && c->enabled()) return c;
    const Transform& t = *g.transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (Component* c = FirstOfType(*t.GetChild(i)->gameObject(), type)) return c;
    return nullptr;
}
}  // namespace

// Finds only enabled components on active objects, taking roots in order.
Component* FindObjectOfType(const TypeInfo& type) {
    for (GameObject* r : W().roots())
        if (Component* c = FirstOfType(*r, type)) return c;
    return nullptr;
}

// The caller gets its own list, so later changes to the world's roots do not disturb a loop over
// it.
std::vector<GameObject*> SceneRoots() { return W().roots(); }

// --- scene manager ----------------------------------------------------------------------------

void SceneManager::LoadScene(int index) { W().RequestLoad(index); }
int SceneManager::activeSceneIndex() { return W().activeScene(); }
bool SceneManager::isLoadPending() { return W().loadPending(); }

SettingsStore& Settings() { return W().settings(); }

// --- time -------------------------------------------------------------------------------------

float Time::deltaTime() {
    const TimeState& t = W().time;
    // Inside a fixed step this gives the fixed length, so the same movement code works in both
    // kinds of update; time() switches the same way.
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return W().time.unscaledDeltaTime; }
float Time::time() {
    const TimeState& t = W().time;
    return static_cast<float>(t.inFixedStep ? t.fixedTime : t.time);
}
float Time::unscaledTime() { return static_cast<float>(W().time.unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(W().time.unscaledTime); }
float Time::fixedDeltaTime() { return W().time.fixedDeltaTime; }
// Kept above zero, because a loop that advances by this step would never finish with 0.
void Time::SetFixedDeltaTime(float s) { W().time.fixedDeltaTime = std::max(s, 0.0001f); }
float Time::maximumDeltaTime() { return W().time.maximumDeltaTime; }
float Time::timeScale() { return W().time.timeScale; }
// 0 is allowed and stops scaled time; a negative scale becomes 0 so that time cannot run
// backwards.
void Time::SetTimeScale(float s) { W().time.timeScale = std::max(s, 0.0f); }
int Time::frameCount() { return static_cast<int>(W().time.frameCount); }
int Time::targetFrameRate() { return W().time.targetFrameRate; }
void Time::SetTargetFrameRate(int fps) { W().time.targetFrameRate = fps; }

// --- input ------------------------------------------------------------------------------------

bool Input::GetMouseButtonDown(int b) { return b == 0 && W().input.pointerDown; }
// Only button 0 is backed by the pointer; other numbers read false.
bool Input::GetMouseButton(int b) { return b == 0 && W().input.pointerHeld; }
bool Input::GetMouseButtonUp(int b) { return b == 0 && W().input.pointerUp; }
Vector3 Input::mousePosition() {
    const Vector2 p = W().input.pointer;
    return {p.x, p.y, 0};
}
bool Input::GetKeyDown(KeyCode key) {
    const InputState& s = W().input;
    // Every key other than Escape reads cDown, so a further key needs its own flag and case here.
    return key == KeyCode::Escape ? s.backDown : s.cDown;
}
int Input::screenWidth() { return W().input.screenWidth; }
int Input::screenHeight() { return W().input.screenHeight; }

}  // namespace drelk

// The scene slicer: cuts an object's mesh and replaces the object by two pieces that also carry
// the halves of its drawn children; the blade that cuts what its trigger touches.
// Sections: scratch · drawn children · pieces · Slice · Blade.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/slicer/hull_points.h"
#include "engine/slicer/mesh_cut.h"
#include "platform/animation.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"
#include "platform/slicer.h"

namespace drelk {

namespace {

// --- scratch ----------------------------------------------------------------------------------

// Buffers kept by each world between cuts, so cutting again does not allocate scratch.
struct SlicerScratch : World::SystemBase {
    explicit SlicerScratch(World&) {}
    MeshCutter cutter;
    Mesh neg, pos;
    std::vector<std::pair<RefBase, RefBase>> remap;  // original's handle -> the piece's
    std::vector<Component*> copies;                  // travelling copies on the piece being made
    std::vector<std::pair<Color, std::shared_ptr<Material>>> capMaterials;  // one per cap colour

    // The target's drawn children that the pieces carry, parents before their children.
    struct Part {
        GameObject* source = nullptr;
        int parent = -1;                      // index in `parts`; -1: the target itself
        std::shared_ptr<const Mesh> mesh[2];  // what it draws on the neg / pos piece
        int capSubmesh = -1;
        bool on[2] = {false, false};  // has a copy under the neg / pos piece
    };
    std::vector<Part> parts;
    Color capColor = Sliceable::kDefaultCapColor;  // of the object being cut
    std::vector<GameObject*> made;  // per part, its copy under the piece being made
    Mesh partNeg, partPos;
};

// No piece gets less than this share of the original's mass: a sliver must not become a
// body thousands of times lighter than what it touches.
constexpr float kMinMassShare = 0.01f;

// The cut faces show the object's inside, not its outside: a lit material of their own, white
// so that the cap's vertex colour (the Sliceable's capColor) shows true, or capColor itself for
// a mesh without vertex colours. One per colour and world, shared by every piece.
std::shared_ptr<Material> CapMaterial(SlicerScratch& s, const Mesh& mesh, Color capColor) {
    const Color c = mesh.colors.empty() ? capColor : Color::white();
    for (const auto& [colour, m] : s.capMaterials)
        if (colour == c) return m;
    auto m = std::make_shared<Material>(Shader::Find("Standard"));
    m->name = "SliceCap";
    m->color = c;
    s.capMaterials.emplace_back(c, m);
    return m;
}

// Puts the cap material in the renderer's cap slot; the slots before it keep what they drew
// (the renderer repeats the last material for submeshes beyond its list, so that is copied
// down to the cap's slot first).
void GiveCapItsMaterial(MeshRenderer& r, int capSubmesh, std::shared_ptr<Material> cap) {
    if (capSubmesh < 0 || !cap) return;
    std::vector<std::shared_ptr<Material>>& slots = r.sharedMaterials;
    if (slots.empty()) {
        // Not awake yet: the names content gave, as the renderer's own wake-up would read them.
        if (!r.materialNames.empty()) {
            for (const std::string& n : r.materialNames) slots.push_back(n.empty() ? nullptr : Material::Shared(n));
        } else {
            slots.push_back(r.materialName.empty() ? nullptr : Material::Shared(r.materialName));
        }
    }
    const std::shared_ptr<Material> last = slots.back();
    while (static_cast<int>(slots.size()) <= capSubmesh) slots.push_back(last);
    slots[static_cast<std::size_t>(capSubmesh)] = std::move(cap);
}

bool MadeForEveryPiece(const TypeInfo& t) {
    return t.IsA(MeshFilter::StaticType()) || t.IsA(Collider::StaticType()) || t.IsA(Rigidbody::StaticType());
}

// The plane in an object's space: the point by the inverse pose, the normal by the transpose of
// the pose's linear part (right under non-uniform scale too).
CutPlane PlaneIn(const Transform& tr, Vector3 worldPoint, Vector3 worldNormal) {
    const Matrix4x4 toWorld = tr.localToWorldMatrix();
    const Vector3 c0{toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]};
    const Vector3 c1{toWorld.m[1][0], toWorld.m[1][1], toWorld.m[1][2]};
    const Vector3 c2{toWorld.m[2][0], toWorld.m[2][1], toWorld.m[2][2]};
    return {tr.InverseTransformPoint(worldPoint),
            {Vector3::Dot(c0, worldNormal), Vector3::Dot(c1, worldNormal), Vector3::Dot(c2, worldNormal)}};
}

// --- drawn children ---------------------------------------------------------------------------

// Only what is seen: a carried copy has no collider, body or behaviour of its own, so the pieces
// cost the physics and the game no more than before. An Animator only poses what is drawn; the
// copies are left in the pose of the cut (a rotor does not go on turning on a falling half).
bool OnlyDraws(const GameObject& g) {
    for (const auto& c : g.components()) {
        if (c->IsDestroyRequested()) continue;
        const TypeInfo& t = c->Type();
        if (!t.IsA(MeshFilter::StaticType()) && !t.IsA(MeshRenderer::StaticType()) && !t.IsA(Animator::StaticType()) &&
            !t.IsA(SlicedPart::StaticType()))
            return false;
    }
    return true;
}

// The side a mesh the plane does not cut lies on (0 behind, 1 in front): the sign of its
// vertices' summed distances, so one that only touches the plane goes where the rest of it is.
int SideOf(const Mesh& mesh, const CutPlane& plane) {
    double sum = 0;
    for (const Vector3& v : mesh.vertices) sum += Vector3::Dot(v - plane.point, plane.normal);
    return sum > 0 ? 1 : 0;
}

// Adds `node` and its drawn descendants to `s.parts`, cutting each one's mesh by the world plane.
void CollectParts(GameObject& node, int parent, Vector3 worldPoint, Vector3 worldNormal, const CutOptions& cap,
                  SlicerScratch& s) {
    if (!node.activeSelf() || node.IsDestroyRequested() || !OnlyDraws(node)) return;
    const int index = static_cast<int>(s.parts.size());
    s.parts.emplace_back();
    s.parts.back().source = &node;
    s.parts.back().parent = parent;
    const MeshFilter* filter = node.GetComponent<MeshFilter>();
    if (filter && filter->mesh && node.GetComponent<MeshRenderer>()) {
        const CutPlane plane = PlaneIn(*node.transform(), worldPoint, worldNormal);
        const SlicedPart* earlier = node.GetComponent<SlicedPart>();
        CutOptions options = cap;
        options.capSubmesh = earlier ? earlier->capSubmesh : -1;
        SlicerScratch::Part& part = s.parts[index];
        if (s.cutter.Cut(*filter->mesh, plane, s.partNeg, s.partPos, options)) {
            part.mesh[0] = std::make_shared<const Mesh>(s.partNeg);
            part.mesh[1] = std::make_shared<const Mesh>(s.partPos);
            part.capSubmesh = s.cutter.stats().capSubmesh;
        } else {
            part.mesh[SideOf(*filter->mesh, plane)] = filter->mesh;  // whole: the same mesh
            part.capSubmesh = options.capSubmesh;
        }
    }
    const Transform* t = node.transform();
    for (int i = 0; i < t->childCount(); ++i)
        CollectParts(*t->GetChild(i)->gameObject(), index, worldPoint, worldNormal, cap, s);
}

// Which side each part goes to: where its own mesh is, and wherever a carried child of it goes
// (children come after their parent, so one pass from the back settles every chain).
void PlaceParts(SlicerScratch& s) {
    for (std::size_t i = s.parts.size(); i-- > 0;) {
        SlicerScratch::Part& part = s.parts[i];
        for (int k = 0; k < 2; ++k) {
            part.on[k] = part.on[k] || part.mesh[k] != nullptr;
            if (part.parent >= 0 && part.on[k]) s.parts[static_cast<std::size_t>(part.parent)].on[k] = true;
        }
    }
}

// A new object under `parent` standing where `src` stands relative to its own parent: same tag,
// layer and local pose (a piece beside the original, a part under its piece).
GameObject* NewObjectLike(World& w, const GameObject& src, const std::string& name, Transform* parent) {
    GameObject* g = w.NewObject(name, parent);
    g->SetTag(src.tag());
    g->SetLayer(src.layer());
    Transform* t = g->transform();
    const Transform* o = src.transform();
    t->SetLocalPosition(o->localPosition());
    t->SetLocalRotation(o->localRotation());
    t->SetLocalScale(o->localScale());
    return g;
}

// Builds the parts of one side under `piece` (not yet active: they wake with it) and notes them
// in the remap, so travelling components that pointed at a drawn child point at its copy.
void MakeParts(World& w, GameObject& piece, int side, SlicerScratch& s) {
    s.made.assign(s.parts.size(), nullptr);
    for (std::size_t i = 0; i < s.parts.size(); ++i) {
        const SlicerScratch::Part& part = s.parts[i];
        if (!part.on[side]) continue;
        const GameObject& src = *part.source;
        Transform* parent =
            part.parent < 0 ? piece.transform() : s.made[static_cast<std::size_t>(part.parent)]->transform();
        GameObject* g = NewObjectLike(w, src, src.name(), parent);
        Transform* t = g->transform();
        const Transform* o = src.transform();
        s.remap.push_back({src.handle(), g->handle()});
        s.remap.push_back({o->handle(), t->handle()});
        if (part.mesh[side]) {
            auto* filter = g->AddComponent<MeshFilter>();
            filter->mesh = part.mesh[side];
            // Before the copy wakes, so a "model" renderer keeps this part instead of the whole.
            const MeshRenderer* from = src.GetComponent<MeshRenderer>();
            auto* renderer = g->AddComponent<MeshRenderer>();
            for (const FieldInfo& f : MeshRenderer::StaticType().fields) f.copy(*renderer, *from);
            renderer->sharedMaterials = from->sharedMaterials;  // materials set by code too
            GiveCapItsMaterial(*renderer, part.capSubmesh, CapMaterial(s, *part.mesh[side], s.capColor));
            renderer->SetEnabled(from->enabled());
            if (const auto* of = src.GetComponent<MeshFilter>()) s.remap.push_back({of->handle(), filter->handle()});
            s.remap.push_back({from->handle(), renderer->handle()});
        }
        g->AddComponent<SlicedPart>()->capSubmesh = part.capSubmesh;
        s.made[i] = g;
    }
}

// --- pieces -----------------------------------------------------------------------------------

// The scene object an object, transform or component belongs to (nullptr for none).
const GameObject* OwnerOf(const Object* o) {
    if (const auto* g = dynamic_cast<const GameObject*>(o)) return g;
    if (const auto* t = dynamic_cast<const Transform*>(o)) return t->gameObject();
    if (const auto* c = dynamic_cast<const Component*>(o)) return c->gameObject();
    return nullptr;
}

// A reference held by a travelling copy: to the original, a part of it or a carried child it
// moves to the piece's counterpart; a part the piece lacks (a component it does not get, a child
// that went to the other piece or stays with the original) reads none.
void Retarget(RefBase& r, const GameObject& original, const SlicerScratch& s) {
    if (r.index == 0) return;
    for (const auto& [from, to] : s.remap)
        if (from == r) {
            r = to;
            return;
        }
    const Object* o = r.Resolve();
    const GameObject* owner = OwnerOf(o);
    if (!owner) return;
    const bool partOfOriginal = owner == &original && dynamic_cast<const Component*>(o);
    if (partOfOriginal || (owner != &original && owner->transform()->IsChildOf(original.transform()))) r = RefBase{};
}

GameObject* MakePiece(World& w, GameObject& original, const Mesh& mesh, const char* suffix, int side, float mass,
                      int capSubmesh, SlicerScratch& s) {
    GameObject* g = NewObjectLike(w, original, original.name() + suffix, original.transform()->parent());
    Transform* t = g->transform();
    const Transform* o = original.transform();

    // Everything is set up before the piece is activated, so each component (the body and its
    // collider above all) starts from its final values.
    auto* filter = g->AddComponent<MeshFilter>();
    filter->mesh = std::make_shared<const Mesh>(mesh);  // an exact-size copy of the scratch
    auto* collider = g->AddComponent<MeshCollider>();
    collider->convex = true;
    if (const auto* oc = original.GetComponent<Collider>()) collider->isTrigger = oc->isTrigger;
    HullPoints(mesh, MeshSlicer::kMaxHullPoints, collider->points);
    auto* body = g->AddComponent<Rigidbody>();
    const Rigidbody* ob = original.GetComponent<Rigidbody>();
    if (ob)
        for (const FieldInfo& f : Rigidbody::StaticType().fields) f.copy(*body, *ob);
    body->mass = mass;

    s.remap.clear();
    s.copies.clear();
    s.remap.push_back({original.handle(), g->handle()});
    s.remap.push_back({o->handle(), t->handle()});
    if (const auto* of = original.GetComponent<MeshFilter>()) s.remap.push_back({of->handle(), filter->handle()});
    if (ob) s.remap.push_back({ob->handle(), body->handle()});
    if (!s.parts.empty()) MakeParts(w, *g, side, s);

    Sliceable* sliceable = nullptr;
    const std::size_t count = original.components().size();
    for (std::size_t i = 0; i < count; ++i) {
        const Component& c = *original.components()[i];
        const TypeInfo& type = c.Type();
        if (c.IsDestroyRequested() || !type.travelsWithPieces || !type.create || MadeForEveryPiece(type)) continue;
        Component* copy = g->AddComponent(type);
        if (!copy) continue;
        for (const FieldInfo& f : type.fields) f.copy(*copy, c);
        copy->SetEnabled(c.enabled());
        s.remap.push_back({c.handle(), copy->handle()});
        s.copies.push_back(copy);
        if (!sliceable) sliceable = dynamic_cast<Sliceable*>(copy);
    }
    if (!sliceable) sliceable = g->AddComponent<Sliceable>();
    sliceable->capSubmesh = capSubmesh;
    if (auto* renderer = g->GetComponent<MeshRenderer>()) {
        // What the original drew, materials set by code included, then the inside on the cap.
        if (const auto* from = original.GetComponent<MeshRenderer>()) renderer->sharedMaterials = from->sharedMaterials;
        GiveCapItsMaterial(*renderer, capSubmesh, CapMaterial(s, mesh, s.capColor));
    }

    for (Component* copy : s.copies) {
        const TypeInfo& type = copy->Type();
        for (const std::size_t fi : type.refFields)
            type.fields[fi].forEachRef(*copy, [&](RefBase& r) { Retarget(r, original, s); });
    }
    return g;
}

}  // namespace

// --- Slice ------------------------------------------------------------------------------------

SliceResult MeshSlicer::Slice(GameObject* target, Vector3 worldPlanePoint, Vector3 worldPlaneNormal) {
    World* w = World::Current();
    if (!w || w->building() || !target || target->IsDestroyRequested() || !target->activeInHierarchy()) return {};
    const MeshFilter* filter = target->GetComponent<MeshFilter>();
    if (!filter || !filter->mesh) return {};
    const Sliceable* sliceable = target->GetComponent<Sliceable>();

    const Transform* tr = target->transform();
    const CutPlane plane = PlaneIn(*tr, worldPlanePoint, worldPlaneNormal);

    SlicerScratch& s = w->System<SlicerScratch>();
    CutOptions options;
    options.capColor = sliceable ? sliceable->capColor : Sliceable::kDefaultCapColor;
    options.capSubmesh = sliceable ? sliceable->capSubmesh : -1;
    s.capColor = options.capColor;
    if (!s.cutter.Cut(*filter->mesh, plane, s.neg, s.pos, options)) return {};
    const int capSubmesh = s.cutter.stats().capSubmesh;

    // The drawn children, cut by the same plane (the cutter's own buffers are free again: the
    // target's halves are in s.neg and s.pos).
    s.parts.clear();
    for (int i = 0; i < tr->childCount(); ++i)
        CollectParts(*tr->GetChild(i)->gameObject(), -1, worldPlanePoint, worldPlaneNormal, options, s);
    PlaceParts(s);

    // Mass by volume (an open mesh's volumes mean little: never below zero, halves if both are).
    const float vNeg = std::max(0.0f, s.neg.volume()), vPos = std::max(0.0f, s.pos.volume());
    const Rigidbody* body = target->GetComponent<Rigidbody>();
    const Vector3 scale = tr->lossyScale();
    const float total = body ? body->mass
                             : (sliceable ? sliceable->density : 1.0f) * (vNeg + vPos) *
                                   std::fabs(scale.x * scale.y * scale.z);
    const float share = std::clamp(vNeg + vPos > 0 ? vNeg / (vNeg + vPos) : 0.5f, kMinMassShare, 1 - kMinMassShare);
    const bool moving = body && !body->isKinematic;
    const Vector3 velocity = moving ? body->velocity() : Vector3{};
    const Vector3 spin = moving ? body->angularVelocity() : Vector3{};

    const Ref<GameObject> neg = MakePiece(*w, *target, s.neg, "_neg", 0, total * share, capSubmesh, s);
    const Ref<GameObject> pos = MakePiece(*w, *target, s.pos, "_pos", 1, total * (1 - share), capSubmesh, s);
    s.parts.clear();  // receivers may cut again
    if (neg) w->Activate(*neg);
    if (pos) w->Activate(*pos);
    if (moving) {
        for (const Ref<GameObject>& piece : {neg, pos}) {
            Rigidbody* rb = piece ? piece->GetComponent<Rigidbody>() : nullptr;
            if (!rb) continue;
            rb->SetVelocity(velocity);
            rb->SetAngularVelocity(spin);
        }
    }

    // Receivers: the components the original had when the cut began, each once.
    const RefBase self = target->handle();
    const std::size_t count = target->components().size();
    for (std::size_t i = 0; i < count; ++i) {
        if (self.Resolve() == nullptr || i >= target->components().size()) break;
        Component* c = target->components()[i].get();
        if (c->IsDestroyRequested()) continue;
        if (auto* receiver = dynamic_cast<SliceReceiver*>(c)) receiver->ObjectSliced(target, neg.get(), pos.get());
    }
    if (self.Resolve() != nullptr) {
        target->SetActive(false);
        Destroy(target);
    }
    return {neg, pos};
}

// --- Blade ------------------------------------------------------------------------------------

void Blade::BeginSwing() {
    swing_.clear();
    cuts_ = 0;
}

bool Blade::Remembers(const GameObject* g) const {
    return std::find(swing_.begin(), swing_.end(), g->handle()) != swing_.end();
}

SliceResult Blade::Cut(GameObject* target) {
    if (!target || target == gameObject() || !target->GetComponent<Sliceable>() || Remembers(target)) return {};
    const RefBase cut = target->handle();
    const Transform* t = transform();
    SliceResult r = MeshSlicer::Slice(target, t->position(), t->right());
    if (!r) return r;  // missed: a later contact in this swing may still cut it
    swing_.push_back(cut);
    swing_.push_back(r.neg);
    swing_.push_back(r.pos);
    ++cuts_;
    return r;
}

void Blade::OnTriggerEnter(Collider* other) {
    if (!other || !isActiveAndEnabled()) return;
    GameObject* g = other->gameObject();
    if (g && !g->GetComponent<Sliceable>())
        if (Rigidbody* rb = other->attachedRigidbody()) g = rb->gameObject();
    Cut(g);
}

}  // namespace drelk

// The scene slicer: cuts an object's mesh and replaces the object by two pieces; the blade that
// cuts what its trigger touches. Sections: scratch · pieces · Slice · Blade.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "engine/slicer/hull_points.h"
#include "engine/slicer/mesh_cut.h"
#include "platform/mesh.h"
#include "platform/physics.h"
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
};

// No piece gets less than this share of the original's mass: a sliver must not become a
// body thousands of times lighter than what it touches.
constexpr float kMinMassShare = 0.01f;

bool MadeForEveryPiece(const TypeInfo& t) {
    return t.IsA(MeshFilter::StaticType()) || t.IsA(Collider::StaticType()) || t.IsA(Rigidbody::StaticType());
}

// --- pieces -----------------------------------------------------------------------------------

// A reference held by a travelling copy: to the original (or a part of it) it moves to the
// piece's counterpart; a part the piece lacks reads none.
void Retarget(RefBase& r, const GameObject& original, const SlicerScratch& s) {
    if (r.index == 0) return;
    for (const auto& [from, to] : s.remap)
        if (from == r) {
            r = to;
            return;
        }
    if (const auto* c = dynamic_cast<const Component*>(r.Resolve()); c && c->gameObject() == &original) r = RefBase{};
}

GameObject* MakePiece(World& w, GameObject& original, const Mesh& mesh, const char* suffix, float mass, int capSubmesh,
                      SlicerScratch& s) {
    GameObject* g = w.NewObject(original.name() + suffix, original.transform()->parent());
    g->SetTag(original.tag());
    g->SetLayer(original.layer());
    Transform* t = g->transform();
    const Transform* o = original.transform();
    t->SetLocalPosition(o->localPosition());
    t->SetLocalRotation(o->localRotation());
    t->SetLocalScale(o->localScale());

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

    // The plane in the object's space: the point by the inverse pose, the normal by the
    // transpose of the pose's linear part (right under non-uniform scale too).
    const Transform* tr = target->transform();
    const Matrix4x4 toWorld = tr->localToWorldMatrix();
    const Vector3 c0{toWorld.m[0][0], toWorld.m[0][1], toWorld.m[0][2]};
    const Vector3 c1{toWorld.m[1][0], toWorld.m[1][1], toWorld.m[1][2]};
    const Vector3 c2{toWorld.m[2][0], toWorld.m[2][1], toWorld.m[2][2]};
    const CutPlane plane{tr->InverseTransformPoint(worldPlanePoint),
                         {Vector3::Dot(c0, worldPlaneNormal), Vector3::Dot(c1, worldPlaneNormal),
                          Vector3::Dot(c2, worldPlaneNormal)}};

    SlicerScratch& s = w->System<SlicerScratch>();
    CutOptions options;
    options.capColor = sliceable ? sliceable->capColor : Sliceable::kDefaultCapColor;
    options.capSubmesh = sliceable ? sliceable->capSubmesh : -1;
    if (!s.cutter.Cut(*filter->mesh, plane, s.neg, s.pos, options)) return {};
    const int capSubmesh = s.cutter.stats().capSubmesh;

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

    const Ref<GameObject> neg = MakePiece(*w, *target, s.neg, "_neg", total * share, capSubmesh, s);
    const Ref<GameObject> pos = MakePiece(*w, *target, s.pos, "_pos", total * (1 - share), capSubmesh, s);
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

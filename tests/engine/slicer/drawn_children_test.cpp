// Cutting an object with children: the pieces carry what its drawn children show (each cut by
// the same plane, or whole on its side), the rest goes with the original, and a piece cut again
// carries its parts again.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/mesh/mesh_checks.h"
#include "platform/animation.h"
#include "platform/camera.h"
#include "platform/mesh.h"
#include "platform/physics.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"
#include "platform/slicer.h"

namespace drelk::test {
namespace {

// Travels with the pieces and points at a drawn child, as a game component dressing it would.
class Lamp : public Component {
    DRELK_COMPONENT(Lamp, Component)
public:
    Ref<GameObject> bulb;
    static void Describe(TypeBuilder<Lamp>& t) { t.Field("bulb", &Lamp::bulb).TravelsWithPieces(); }
};

// Behaviour on a child: that child is not only drawn.
class Seat : public Component {
    DRELK_COMPONENT(Seat, Component)
};

constexpr Color kCap{1, 0, 0, 1};
constexpr float kEps = 1e-4f;

class DrawnChildrenTest : public EngineTest {
protected:
    struct Pose {
        Vector3 position;
        Quaternion rotation;
        Vector3 scale;
    };

    // A drawn child: a renderer "model" (the content way) or a mesh set by code.
    GameObject* Drawn(std::string_view name, Transform* parent, Vector3 at, Vector3 size, bool model = true) {
        GameObject* g = world.NewObject(name, parent);
        g->transform()->SetLocalPosition(at);
        auto* r = g->AddComponent<MeshRenderer>();
        if (model) {
            r->model = "box";
            r->size = size;
            r->color = {0, 0, 1, 1};
        } else {
            g->AddComponent<MeshFilter>()->mesh = Meshes::Box(size, {0, 1, 0, 1});
        }
        return g;
    }

    // A 2 × 1 × 1 car body (a renderer model, as content makes it) turned 30 degrees, cut later by
    // the world plane through its centre across its length (its local X = 0).
    GameObject* Car() {
        GameObject* car = world.NewObject("Car");
        car->transform()->SetPosition({1, 1, 2});
        car->transform()->SetRotation(Quaternion::Euler(0, 30, 0));
        auto* body = car->AddComponent<MeshRenderer>();
        body->model = "box";
        body->size = {2, 1, 1};
        car->AddComponent<BoxCollider>()->size = {2, 1, 1};
        auto* rb = car->AddComponent<Rigidbody>();
        rb->mass = 20;
        rb->isKinematic = true;
        car->AddComponent<Sliceable>()->capColor = kCap;
        Transform* t = car->transform();

        GameObject* cabin = Drawn("Cabin", t, {0.2f, 0.75f, 0}, {1, 0.5f, 0.8f});  // x -0.3 .. 0.7
        cabin->GetComponent<MeshRenderer>()->SetSharedMaterial(glass);
        Drawn("Bumper", t, {-0.95f, 0, 0}, {0.1f, 0.3f, 1}, false);  // behind the plane
        GameObject* light = Drawn("Light", t, {0.9f, 0.6f, 0}, {0.2f, 0.2f, 0.2f});  // in front
        light->transform()->SetLocalScale({1, 1, 2});
        GameObject* mast = world.NewObject("Mast", t);  // groups; its animator only poses
        mast->transform()->SetLocalPosition({0, 1.2f, 0});
        mast->transform()->SetLocalRotation(Quaternion::Euler(0, 0, 45));
        mast->AddComponent<Animator>();
        Drawn("Flag", mast->transform(), {0.1f, 0.3f, 0}, {1, 0.2f, 0.1f});
        GameObject* hitbox = Drawn("Hitbox", t, {0, -0.2f, 0}, {0.5f, 0.5f, 0.5f});
        hitbox->AddComponent<BoxCollider>();
        world.NewObject("Marker", t);  // draws nothing
        GameObject* rider = world.NewObject("Rider", t);
        rider->AddComponent<Seat>();
        Drawn("Hat", rider->transform(), {0, 0.9f, 0}, {0.3f, 0.3f, 0.3f});
        Drawn("Spare", t, {0, 0.5f, 0}, {0.4f, 0.4f, 0.4f})->SetActive(false);

        car->AddComponent<Lamp>()->bulb = light;
        world.Activate(*car);
        return car;
    }

    // World poses of every object below `root`, by path.
    static void Poses(const Transform* root, const std::string& prefix, std::map<std::string, Pose>& out) {
        for (int i = 0; i < root->childCount(); ++i) {
            const Transform* c = root->GetChild(i);
            const std::string path = prefix + c->gameObject()->name();
            out[path] = {c->position(), c->rotation(), c->lossyScale()};
            Poses(c, path + "/", out);
        }
    }

    static std::vector<std::string> TypesOf(const GameObject& g) {
        std::vector<std::string> names;
        for (const auto& c : g.components()) names.push_back(c->Type().name);
        return names;
    }

    // Largest signed world distance from the plane (behind: negative) of a part's vertices, and
    // the smallest.
    static std::pair<float, float> Extent(const GameObject& part, Vector3 point, Vector3 normal) {
        const Mesh& m = *part.GetComponent<MeshFilter>()->mesh;
        float lo = 1e9f, hi = -1e9f;
        for (const Vector3& v : m.vertices) {
            const float d = Vector3::Dot(part.transform()->TransformPoint(v) - point, normal);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        return {lo, hi};
    }

    std::shared_ptr<Material> glass = std::make_shared<Material>();
};

enum class Goes { Cut, NegOnly, PosOnly, Groups, Nowhere };

struct ChildCase {
    const char* path;
    Goes goes;
};

TEST_F(DrawnChildrenTest, PiecesCarryTheHalvesOfWhatTheChildrenDraw) {
    GameObject* car = Car();
    const Vector3 point = car->transform()->position();
    const Vector3 normal = car->transform()->right();
    std::map<std::string, Pose> before;
    Poses(car->transform(), "", before);
    std::map<std::string, std::shared_ptr<const Mesh>> meshes;
    for (const auto& [path, pose] : before)
        if (const auto* f = car->transform()->Find(path)->gameObject()->GetComponent<MeshFilter>()) meshes[path] = f->mesh;

    // A plane that crosses only children cuts nothing.
    EXPECT_FALSE(MeshSlicer::Slice(car, point + Vector3{0, 1.1f, 0}, {0, 1, 0}));

    const SliceResult r = MeshSlicer::Slice(car, point, normal);
    ASSERT_TRUE(r.neg && r.pos);
    GameObject* const pieces[2] = {r.neg.get(), r.pos.get()};

    const ChildCase cases[] = {
        {"Cabin", Goes::Cut},       {"Bumper", Goes::NegOnly}, {"Light", Goes::PosOnly},
        {"Mast", Goes::Groups},     {"Mast/Flag", Goes::Cut},  {"Hitbox", Goes::Nowhere},
        {"Marker", Goes::Nowhere},  {"Rider", Goes::Nowhere},  {"Spare", Goes::Nowhere},
    };
    for (const ChildCase& c : cases) {
        for (int side = 0; side < 2; ++side) {
            SCOPED_TRACE(std::string(c.path) + (side ? " on pos" : " on neg"));
            const Transform* found = pieces[side]->transform()->Find(c.path);
            const bool expected = c.goes == Goes::Cut || c.goes == Goes::Groups ||
                                  (c.goes == Goes::NegOnly && side == 0) || (c.goes == Goes::PosOnly && side == 1);
            ASSERT_EQ(found != nullptr, expected);
            if (!found) continue;
            const GameObject& part = *found->gameObject();
            EXPECT_TRUE(part.activeInHierarchy());
            const Pose& was = before.at(c.path);
            EXPECT_TRUE(Vector3::Near(found->position(), was.position, kEps));
            EXPECT_TRUE(Quaternion::Near(found->rotation(), was.rotation));
            EXPECT_TRUE(Vector3::Near(found->lossyScale(), was.scale, kEps));
            ASSERT_NE(part.GetComponent<SlicedPart>(), nullptr);

            if (c.goes == Goes::Groups) {  // nothing of its own to draw, and the animator stays
                EXPECT_EQ(TypesOf(part), std::vector<std::string>{"SlicedPart"});
                continue;
            }
            // Only what draws: no collider, body or behaviour joins the pieces.
            EXPECT_EQ(TypesOf(part), (std::vector<std::string>{"MeshFilter", "MeshRenderer", "SlicedPart"}));
            const MeshRenderer* renderer = part.GetComponent<MeshRenderer>();
            const MeshRenderer* original = car->transform()->Find(c.path)->gameObject()->GetComponent<MeshRenderer>();
            EXPECT_EQ(renderer->model, original->model);
            EXPECT_EQ(renderer->color, original->color);
            // The same materials on the outside; a cut part's cap slot draws the inside.
            const int cap = part.GetComponent<SlicedPart>()->capSubmesh;
            const std::size_t outside = cap < 0 ? renderer->sharedMaterials.size() : static_cast<std::size_t>(cap);
            ASSERT_LE(outside, renderer->sharedMaterials.size());
            for (std::size_t i = 0; i < outside; ++i)
                EXPECT_EQ(renderer->sharedMaterials[i],
                          original->sharedMaterials.empty()
                              ? nullptr
                              : original->sharedMaterials[std::min(i, original->sharedMaterials.size() - 1)])
                    << "the same materials, slot " << i;
            if (cap >= 0) {
                ASSERT_GT(renderer->sharedMaterials.size(), static_cast<std::size_t>(cap));
                ASSERT_NE(renderer->sharedMaterials[cap], nullptr);
                EXPECT_EQ(renderer->sharedMaterials[cap]->name, "SliceCap");
            }

            const std::shared_ptr<const Mesh>& mesh = part.GetComponent<MeshFilter>()->mesh;
            const auto [lo, hi] = Extent(part, point, normal);
            if (c.goes != Goes::Cut) {
                EXPECT_EQ(mesh, meshes.at(c.path)) << "a whole copy draws the same mesh";
                EXPECT_EQ(part.GetComponent<SlicedPart>()->capSubmesh, -1);
                continue;
            }
            EXPECT_NE(mesh, meshes.at(c.path));
            EXPECT_EQ(ClosedProblem(*mesh), "");
            if (side == 0) {
                EXPECT_LE(hi, kEps);
                EXPECT_LT(lo, -0.05f);
            } else {
                EXPECT_GE(lo, -kEps);
                EXPECT_GT(hi, 0.05f);
            }
            ASSERT_EQ(mesh->submeshes.size(), 2u);
            EXPECT_EQ(part.GetComponent<SlicedPart>()->capSubmesh, 1);
            ASSERT_FALSE(mesh->submeshes[1].empty());
            for (std::uint32_t i : mesh->submeshes[1]) EXPECT_EQ(mesh->colors[i], kCap);
        }
    }

    for (GameObject* p : pieces) {
        SCOPED_TRACE(p->name());
        // The body alone makes the physics: its halves are equal, whatever the children weigh.
        EXPECT_NEAR(p->GetComponent<Rigidbody>()->mass, 10, 1e-3f);
        const Mesh& body = *p->GetComponent<MeshFilter>()->mesh;
        for (const Vector3& q : p->GetComponent<MeshCollider>()->points)
            EXPECT_NE(std::find(body.vertices.begin(), body.vertices.end(), q), body.vertices.end());
    }
    // A travelling component that pointed at a drawn child points at that piece's copy.
    EXPECT_EQ(r.neg->GetComponent<Lamp>()->bulb.get(), nullptr);
    EXPECT_EQ(r.pos->GetComponent<Lamp>()->bulb.get(), r.pos->transform()->Find("Light")->gameObject());

    // What was not carried leaves with the original.
    const Ref<GameObject> rider = car->transform()->Find("Rider")->gameObject();
    Frames(1);
    EXPECT_EQ(rider.get(), nullptr);
    EXPECT_NE(r.pos->transform()->Find("Mast/Flag"), nullptr);
}

TEST_F(DrawnChildrenTest, APieceCutAgainCarriesItsPartsAgain) {
    GameObject* car = Car();
    const Vector3 centre = car->transform()->position();
    const Vector3 across = car->transform()->right();
    const SliceResult first = MeshSlicer::Slice(car, centre, across);
    ASSERT_TRUE(first.pos);
    GameObject* front = first.pos.get();
    std::map<std::string, Pose> before;
    Poses(front->transform(), "", before);

    // Along the car, a little off its middle: through the cabin and the light, past the thin flag.
    const Vector3 normal = car->transform()->forward();
    const Vector3 point = centre + normal * 0.1f;
    const SliceResult second = MeshSlicer::Slice(front, point, normal);
    ASSERT_TRUE(second.neg && second.pos);
    EXPECT_EQ(second.pos->name(), "Car_pos_pos");

    struct Case {
        const char* path;
        bool onNeg, onPos;
    };
    const Case cases[] = {
        {"Cabin", true, true},       // cut twice
        {"Light", true, true},       // whole before, cut now
        {"Mast/Flag", true, false},  // cut before, whole now
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Transform* parts[2] = {second.neg->transform()->Find(c.path), second.pos->transform()->Find(c.path)};
        ASSERT_EQ(parts[0] != nullptr, c.onNeg);
        ASSERT_EQ(parts[1] != nullptr, c.onPos);
        for (int side = 0; side < 2; ++side) {
            if (!parts[side]) continue;
            const GameObject& part = *parts[side]->gameObject();
            EXPECT_TRUE(Vector3::Near(parts[side]->position(), before.at(c.path).position, kEps));
            const Mesh& mesh = *part.GetComponent<MeshFilter>()->mesh;
            EXPECT_EQ(mesh.submeshes.size(), 2u);  // its own, then one cap slot for every cut
            EXPECT_EQ(part.GetComponent<SlicedPart>()->capSubmesh, 1);
            EXPECT_EQ(ClosedProblem(mesh), "");
            // Still only the front of the first cut, and on its own side of the second.
            EXPECT_GE(Extent(part, centre, across).first, -kEps);
            const auto [lo, hi] = Extent(part, point, normal);
            if (side == 0) {
                EXPECT_LE(hi, kEps);
            } else {
                EXPECT_GE(lo, -kEps);
            }
        }
    }
}

}  // namespace
}  // namespace drelk::test

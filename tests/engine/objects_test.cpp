// Objects, handles, the hierarchy, transforms, templates and instantiation (design section 4,
// "Objects" and "Templates").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"
#include "platform/mesh.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Objects = EngineTest;

// Positions come out of float rotations and matrices, so they are compared within 1e-4 and not for
// equality.
bool Near(Vector3 a, Vector3 b) { return Vector3::Near(a, b, 1e-4f); }

// Every kind of reference a content field can hold, to check how instantiation remaps them.
class Linker : public Component {
    DRELK_COMPONENT(Linker, Component)
public:
    Ref<GameObject> object;
    Ref<Transform> pivot;
    Ref<Probe> probe;
    Ref<Linker> peer;
    std::vector<Ref<GameObject>> list;
    EventList onHit;
    int hits = 0;
    // Not listed in Describe, so it is no content field: it just records the object that Aim was
    // last given.
    Ref<GameObject> aimed;
    void Hit() { ++hits; }
    void Aim(GameObject* g) { aimed = g; }
    // Publishes the fields as content and the two methods as operations. The instantiation test
    // finds the operations by these names when it binds onHit, so a rename here has to be made
    // there too.
    static void Describe(TypeBuilder<Linker>& t) {
        t.Field("object", &Linker::object)
            .Field("pivot", &Linker::pivot)
            .Field("probe", &Linker::probe)
            .Field("peer", &Linker::peer)
            .Field("list", &Linker::list)
            .Field("onHit", &Linker::onHit)
            .Field("hits", &Linker::hits)
            .Op("Hit", &Linker::Hit)
            .Op("Aim", &Linker::Aim);
    }
};

// Records the pose its object has when it wakes up.
class PoseAtAwake : public Component {
    DRELK_COMPONENT(PoseAtAwake, Component)
public:
    // Static because the copy's component wakes inside Instantiate, before the test has a pointer
    // to it. The value outlives a test, so it is reset before use.
    static inline Vector3 seen{};
    void Awake() override { seen = transform()->position(); }
};

// --- hierarchy --------------------------------------------------------------------------------

TEST_F(Objects, ActiveInHierarchyIsTheOwnFlagAndEveryAncestors) {
    GameObject* a = CreateGameObject("A");
    GameObject* b = CreateGameObject("B");
    GameObject* c = CreateGameObject("C");
    b->transform()->SetParent(a->transform());
    c->transform()->SetParent(b->transform());
    struct Case {
        bool a, b, c;
        bool expectB, expectC;
    };
    // Three own flags, then what B and C should report. In the third row A is on, B off and C on:
    // B is inactive by its own flag, C because of B.
    const Case cases[] = {{true, true, true, true, true},
                          {false, true, true, false, false},
                          {true, false, true, false, false},
                          {true, true, false, true, false},
                          {false, false, false, false, false}};
    for (const Case& k : cases) {
        // The rows run on the same three objects, so each one also has to undo the last: the third
        // row turns A back on after the second turned it off.
        a->SetActive(k.a);
        b->SetActive(k.b);
        c->SetActive(k.c);
        EXPECT_EQ(a->activeInHierarchy(), k.a);
        EXPECT_EQ(b->activeInHierarchy(), k.expectB) << k.a << k.b << k.c;
        EXPECT_EQ(c->activeInHierarchy(), k.expectC) << k.a << k.b << k.c;
        // An inactive ancestor must leave C's own flag alone, or C could not come back when that
        // ancestor is turned on again.
        EXPECT_EQ(c->activeSelf(), k.c);
    }
}

TEST_F(Objects, HierarchyKeepsSiblingOrderPathsAndRoots) {
    GameObject* root = CreateGameObject("Root");
    GameObject* a = CreateGameObject("A");
    GameObject* b = CreateGameObject("B");
    GameObject* deep = CreateGameObject("Deep");
    a->transform()->SetParent(root->transform());
    b->transform()->SetParent(root->transform());
    deep->transform()->SetParent(b->transform());
    // All four objects began as roots; being given a parent takes an object off this list.
    EXPECT_THAT(SceneRoots(), ElementsAre(root));
    EXPECT_EQ(root->transform()->GetChild(0), a->transform());
    EXPECT_EQ(root->transform()->GetChild(2), nullptr);
    EXPECT_EQ(root->transform()->Find("B/Deep"), deep->transform());
    EXPECT_EQ(root->transform()->Find("B/Nothing"), nullptr);
    EXPECT_TRUE(deep->transform()->IsChildOf(root->transform()));
    EXPECT_EQ(deep->transform()->root(), root->transform());
    b->transform()->SetAsFirstSibling();
    EXPECT_EQ(b->transform()->GetSiblingIndex(), 0);
    EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);

    root->transform()->SetParent(deep->transform());  // under its own descendant: refused
    EXPECT_EQ(root->transform()->parent(), nullptr);
    EXPECT_TRUE(LoggedError("cannot become a child of its own descendant"));

    b->transform()->SetParent(nullptr);
    // B takes Deep along, so the old root is left with A as its one child, and B is listed after
    // the root that was there before.
    EXPECT_THAT(SceneRoots(), ElementsAre(root, b));
    EXPECT_EQ(root->transform()->childCount(), 1);
    EXPECT_EQ(FindGameObject("Deep"), deep);
    // Deep's own flag stays true; the search misses it because its parent is off.
    b->SetActive(false);
    EXPECT_EQ(FindGameObject("Deep"), nullptr) << "Find sees active objects only";
}

TEST_F(Objects, LayersOutsideTheRangeAreClampedAndLogged) {
    GameObject* g = CreateGameObject("G");
    g->SetLayer(31);
    EXPECT_EQ(g->layer(), 31);
    EXPECT_EQ(ErrorCount(), 0);
    g->SetLayer(32);
    EXPECT_EQ(g->layer(), 31);
    g->SetLayer(-1);
    EXPECT_EQ(g->layer(), 0);
    // One error for 32 and one for -1. The count was still zero after 31, so the highest layer is
    // accepted without a complaint.
    EXPECT_EQ(ErrorCount(), 2);
}

TEST_F(Objects, ComponentSearchesSkipInactiveObjectsUnlessAsked) {
    GameObject* root = CreateGameObject("Root");
    Probe* hidden = MakeProbe("Hidden", root->transform());
    hidden->gameObject()->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(true), hidden);
    // The search upwards begins at the object itself, and it finds the probe there although that
    // object is inactive.
    EXPECT_EQ(hidden->gameObject()->GetComponentInParent<Probe>(), hidden);
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
    hidden->gameObject()->SetActive(true);
    EXPECT_EQ(FindObjectOfType<Probe>(), hidden);
    // No frame runs before the next check, so the mark alone has to hide the component from
    // searches.
    Destroy(hidden);
    EXPECT_EQ(root->GetComponentInChildren<Probe>(), nullptr) << "a component marked for destroy is not found";
}

// --- transforms -------------------------------------------------------------------------------

// World poses compose up the chain: position = parent.position + parent.rotation * (parent.scale * local).
TEST_F(Objects, WorldPoseComposesUpTheParents) {
    struct Case {
        Vector3 parentPos;
        Vector3 parentEuler;
        float parentScale;
        Vector3 childLocal;
        Vector3 expectedWorld;
    };
    // The fifth row uses all three parts in order: (0, 0, 1) is scaled by 2 to (0, 0, 2), turned
    // by yaw 90 to (2, 0, 0) and moved by (5, 0, 0) to (7, 0, 0). Turning after the move would
    // give another point.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}, 1, {1, 2, 3}, {1, 2, 3}},  {{10, 0, 0}, {0, 0, 0}, 1, {1, 2, 3}, {11, 2, 3}},
        {{0, 0, 0}, {0, 90, 0}, 1, {0, 0, 1}, {1, 0, 0}},  // yaw 90: forward turns to right
        {{0, 0, 0}, {0, 0, 0}, 2, {1, 2, 3}, {2, 4, 6}},  {{5, 0, 0}, {0, 90, 0}, 2, {0, 0, 1}, {7, 0, 0}},
        {{0, 1, 0}, {90, 0, 0}, 1, {0, 0, 1}, {0, 0, 0}},  // pitch 90: forward turns to down
    };
    for (const Case& c : cases) {
        GameObject* parent = CreateGameObject("Parent");
        GameObject* child = CreateGameObject("Child");
        parent->transform()->SetLocalPosition(c.parentPos);
        parent->transform()->SetLocalEulerAngles(c.parentEuler);
        parent->transform()->SetLocalScale(Vector3::one() * c.parentScale);
        // Keeps the child's local values. Keeping its world pose instead would give it the inverse
        // of the parent's rotation, and the rotation check below would fail.
        child->transform()->SetParent(parent->transform(), false);
        child->transform()->SetLocalPosition(c.childLocal);
        const Transform& t = *child->transform();
        EXPECT_TRUE(Near(t.position(), c.expectedWorld))
            << t.position().x << "," << t.position().y << "," << t.position().z;
        // The child's own origin put through its matrix must give its position, so the matrix is
        // checked against the composed pose. The next two lines check the parent's point
        // conversion in both directions.
        EXPECT_TRUE(Near(t.localToWorldMatrix().MultiplyPoint3x4(Vector3{}), c.expectedWorld));
        EXPECT_TRUE(Near(parent->transform()->TransformPoint(c.childLocal), c.expectedWorld));
        EXPECT_TRUE(Near(parent->transform()->InverseTransformPoint(c.expectedWorld), c.childLocal));
        EXPECT_TRUE(Quaternion::Near(t.rotation(), Quaternion::Euler(c.parentEuler)));
        DestroyImmediate(parent);
    }
}

TEST_F(Objects, WorldWritesAndReparentingKeepTheWorldPose) {
    GameObject* parent = CreateGameObject("Parent");
    parent->transform()->SetPositionAndRotation({3, 1, -2}, Quaternion::Euler(10, 70, -20));
    parent->transform()->SetLocalScale({2, 2, 2});
    GameObject* child = CreateGameObject("Child");
    child->transform()->SetPositionAndRotation({1, 2, 3}, Quaternion::Euler(0, 45, 0));

    child->transform()->SetParent(parent->transform());  // world pose stays
    EXPECT_TRUE(Near(child->transform()->position(), {1, 2, 3}));
    EXPECT_TRUE(Quaternion::Near(child->transform()->rotation(), Quaternion::Euler(0, 45, 0)));
    // Under a parent scaled by 2, the world scale stays at 1 only if reparenting brings the
    // child's local scale down to 0.5.
    EXPECT_TRUE(Near(child->transform()->lossyScale(), {1, 1, 1}));

    // World writes have to be converted through the parent's turned and scaled frame; reading the
    // same value back shows that the two conversions match.
    child->transform()->SetPosition({-4, 0, 9});
    EXPECT_TRUE(Near(child->transform()->position(), {-4, 0, 9}));
    child->transform()->SetRotation(Quaternion::Euler(30, 0, 0));
    EXPECT_TRUE(Quaternion::Near(child->transform()->rotation(), Quaternion::Euler(30, 0, 0)));

    // Read while the child still has its parent. Once detached, the same numbers count as world
    // values, which is what the last check compares.
    const Vector3 local = child->transform()->localPosition();
    child->transform()->SetParent(nullptr, false);  // local values stay, so the world pose moves
    EXPECT_TRUE(Near(child->transform()->position(), local));
}

TEST_F(Objects, TranslateRotateAndLookAtMoveAlongTheRightAxes) {
    Transform& t = *CreateGameObject("Mover")->transform();
    t.SetRotation(Quaternion::Euler(0, 90, 0));  // forward is world right
    // With true the step follows the object's own axes, so its forward moves it along world x. The
    // next call leaves the flag out and moves along world z.
    t.Translate({0, 0, 1}, true);
    EXPECT_TRUE(Near(t.position(), {1, 0, 0}));
    t.Translate({0, 0, 1});
    EXPECT_TRUE(Near(t.position(), {1, 0, 1}));
    t.Rotate({0, 90, 0});
    EXPECT_TRUE(Near(t.forward(), Vector3::back()));
    t.LookAt({1, 5, 1});  // straight up from here
    // The view direction is parallel to world up here, so up gives no hint for the roll and a
    // cross product of the two would be zero. Forward still has to come out right.
    EXPECT_TRUE(Near(t.forward(), Vector3::up()));
    t.LookAt({1, 0, 11});
    EXPECT_TRUE(Near(t.forward(), Vector3::forward()));
    // The look straight up must leave no roll behind once the view is level again.
    EXPECT_TRUE(Near(t.up(), Vector3::up()));
}

// --- templates and instantiation --------------------------------------------------------------

TEST_F(Objects, TemplateIsAnInactiveTreeThatNothingFinds) {
    GameObject* tmpl = world.NewTemplateObject("Enemy");
    tmpl->AddComponent<Probe>();
    MakeProbe("Part", tmpl->transform());
    // Two frames give the probes every chance to wake and start, so the empty call log means that
    // templates are left out of the lifecycle.
    Frames(2);
    EXPECT_THAT(Calls(), IsEmpty());
    EXPECT_TRUE(tmpl->isTemplate());
    EXPECT_TRUE(tmpl->transform()->GetChild(0)->gameObject()->isTemplate());
    EXPECT_FALSE(tmpl->activeInHierarchy());
    EXPECT_THAT(SceneRoots(), IsEmpty());
    EXPECT_EQ(FindGameObject("Enemy"), nullptr);
    EXPECT_EQ(FindObjectOfType<Probe>(), nullptr);
    // The template is inactive, yet the search finds its probe without being asked for inactive
    // objects. It returns the one on the root, not the one on the child.
    EXPECT_EQ(tmpl->GetComponentInChildren<Probe>(), tmpl->GetComponent<Probe>())
        << "a template's own tree is searchable";
}

// References that pointed inside the template point inside the copy; those that pointed outside
// stay as they were; the template itself is untouched.
TEST_F(Objects, InstantiateRemapsReferencesIntoTheCopy) {
    GameObject* player = CreateGameObject("Player");
    GameObject* other = world.NewTemplateObject("OtherTemplate");
    GameObject* tmpl = world.NewTemplateObject("Enemy");
    GameObject* gun = world.NewObject("Gun", tmpl->transform());
    auto* gunProbe = gun->AddComponent<Probe>();
    auto* gunLink = gun->AddComponent<Linker>();
    auto* link = tmpl->AddComponent<Linker>();
    link->object = gun;
    link->pivot = gun->transform();
    link->probe = gunProbe;
    link->peer = gunLink;
    // Mixes references into the template with ones to a live object and to another template. The
    // copy must change the first two, keep the last two and keep the order.
    link->list = {tmpl, gun, player, other};
    link->hits = 7;
    // The three bindings cover a target deeper in the template, one outside it, and the template's
    // root component with an object argument. Each takes a different path through the remapping.
    link->onHit.bindings.push_back({gunLink, Linker::StaticType().FindOperation("Hit"), Arg::None(), {}});
    link->onHit.bindings.push_back(
        {Ref<Component>(player->AddComponent<Linker>()), Linker::StaticType().FindOperation("Hit"), Arg::None(), {}});
    link->onHit.bindings.push_back({Ref<Component>(link), Linker::StaticType().FindOperation("Aim"), Arg::Object(gun), {}});
    // A reference from a child of the template to the outside, which must stay as it is in the
    // copy.
    gunLink->object = player;

    GameObject* copy = Instantiate(tmpl);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->isTemplate());
    EXPECT_TRUE(copy->activeInHierarchy());
    GameObject* copyGun = copy->transform()->Find("Gun")->gameObject();
    ASSERT_NE(copyGun, gun);
    const auto* c = copy->GetComponent<Linker>();
    EXPECT_EQ(c->object.get(), copyGun);
    EXPECT_EQ(c->pivot.get(), copyGun->transform());
    EXPECT_EQ(c->probe.get(), copyGun->GetComponent<Probe>());
    EXPECT_EQ(c->peer.get(), copyGun->GetComponent<Linker>());
    EXPECT_THAT(c->list, ElementsAre(Ref<GameObject>(copy), Ref<GameObject>(copyGun), Ref<GameObject>(player),
                                     Ref<GameObject>(other)));
    EXPECT_EQ(c->hits, 7) << "fields are copied";
    ASSERT_EQ(c->onHit.bindings.size(), 3u);
    EXPECT_EQ(c->onHit.bindings[0].target.get(), copyGun->GetComponent<Linker>());
    EXPECT_EQ(c->onHit.bindings[1].target.get(), player->GetComponent<Linker>());
    EXPECT_EQ(c->onHit.bindings[2].target.get(), c);
    EXPECT_EQ(c->onHit.bindings[2].arg.object.get(), copyGun) << "an object argument is a reference too";
    EXPECT_EQ(copyGun->GetComponent<Linker>()->object.get(), player);

    // Runs all three bindings: Hit on the copied gun, Hit on the player's component, and Aim on
    // the copy's root with the copied gun as its argument.
    c->onHit.Invoke();
    EXPECT_EQ(copyGun->GetComponent<Linker>()->hits, 1);
    EXPECT_EQ(c->aimed.get(), copyGun);
    EXPECT_EQ(gunLink->hits, 0) << "the template's component is never the target of a copy's event";

    EXPECT_EQ(link->object.get(), gun) << "the template is untouched";
    EXPECT_EQ(link->onHit.bindings[0].target.get(), gunLink);
}

TEST_F(Objects, CopyKeepsEachOwnActiveFlag) {
    GameObject* tmpl = world.NewTemplateObject("Enemy");
    tmpl->AddComponent<Probe>();
    Probe* hiddenPart = MakeProbe("Hidden", tmpl->transform());
    hiddenPart->gameObject()->SetActive(false);

    GameObject* copy = Instantiate(tmpl);
    // No frame has run, so waking happens inside Instantiate. The hidden part is missing here and
    // wakes only when it is first turned on below.
    EXPECT_THAT(Calls(), ElementsAre("Enemy.Awake", "Enemy.OnEnable"));
    GameObject* copyHidden = copy->transform()->GetChild(0)->gameObject();
    EXPECT_FALSE(copyHidden->activeSelf());
    copyHidden->SetActive(true);
    EXPECT_THAT(Calls(), ElementsAre("Enemy.Awake", "Enemy.OnEnable", "Hidden.Awake", "Hidden.OnEnable"));

    Calls().clear();
    // A template is inactive in any case; this changes its own flag, which the copy takes over.
    // That copy therefore comes out asleep.
    tmpl->SetActive(false);
    GameObject* sleeping = Instantiate(tmpl);
    EXPECT_THAT(Calls(), IsEmpty()) << "an inactive copy is not awake";
    sleeping->SetActive(true);
    EXPECT_THAT(Calls(), ElementsAre("Enemy.Awake", "Enemy.OnEnable"));
}

TEST_F(Objects, InstantiateWithAPoseAwakesInThatPose) {
    GameObject* tmpl = world.NewTemplateObject("Shot");
    tmpl->AddComponent<PoseAtAwake>();
    GameObject* parent = CreateGameObject("Gun");
    // The offset tells world from local: if the pose were taken as local to the parent, the copy
    // would end up at (11, 2, 3) instead of (1, 2, 3).
    parent->transform()->SetPosition({10, 0, 0});
    PoseAtAwake::seen = {};
    GameObject* copy = Instantiate(tmpl, {1, 2, 3}, Quaternion::Euler(0, 90, 0), parent->transform());
    // Awake must run after the pose is set, or it would have recorded some other position.
    EXPECT_TRUE(Near(PoseAtAwake::seen, {1, 2, 3}));
    EXPECT_TRUE(Near(copy->transform()->position(), {1, 2, 3}));
    EXPECT_TRUE(Near(copy->transform()->forward(), Vector3::right()));
    EXPECT_EQ(copy->transform()->parent(), parent->transform());
}

TEST_F(Objects, InstantiatingALiveObjectCopiesItWithoutItsLifecycleState) {
    Probe* original = MakeProbe("Live");
    // Lets the original start, and the clear that follows removes its calls. What is logged later
    // then shows whether the copy begins its own lifecycle and the original does not start twice.
    Frames(1);
    Calls().clear();
    GameObject* copy = Instantiate(original->gameObject());
    EXPECT_THAT(Calls(), ElementsAre("Live.Awake", "Live.OnEnable"));
    world.Frame(0.02f);
    EXPECT_EQ(CountOf("Live.Start"), 1) << "only the copy starts";
    EXPECT_EQ(SceneRoots().size(), 2u);
    EXPECT_NE(copy, original->gameObject());
}

// A mesh is set by code, not content; a copy must still draw and collide with the same mesh.
TEST_F(Objects, InstantiateCarriesAMeshSetByCode) {
    GameObject* original = world.NewTemplateObject("Crate");
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->submeshes = {{0, 1, 2}};
    original->AddComponent<MeshFilter>()->mesh = mesh;
    const GameObject* copy = Instantiate(original);
    ASSERT_NE(copy->GetComponent<MeshFilter>(), nullptr);
    // Compares the pointers, so the copy has to share the mesh; an equal duplicate would fail.
    EXPECT_EQ(copy->GetComponent<MeshFilter>()->mesh.get(), mesh.get());
}

}  // namespace
}  // namespace drelk::test

// The content loader (design section 5): a good file builds with every kind of value, reference,
// event binding and nested template; a bad file is refused with a message that names the file, the
// object path and the field, and leaves nothing behind.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/content/loader.h"
#include "engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Holds one field of each kind of value that the files below set: numbers, a flag, text, vectors,
// a rotation, a colour, lists and references.
class TestMover : public Component {
    DRELK_COMPONENT(TestMover, Component)
public:
    // The starting values differ from those the scene gives, such as 1 against 4 for speed, so a
    // field that the loader skipped would show.
    float speed = 1;
    int lane = 0;
    bool loop = false;
    std::string label;
    Vector3 offset;
    Vector2 size;
    Quaternion facing;
    Color tint;
    std::vector<int> steps;
    // Entries may be null, and a null keeps its place in the list.
    std::vector<Ref<GameObject>> waypoints;
    // The files name an object here as well; the loader has to turn it into that object's
    // transform.
    Ref<Transform> pivot;
    Ref<GameObject> target;
    static void Describe(TypeBuilder<TestMover>& t) {
        // The names are the JSON keys. A key that is not described is a fault, as the "sped" row
        // below checks.
        t.Field("speed", &TestMover::speed)
            .Field("lane", &TestMover::lane)
            .Field("loop", &TestMover::loop)
            .Field("label", &TestMover::label)
            .Field("offset", &TestMover::offset)
            .Field("size", &TestMover::size)
            .Field("facing", &TestMover::facing)
            .Field("tint", &TestMover::tint)
            .Field("steps", &TestMover::steps)
            .Field("waypoints", &TestMover::waypoints)
            .Field("pivot", &TestMover::pivot)
            .Field("target", &TestMover::target);
    }
};

// The receiving end of event bindings: each operation records what it was given, so a test can see
// which bindings ran and with which arguments.
class TestGate : public Component {
    DRELK_COMPONENT(TestGate, Component)
public:
    EventList onOpen;
    // A reference to a component, though a file writes the path of the object: {"ref": "Level"}
    // ends up at the TestMover on Level.
    Ref<TestMover> mover;
    // This field and the others that the operations write are left out of Describe, so a file
    // cannot set them and their values come from calls alone.
    int opened = 0;
    std::string word;
    float amount = 0;
    Ref<GameObject> picked;
    void Open() { ++opened; }
    void Say(std::string w) { word = std::move(w); }
    void Amount(float a) { amount = a; }
    void Pick(GameObject* g) { picked = g; }
    Vector3 blastAt;
    bool big = false;
    // Counts the calls, because a Blast with false would leave `big` looking as if nothing had
    // run.
    int blasts = 0;
    void Blast(Vector3 at, bool b) {
        blastAt = at;
        big = b;
        ++blasts;
    }
    // The parameter types of the operations are what the loader checks arguments against: Say
    // takes a string, so a 5 is refused at load.
    static void Describe(TypeBuilder<TestGate>& t) {
        t.Field("onOpen", &TestGate::onOpen)
            .Field("mover", &TestGate::mover)
            .Op("Open", &TestGate::Open)
            .Op("Say", &TestGate::Say)
            .Op("Amount", &TestGate::Amount)
            .Op("Pick", &TestGate::Pick)
            .Op("Blast", &TestGate::Blast);
    }
};

// Has one reference that the files aim at a template and one that they aim at an object beside it,
// so that remapping can be told from leaving alone.
class TestSpawner : public Component {
    DRELK_COMPONENT(TestSpawner, Component)
public:
    Ref<GameObject> prefab;
    Ref<TestGate> gate;
    static void Describe(TypeBuilder<TestSpawner>& t) {
        t.Field("prefab", &TestSpawner::prefab).Field("gate", &TestSpawner::gate);
    }
};

// Crate refers to its own parts by paths that start at its root: the root to Lid, and Lid's event
// back to the root. Stack holds a copy of Crate named Bottom that changes the speed from 2.5 to 9
// and keeps the rest, so those references have to follow the copy.
const char* kTemplates = R"({"templates": [
  {"name": "Crate",
   "components": [{"type": "TestMover", "speed": 2.5, "target": {"ref": "Crate/Lid"}, "pivot": {"ref": "Crate/Lid"}}],
   "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "TestGate",
                 "onOpen": [{"target": {"ref": "Crate/Lid"}, "op": "Pick", "arg": {"ref": "Crate"}}]}]}]},
  {"name": "Stack",
   "components": [{"type": "TestSpawner", "prefab": {"template": "Crate"}}],
   "children": [{"template": "Crate", "name": "Bottom", "components": [{"type": "TestMover", "speed": 9}]}]}
]})";

// References reach forward to objects written later in the file, with or without a leading "/",
// and Watcher points into the inside of a copied template. They can therefore be resolved only
// once the objects of the whole scene exist.
const char* kScene = R"({"index": 0, "objects": [
  {"name": "Level", "tag": "World", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
   "components": [{"type": "TestMover", "speed": 4, "lane": -2, "loop": true, "label": "main",
                   "offset": [1, 2, 3], "size": [4, 5], "facing": [0, 90, 0], "tint": "#ff000080",
                   "steps": [1, 2, 3], "waypoints": [{"ref": "Level/A"}, {"ref": "/Level/B"}, null],
                   "pivot": {"ref": "Level/A"}, "target": {"template": "Crate"}}],
   "children": [
     {"name": "A"},
     {"name": "B", "active": false},
     {"name": "Door", "components": [{"type": "TestGate", "mover": {"ref": "Level"}, "onOpen": [
        {"target": {"ref": "Level/Door"}, "op": "Open"},
        {"target": {"ref": "Level/Door"}, "component": "TestGate", "op": "Say", "arg": "hello"},
        {"target": {"ref": "Level/Door"}, "op": "Amount", "arg": 3},
        {"target": {"ref": "Level/Door"}, "op": "Pick", "arg": {"ref": "Level/A"}}]}]},
     {"template": "Stack", "name": "Pile", "children": [{"name": "Extra"}],
      "components": [{"type": "TestSpawner", "gate": {"ref": "Level/Door"}}]}
   ]},
  {"name": "Watcher", "components": [{"type": "TestMover", "target": {"ref": "Level/Pile/Bottom/Lid"}}]}
]})";

class ContentLoader : public EngineTest {
protected:
    // Registration comes before any load in a test body, since the loader looks component types up
    // by name.
    ContentLoader() { Registry::Global().AddTypes<TestMover, TestGate, TestSpawner>(); }

    template <class T>
    static T* At(const std::string& path) {
        // "Level/Pile/Bottom" splits into the root name "Level" and the rest "Pile/Bottom".
        // Without a slash, substr(0, npos) takes the whole path as the root name.
        const std::size_t slash = path.find('/');
        GameObject* root = nullptr;
        // Goes through the roots of the current world, so a test that builds in another world has
        // to make that one current first. Of two roots with the same name the later one wins.
        for (GameObject* r : SceneRoots())
            if (r->name() == path.substr(0, slash)) root = r;
        if (!root) return nullptr;
        // Find gets the path without the root's name, as it searches from the root downwards.
        Transform* t = slash == std::string::npos ? root->transform() : root->transform()->Find(path.substr(slash + 1));
        if (!t) return nullptr;
        // `if constexpr` drops the other branch for T = GameObject, so GetComponent is not
        // instantiated with a type that is no component.
        if constexpr (std::is_same_v<T, GameObject>)
            return t->gameObject();
        else
            return t->gameObject()->GetComponent<T>();
    }

    Content content;
};

TEST_F(ContentLoader, GoodFilesBuildWithFieldsReferencesEventListsAndNestedTemplates) {
    // config.json is neither a template nor a scene file; its free-form content must not refuse
    // the load.
    ASSERT_TRUE(content.LoadFiles(world, {{"templates/props.json", kTemplates},
                                          {"scenes/scene0.json", kScene},
                                          {"config.json", R"({"anything": [1, 2]})"}}))
        << (content.errors().empty() ? std::string() : content.errors().front().Format());
    // Loading the files checks the scene but does not leave it standing. The builder has to be
    // installed before LoadNow can make scene 0 from the content.
    content.InstallSceneBuilder(world);
    // Crate and Stack. The copy of Crate inside Stack is part of Stack and is not counted.
    EXPECT_EQ(world.templates().size(), 2u);
    EXPECT_TRUE(SceneRoots().empty()) << "checking the scene leaves no objects behind";
    world.LoadNow(0);

    GameObject* level = At<GameObject>("Level");
    ASSERT_NE(level, nullptr);
    // Scene objects are live ones, even though the same loader also makes templates.
    EXPECT_FALSE(level->isTemplate());
    EXPECT_EQ(level->tag(), "World");
    EXPECT_EQ(level->layer(), 3);
    EXPECT_TRUE(Vector3::Near(level->transform()->position(), {1, 2, 3}));
    // A turn of 90 degrees about y takes forward (0, 0, 1) to right (1, 0, 0). The tolerance
    // absorbs the rounding of the rotation.
    EXPECT_TRUE(Vector3::Near(level->transform()->forward(), Vector3::right(), 1e-5f));
    EXPECT_TRUE(Vector3::Near(level->transform()->localScale(), {2, 2, 2}));

    const auto* m = level->GetComponent<TestMover>();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->speed, 4.0f);
    EXPECT_EQ(m->lane, -2);
    EXPECT_TRUE(m->loop);
    EXPECT_EQ(m->label, "main");
    EXPECT_EQ(m->offset, Vector3(1, 2, 3));
    EXPECT_EQ(m->size, Vector2(4, 5));
    // The quaternion field is written as three angles, like an object's rotation, and is checked
    // in the same way.
    EXPECT_TRUE(Vector3::Near(m->facing * Vector3::forward(), Vector3::right(), 1e-5f));
    // In "#ff000080" the last pair is the alpha: 0x80 is 128, so 128 / 255.
    EXPECT_EQ(m->tint, Color(1, 0, 0, 128 / 255.0f));
    EXPECT_THAT(m->steps, ElementsAre(1, 2, 3));
    EXPECT_THAT(m->waypoints, ElementsAre(Ref<GameObject>(At<GameObject>("Level/A")),
                                          Ref<GameObject>(At<GameObject>("Level/B")), Ref<GameObject>()));
    EXPECT_EQ(m->pivot.get(), At<GameObject>("Level/A")->transform());
    // {"template": ...} points at the template itself; no copy is made for a reference.
    EXPECT_EQ(m->target.get(), content.Template("Crate"));
    EXPECT_FALSE(At<GameObject>("Level/B")->activeSelf());

    auto* gate = At<TestGate>("Level/Door");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->mover.get(), m);
    // Runs the four bindings on Door, one for each of the operations checked below.
    gate->onOpen.Invoke();
    EXPECT_EQ(gate->opened, 1);
    EXPECT_EQ(gate->word, "hello");
    // The file gives the integer 3, which is accepted where a float is expected.
    EXPECT_EQ(gate->amount, 3.0f);
    EXPECT_EQ(gate->picked.get(), At<GameObject>("Level/A"));

    // The Stack instance: its own override, its added child, and the Crate inside it with its
    // override and its reference remapped into this copy.
    const auto* spawner = At<TestSpawner>("Level/Pile");
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->prefab.get(), content.Template("Crate")) << "a reference outside the template stays";
    // The scene names the TestSpawner again and sets just its gate. That the prefab from the
    // template survives beside it shows that overrides merge field by field.
    EXPECT_EQ(spawner->gate.get(), gate);
    EXPECT_NE(At<GameObject>("Level/Pile/Extra"), nullptr);
    const auto* bottom = At<TestMover>("Level/Pile/Bottom");
    ASSERT_NE(bottom, nullptr);
    EXPECT_EQ(bottom->speed, 9.0f);
    // Crate's reference to "Crate/Lid" must lead to the Lid of this copy, not to the one in the
    // template.
    EXPECT_EQ(bottom->target.get(), At<GameObject>("Level/Pile/Bottom/Lid"));
    EXPECT_EQ(bottom->pivot.get(), At<GameObject>("Level/Pile/Bottom/Lid")->transform());
    // A path from outside can reach into a copy, through the names that the scene and the template
    // gave.
    EXPECT_EQ(At<TestMover>("Watcher")->target.get(), At<GameObject>("Level/Pile/Bottom/Lid"));
    auto* lid = At<TestGate>("Level/Pile/Bottom/Lid");
    lid->onOpen.Invoke();
    EXPECT_EQ(lid->picked.get(), At<GameObject>("Level/Pile/Bottom")) << "remapped through both copies";

    // A template copied at run time points into itself, as the content said.
    GameObject* crate = Instantiate(content.Template("Crate"));
    const auto* cm = crate->GetComponent<TestMover>();
    // Still 2.5: the speed of 9 that Stack gives its copy was not written back into Crate.
    EXPECT_EQ(cm->speed, 2.5f);
    EXPECT_EQ(cm->target.get(), crate->transform()->Find("Lid")->gameObject());
    EXPECT_TRUE(Vector3::Near(crate->transform()->Find("Lid")->localPosition(), {0, 1, 0}));

    // A reload builds the same scene again from the loaded content.
    const Ref<GameObject> oldLevel = level;
    SceneManager::LoadScene(0);
    // The old scene is checked for after a frame has run, not straight after LoadScene.
    world.Frame(1.0f / 60);
    // A Ref turns false once its object is destroyed. The raw pointers taken above, such as
    // `level` and `gate`, are stale from here on, so the checks below look the objects up again.
    EXPECT_FALSE(oldLevel);
    ASSERT_NE(At<TestGate>("Level/Door"), nullptr);
    EXPECT_EQ(At<TestGate>("Level/Door")->mover.get(), At<TestMover>("Level"));
}

// One fault of each kind: refused with one message naming where it is, and nothing stays loaded.
TEST_F(ContentLoader, BadFilesAreRefusedWithWhereTheFaultIsAndNothingStaysLoaded) {
    struct Case {
        const char* kind;
        const char* file;
        // The whole text of the file, which replaces a good file or stands beside the good ones.
        std::string text;
        const char* objectPath;
        const char* field;
        const char* says;
    };
    // The extras follow directly after the name, so each has to begin with a comma of its own.
    auto scene = [](const std::string& levelExtras) {
        return R"({"index": 0, "objects": [{"name": "Level")" + levelExtras + "}]}";
    };
    // The expected field says how deep the fault lies: "TestGate.onOpen[0].args[1]" is the second
    // argument of the first binding. In the scene index row, 4294967296 cut to 32 bits would be 0,
    // a perfectly good index, so wrapping would hide the fault.
    const Case cases[] = {
        {"malformed JSON", "scenes/scene0.json", R"({"index": 0, "objects": [)", "", "", "malformed JSON"},
        {"unknown component type", "scenes/scene0.json", scene(R"(, "components": [{"type": "Nope"}])"), "/Level",
         "components[0].type", "unknown component type 'Nope'"},
        {"unknown field", "scenes/scene0.json", scene(R"(, "components": [{"type": "TestMover", "sped": 2}])"),
         "/Level", "TestMover.sped", "has no field 'sped'"},
        {"value of the wrong type", "scenes/scene0.json",
         scene(R"(, "children": [{"name": "Kid", "components": [{"type": "TestMover", "speed": "fast"}]}])"),
         "/Level/Kid", "TestMover.speed", "expected a number, got a string"},
        {"dangling reference", "scenes/scene0.json",
         scene(R"(, "components": [{"type": "TestMover", "target": {"ref": "Level/Nowhere"}}])"), "/Level",
         "TestMover.target", "dangling reference 'Level/Nowhere'"},
        {"unknown template", "scenes/scene0.json", scene(R"(, "children": [{"template": "Ghost", "name": "Boo"}])"),
         "/Level/Boo", "template", "no template named 'Ghost'"},
        {"fault inside a template", "templates/more.json",
         R"({"templates": [{"name": "Bad", "children": [{"name": "Part", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad/Part"}, "op": "Fly"}]}]}]}]})",
         "/Bad/Part", "TestGate.onOpen[0].op", "operation named 'Fly'"},
        {"event argument of the wrong kind", "templates/more.json",
         R"({"templates": [{"name": "Bad", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad"}, "op": "Say", "arg": 5}]}]}]})",
         "/Bad", "TestGate.onOpen[0].arg", "takes string, got an integer"},
        // Integers wider than an int are refused, never wrapped (4294967297 would become 1).
        {"layer beyond 32 bits", "scenes/scene0.json", scene(R"(, "layer": 4294967297)"), "/Level", "layer",
         "expected a layer number 0-31"},
        {"scene index beyond 32 bits", "scenes/scene0.json", R"({"index": 4294967296, "objects": []})", "", "index",
         "needs an \"index\""},
        // Operations of several arguments take them as "args", one value each.
        {"too few arguments", "templates/more.json",
         R"({"templates": [{"name": "Bad", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad"}, "op": "Blast", "args": [[1, 2, 3]]}]}]}]})",
         "/Bad", "TestGate.onOpen[0].args", "takes 2 arguments (vector3, bool), got 1"},
        {"one \"arg\" for two", "templates/more.json",
         R"({"templates": [{"name": "Bad", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad"}, "op": "Blast", "arg": true}]}]}]})",
         "/Bad", "TestGate.onOpen[0].arg", "give them as \"args\""},
        {"\"arg\" and \"args\"", "templates/more.json",
         R"({"templates": [{"name": "Bad", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad"}, "op": "Say", "arg": "a", "args": ["b"]}]}]}]})",
         "/Bad", "TestGate.onOpen[0]", "not both"},
        {"a vector of two numbers", "templates/more.json",
         R"({"templates": [{"name": "Bad", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad"}, "op": "Blast", "args": [[1, 2], true]}]}]}]})",
         "/Bad", "TestGate.onOpen[0].args[0]", "takes vector3 ([x, y, z] or {\"positionOf\": reference})"},
        {"the position of nothing", "templates/more.json",
         R"({"templates": [{"name": "Bad", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad"}, "op": "Blast", "args": [{"positionOf": null}, true]}]}]}]})",
         "/Bad", "TestGate.onOpen[0].args[0].positionOf", "needs an object"},
        {"the position of a dangling path", "templates/more.json",
         R"({"templates": [{"name": "Bad", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad"}, "op": "Blast", "args": [{"positionOf": {"ref": "Bad/No"}}, true]}]}]}]})",
         "/Bad", "TestGate.onOpen[0].args[0].positionOf", "dangling reference 'Bad/No'"},
        {"second argument of the wrong kind", "templates/more.json",
         R"({"templates": [{"name": "Bad", "components": [{"type": "TestGate", "onOpen": [{"target": {"ref": "Bad"}, "op": "Blast", "args": [[1, 2, 3], 1]}]}]}]})",
         "/Bad", "TestGate.onOpen[0].args[1]", "takes bool, got an integer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        World w;
        w.MakeCurrent();
        Content loader;
        // Each row starts from two good files, so the one error allowed below must come from the
        // text the row brings in.
        std::map<std::string, std::string> files = {{"templates/props.json", kTemplates},
                                                    {"scenes/scene0.json", kScene}};
        // A row for scenes/scene0.json replaces the good scene; one for templates/more.json adds a
        // third file and leaves the good two in place.
        files[c.file] = c.text;
        EXPECT_FALSE(loader.LoadFiles(w, files));
        // If the count is wrong and not zero it is at least 2, so errors()[1] exists and shows the
        // first error too many.
        ASSERT_EQ(loader.errors().size(), 1u) << (loader.errors().empty() ? "" : loader.errors()[1].Format());
        const ContentError& e = loader.errors().front();
        EXPECT_EQ(e.file, c.file);
        EXPECT_EQ(e.objectPath, c.objectPath);
        EXPECT_EQ(e.field, c.field);
        EXPECT_THAT(e.message, HasSubstr(c.says));
        const std::string formatted = e.Format();
        EXPECT_THAT(formatted, HasSubstr(c.file));
        // An empty path or field marks a fault that belongs to the file as a whole, and there is
        // then no such part to look for in the printed line.
        if (*c.objectPath) {
            EXPECT_THAT(formatted, HasSubstr(std::string("object '") + c.objectPath + "'"));
        }
        if (*c.field) {
            EXPECT_THAT(formatted, HasSubstr(std::string("field '") + c.field + "'"));
        }
        EXPECT_TRUE(w.templates().empty()) << "no template stays half-loaded";
        EXPECT_EQ(w.objectCount(), 0u);
        // Crate itself was sound and came from another file, yet it goes too: a load counts as a
        // whole or not at all.
        EXPECT_EQ(loader.Template("Crate"), nullptr);
        EXPECT_FALSE(loader.HasScene(0));
    }
    // The worlds of the rows are gone, so the fixture's own is made current again.
    world.MakeCurrent();
}

// A binding gives an operation of several arguments all of them ("args"); one argument still
// comes as "arg" or as a list of one. A position is read from its object when the binding runs,
// and in a copy of a template it is the copy's own object that is read.
TEST_F(ContentLoader, BindingsGiveSeveralArgumentsAndPositionsReadWhenTheyRun) {
    // Shows the forms of "args": two values, a list of one, and an empty list for an operation
    // that takes none. Marker gives its vector as plain numbers, where Barrel reads the position
    // of an object.
    const char* barrel = R"({"templates": [
      {"name": "Barrel", "components": [{"type": "TestGate", "onOpen": [
         {"target": {"ref": "Barrel"}, "op": "Blast", "args": [{"positionOf": {"ref": "Barrel/Top"}}, true]},
         {"target": {"ref": "Barrel"}, "op": "Say", "args": ["boom"]},
         {"target": {"ref": "Barrel"}, "op": "Open", "args": []}]}],
       "children": [{"name": "Top", "position": [0, 1, 0]}]},
      {"name": "Marker", "components": [{"type": "TestGate", "onOpen": [
         {"target": {"ref": "Marker"}, "op": "Blast", "args": [[1.5, 2, -3], false]}]}]}
    ]})";
    ASSERT_TRUE(content.LoadFiles(world, {{"templates/barrel.json", barrel}}))
        << (content.errors().empty() ? std::string() : content.errors().front().Format());

    GameObject* a = Instantiate(content.Template("Barrel"));
    GameObject* b = Instantiate(content.Template("Barrel"));
    a->transform()->SetPosition({10, 0, 0});
    b->transform()->SetPosition({-4, 0, 7});
    auto* gateA = a->GetComponent<TestGate>();
    gateA->onOpen.Invoke();
    // Barrel stands at (10, 0, 0) and Top sits one unit above it, which gives (10, 1, 0).
    EXPECT_EQ(gateA->blastAt, Vector3(10, 1, 0));
    EXPECT_TRUE(gateA->big);
    EXPECT_EQ(gateA->word, "boom");
    EXPECT_EQ(gateA->opened, 1);
    a->transform()->SetPosition({20, 0, 0});  // moved after loading: the call reads where it is now
    gateA->onOpen.Invoke();
    EXPECT_EQ(gateA->blastAt, Vector3(20, 1, 0));
    // Invoked last, after the first copy has moved twice: its result must depend on the place of
    // its own Top alone.
    auto* gateB = b->GetComponent<TestGate>();
    gateB->onOpen.Invoke();
    EXPECT_EQ(gateB->blastAt, Vector3(-4, 1, 7)) << "each copy reads its own object";

    auto* marker = Instantiate(content.Template("Marker"))->GetComponent<TestGate>();
    marker->onOpen.Invoke();
    // The three numbers are exact in a float, so they can be compared without a tolerance.
    EXPECT_EQ(marker->blastAt, Vector3(1.5f, 2, -3));
    EXPECT_FALSE(marker->big);
    // `big` would be false without any call as well, so the count is what proves that Blast ran,
    // and ran once.
    EXPECT_EQ(marker->blasts, 1);
}

// A failed load takes away what it made and nothing else: another loader's templates (or ones
// made by code) still serve their scenes.
TEST_F(ContentLoader, FailedLoadLeavesEarlierObjectsAloneAndALaterGoodLoadWorks) {
    // One live object and one template made by code, both there before the load that fails.
    GameObject* before = CreateGameObject("Before");
    GameObject* mine = world.NewTemplateObject("Mine");
    // The fault is in the scene while the template file is good, so the failing load has templates
    // to take back.
    const std::string badScene = R"({"index": 0, "objects": [{"name": "L", "components": [{"type": "Nope"}]}]})";
    Content other;
    EXPECT_FALSE(other.LoadFiles(world, {{"templates/props.json", kTemplates}, {"scenes/scene0.json", badScene}}));
    EXPECT_THAT(SceneRoots(), ElementsAre(before));
    EXPECT_THAT(world.templates(), ElementsAre(mine));

    ASSERT_TRUE(content.LoadFiles(world, {{"templates/props.json", kTemplates}, {"scenes/scene0.json", kScene}}));
    // Mine, plus Crate and Stack from the good load.
    EXPECT_EQ(world.templates().size(), 3u);
    // The failing load brings templates with the same names as those already loaded, so cleaning
    // up by name would hit the wrong ones.
    EXPECT_FALSE(other.LoadFiles(world, {{"templates/props.json", kTemplates}, {"scenes/scene0.json", badScene}}));
    EXPECT_EQ(world.templates().size(), 3u);
    ASSERT_NE(content.Template("Crate"), nullptr) << "a failed load destroyed a good loader's template";
    content.InstallSceneBuilder(world);
    world.LoadNow(0);
    // The scene still finds Stack, so the good loader's content survived in use and not just in
    // the count.
    EXPECT_NE(At<TestSpawner>("Level/Pile"), nullptr);
}

// Rooms stand for levels: nothing else copies or points at them, so with building on first use
// they wait until the game copies one. Crate is copied by Room and Stack, so it is built at load.
const char* kRooms = R"({"templates": [
  {"name": "Crate", "components": [{"type": "TestMover", "speed": 2.5, "target": {"ref": "Crate/Lid"}}],
   "children": [{"name": "Lid"}]},
  {"name": "Room", "components": [{"type": "TestSpawner", "prefab": {"template": "Crate"}, "gate": {"ref": "Room/Door"}}],
   "children": [{"name": "Door", "components": [{"type": "TestGate", "mover": {"ref": "Room/Box"}}]},
                {"template": "Crate", "name": "Box", "components": [{"type": "TestMover", "speed": 7}]}]},
  {"name": "Hall", "children": [{"name": "Floor", "components": [{"type": "TestMover", "lane": 3}]}]}
]})";

// Picker points at Room and Hall but copies neither, which is what lets both of them wait.
const char* kRoomScene = R"({"index": 0, "objects": [
  {"name": "Picker", "components": [{"type": "TestMover", "waypoints": [{"template": "Room"}, {"template": "Hall"}]}]}
]})";

TEST_F(ContentLoader, TemplatesNothingElseNeedsAreBuiltWhenFirstCopiedOrLookedUp) {
    // Set before LoadFiles, as the load is where templates are either built or left waiting.
    content.SetBuildOnFirstUse(true);
    ASSERT_TRUE(content.LoadFiles(world, {{"templates/rooms.json", kRooms}, {"scenes/scene0.json", kRoomScene}}));
    content.InstallSceneBuilder(world);
    EXPECT_EQ(content.pendingTemplates(), 2u) << "Room and Hall wait, Crate is built";
    world.LoadNow(0);
    const TestMover& picker = *At<TestMover>("Picker");
    ASSERT_EQ(picker.waypoints.size(), 2u);
    // The reference is already filled although Room is not built: a waiting template has a root
    // object that others can point at.
    GameObject* room = picker.waypoints[0].get();
    ASSERT_NE(room, nullptr) << "a scene points at a waiting template's root";
    EXPECT_EQ(room->transform()->childCount(), 0) << "not built before it is used";

    // The first copy builds it whole: children, fields, a copy inside it, references remapped
    // into the copy; the template itself is complete from then on.
    GameObject* copy = Instantiate(room);
    // Copying Room built it and nothing more, so Hall is the one left.
    EXPECT_EQ(content.pendingTemplates(), 1u);
    // The same `room` pointer now has its children Door and Box. The template was filled in place,
    // so references taken earlier stay good.
    EXPECT_EQ(room->transform()->childCount(), 2);
    ASSERT_EQ(copy->transform()->childCount(), 2);
    const auto* spawner = copy->GetComponent<TestSpawner>();
    const GameObject* door = copy->transform()->Find("Door")->gameObject();
    const GameObject* box = copy->transform()->Find("Box")->gameObject();
    // Crate is not part of Room, so the copy still points at the template, while the references
    // below lead to objects inside the copy.
    EXPECT_EQ(spawner->prefab.get(), content.Template("Crate"));
    EXPECT_EQ(spawner->gate.get(), door->GetComponent<TestGate>());
    EXPECT_EQ(door->GetComponent<TestGate>()->mover.get(), box->GetComponent<TestMover>());
    EXPECT_EQ(box->GetComponent<TestMover>()->speed, 7.0f);
    // The target comes from Crate, a template within the template, and still has to lead to the
    // Lid below this very Box.
    EXPECT_EQ(box->GetComponent<TestMover>()->target.get(), box->transform()->Find("Lid")->gameObject());
    EXPECT_EQ(Instantiate(room)->transform()->childCount(), 2) << "later copies copy the built template";

    // A look-up by name builds too (the caller may read the template's objects).
    GameObject* hall = content.Template("Hall");
    // Down from 1 to 0 through the look-up alone; nothing has copied Hall.
    EXPECT_EQ(content.pendingTemplates(), 0u);
    ASSERT_NE(hall->transform()->Find("Floor"), nullptr);
    EXPECT_EQ(hall->transform()->Find("Floor")->gameObject()->GetComponent<TestMover>()->lane, 3);
}

TEST_F(ContentLoader, AWaitingTemplateCopiedByASceneIsBuiltAndCheckedAtLoad) {
    content.SetBuildOnFirstUse(true);
    // This scene copies Room instead of pointing at it, so Room is needed during the load.
    const std::string scene = R"({"index": 0, "objects": [{"template": "Room", "name": "Here"}]})";
    ASSERT_TRUE(content.LoadFiles(world, {{"templates/rooms.json", kRooms}, {"scenes/scene0.json", scene}}));
    EXPECT_EQ(content.pendingTemplates(), 1u) << "only Hall still waits";
    content.InstallSceneBuilder(world);
    world.LoadNow(0);
    // Lid comes from Crate, which Room copies as Box, so both levels of copying are done by now.
    ASSERT_NE(At<GameObject>("Here/Box/Lid"), nullptr);

    // A fault inside a template the scene copies refuses the load as before.
    Content broken;
    broken.SetBuildOnFirstUse(true);
    // Fails on the number 5, given where `mover` needs a reference.
    const std::string bad = R"({"templates": [{"name": "Room", "children": [{"name": "Door", "components": [{"type": "TestGate", "mover": 5}]}]}]})";
    // Building on first use is on here too, but the scene's copy forces Room to be built, so the
    // fault refuses the load instead of waiting.
    EXPECT_FALSE(broken.LoadFiles(world, {{"templates/rooms.json", bad}, {"scenes/scene0.json", scene}}));
    ASSERT_EQ(broken.errors().size(), 1u);
    // The path is the one in the template, "/Room/Door", and not "/Here/Door" from the scene that
    // copies it.
    EXPECT_EQ(broken.errors()[0].objectPath, "/Room/Door");
}

// A fault in a waiting template is found when it is built, named exactly as a load that builds
// everything names it.
TEST_F(ContentLoader, FaultsInAWaitingTemplateNameFileObjectAndFieldWhenItIsBuilt) {
    struct Case {
        const char* what;
        const char* door;  // the Door child's component
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"unknown field", R"({"type": "TestGate", "colour": 1})", "TestGate.colour", "has no field 'colour'"},
        {"wrong kind of value", R"({"type": "TestGate", "mover": 5})", "TestGate.mover", ""},
        {"dangling reference", R"({"type": "TestGate", "mover": {"ref": "Room/Nowhere"}})", "TestGate.mover", "Room/Nowhere"},
        {"unknown type", R"({"type": "NoSuchType"})", "components[0].type", "NoSuchType"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row's component goes onto Door, so the expected object path is the same in each row.
        const std::string rooms = std::string(R"({"templates": [{"name": "Room", "children": [{"name": "Door", "components": [)") +
                                  c.door + "]}]}]}";
        // The scene refers to Room without copying it. A copy would build the template during the
        // load, and the lazy loader would refuse the files as well.
        const std::map<std::string, std::string> files{
            {"templates/rooms.json", rooms},
            {"scenes/scene0.json", R"({"index": 0, "objects": [{"name": "Picker", "components": [{"type": "TestMover", "target": {"template": "Room"}}]}]})"}};
        // Without SetBuildOnFirstUse the same files are refused at load. The error found this way
        // is the model for the lazy one at the end.
        Content eager;
        ASSERT_FALSE(eager.LoadFiles(world, files));
        ASSERT_EQ(eager.errors().size(), 1u);

        Content lazy;
        lazy.SetBuildOnFirstUse(true);
        ASSERT_TRUE(lazy.LoadFiles(world, files)) << "the fault is in a template no one has used yet";
        EXPECT_EQ(lazy.pendingTemplates(), 1u);
        // Builds what still waits, without any copy or look-up, and returns false when a fault
        // turns up.
        EXPECT_FALSE(lazy.BuildPendingTemplates());
        ASSERT_EQ(lazy.errors().size(), 1u);
        const ContentError& e = lazy.errors()[0];
        EXPECT_EQ(e.file, "templates/rooms.json");
        EXPECT_EQ(e.objectPath, "/Room/Door");
        EXPECT_EQ(e.field, c.field);
        EXPECT_THAT(e.message, HasSubstr(c.message));
        // The whole printed lines are compared, so the two ways of loading cannot drift apart in
        // wording or place.
        EXPECT_EQ(e.Format(), eager.errors()[0].Format());
        // A template that failed to build does not stay in the queue.
        EXPECT_EQ(lazy.pendingTemplates(), 0u);
    }
}


// The load in steps: each step does one piece (a file, a template, a scene), and run to the end
// it loads what a load at once loads, or refuses with the same faults and leaves nothing.
TEST_F(ContentLoader, ALoadInStepsDoesOnePieceAStepAndEndsAsALoadAtOnce) {
    // Valid JSON with a string where a number belongs, so the fault comes up when the template is
    // built and not when the file is read.
    const std::string badField = R"({"templates": [{"name": "Crate", "components": [{"type": "TestMover", "speed": "fast"}]}]})";
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
    };
    // The faulty rows fail at different stages: reading a file, building a template and building a
    // scene.
    const Case cases[] = {
        {"good", {{"templates/props.json", kTemplates}, {"scenes/scene0.json", kScene}, {"config.json", "{}"}}},
        {"a file that is not JSON", {{"templates/props.json", kTemplates}, {"scenes/scene0.json", "{"}}},
        {"a faulty field", {{"templates/props.json", badField}, {"scenes/scene0.json", R"({"index": 0, "objects": []})"}}},
        {"a faulty scene", {{"templates/props.json", kTemplates}, {"scenes/scene0.json", R"({"index": 0, "objects": [{"template": "Nope"}]})"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The load at once goes first and sets the standard: its result, errors and template count
        // are what the stepped load has to match.
        Content atOnce;
        const bool loaded = atOnce.LoadFiles(world, c.files);
        const std::size_t templatesAtOnce = world.templates().size();

        // A separate world, so that the templates of the two loads are not counted together.
        World other;
        Content stepped;
        Content::Loader loader(stepped, other, c.files);
        int steps = 0;
        Content::Loader::Progress p = Content::Loader::More;
        // The cap turns a loader that does not come to an end into a failed check, as `p` would
        // still be More below, instead of a test that hangs.
        while (p == Content::Loader::More && steps < 100) {
            p = loader.Step();
            ++steps;
        }
        EXPECT_EQ(p, loaded ? Content::Loader::Done : Content::Loader::Failed);
        // One step beyond the end, left out of `steps`, has to repeat the result and not begin
        // anything again.
        EXPECT_EQ(loader.Step(), p) << "a finished load stays finished";
        // ASSERT, since the loop below uses one list's length to index the other.
        ASSERT_EQ(stepped.errors().size(), atOnce.errors().size());
        for (std::size_t i = 0; i < atOnce.errors().size(); ++i)
            EXPECT_EQ(stepped.errors()[i].Format(), atOnce.errors()[i].Format());
        EXPECT_EQ(other.templates().size(), loaded ? templatesAtOnce : 0u);
        // The good row has three files, two templates and one scene, which makes 1 + 4 + 1 + 1 + 3
        // + 2 = 12 steps. The other rows stop early, so their number of steps is not checked.
        if (loaded) {
            // Read; one per file; derive; roots; one per template; one per scene (each list ends
            // with a step that moves on).
            EXPECT_EQ(steps, 1 + (3 + 1) + 1 + 1 + (2 + 1) + (1 + 1));
            stepped.InstallSceneBuilder(other);
            other.LoadNow(0);
            // At() searches the current world, so `other` has to be current for the look-up.
            other.MakeCurrent();
            EXPECT_NE(At<GameObject>("Level/Pile/Bottom/Lid"), nullptr);
            // `other` is destroyed at the end of this pass and must not be left as the current
            // world.
            world.MakeCurrent();
        }
        // The templates of the load at once must go, or the next row would count them too. The
        // loop walks a copy of the list, because destroying a template can change the list in the
        // world.
        for (GameObject* g : std::vector<GameObject*>(world.templates())) DestroyImmediate(g);
    }
}

}  // namespace
}  // namespace drelk::test

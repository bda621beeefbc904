// Templates derived from others and enum fields by name: a derived template is a copy of its
// base with its changes (fields overridden, components added, copied children edited, removed
// or added), its references pointing into itself; what cannot be derived (a missing base, a
// loop, a child the copy does not have) and an enum value that is none of its names are refused
// with the file, object and field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/content/loader.h"
#include "engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::HasSubstr;

// Loads a fixed base template together with a second file of templates derived from it, then
// inspects the objects that result or the error that refuses them. Two small component types,
// registered by the fixture, give the JSON something to override, add and refer to. Each test
// walks a table of cases, and each case gets its own World and Content, so nothing carries over
// from one to the next. The case's world is made current while it runs, and the fixture's world is
// made current again after the loop.
enum class DeriveLight { Off = 0, Dim = 1, Bright = 5 };
// The values jump from 1 to 5, so 3 lies inside the range without belonging to a name. A number
// must therefore be matched against the listed values, not just against the smallest and largest.
// The names appear in refusal messages in the order given here.
DRELK_CONTENT_ENUM(DeriveLight, Off, Dim, Bright)

class DerivePart : public Component {
    DRELK_COMPONENT(DerivePart, Component)
public:
    // The defaults here differ from what the base sets (speed 2, lane 7), so a value that was not
    // copied shows up as the default.
    float speed = 1;
    int lane = 0;
    DeriveLight light = DeriveLight::Off;
    std::vector<DeriveLight> pattern;
    // Points at an object inside a template's tree, written in JSON as {"ref": path} with the
    // template's name first. In a copy it must point at the matching object of that copy.
    Ref<GameObject> target;
    // Points at a whole template, written as {"template": name}, and stays on that template
    // itself.
    Ref<GameObject> prefab;
    // The strings are the keys used in the JSON, and also the field names in errors, as in
    // "DerivePart.light" or "DerivePart.pattern[1]".
    static void Describe(TypeBuilder<DerivePart>& t) {
        t.Field("speed", &DerivePart::speed)
            .Field("lane", &DerivePart::lane)
            .Field("light", &DerivePart::light)
            .Field("pattern", &DerivePart::pattern)
            .Field("target", &DerivePart::target)
            .Field("prefab", &DerivePart::prefab);
    }
};

// A second type, so that the cases can show that component entries are counted per type and not by
// their place in the list.
class DeriveTag : public Component {
    DRELK_COMPONENT(DeriveTag, Component)
public:
    std::string word;
    static void Describe(TypeBuilder<DeriveTag>& t) { t.Field("word", &DeriveTag::word); }
};

// The base every case derives from: a body with two parts of one type, a head with a hat, and a
// reference into its own subtree.
const char* kBase = R"({"templates": [
  {"name": "Base", "layer": 4,
   "components": [{"type": "DerivePart", "speed": 2, "lane": 7, "target": {"ref": "Base/Body/Head"}},
                  {"type": "DerivePart", "speed": 3}],
   "children": [{"name": "Body", "children": [
       {"name": "Head", "position": [0, 1, 0], "components": [{"type": "DeriveTag", "word": "base"}],
        "children": [{"name": "Hat"}, {"name": "Hair"}]},
       {"name": "Legs"}]}]}
]})";

class ContentDerive : public EngineTest {
protected:
    // Runs before each test body, so both types are known by the time a file names them.
    ContentDerive() { Registry::Global().AddTypes<DerivePart, DeriveTag>(); }

    // The path is relative to root and leaves out its name: "Body/Head" here is "Base/Body/Head"
    // in a JSON reference. A null root or an unknown path gives null.
    static GameObject* Find(GameObject* root, const std::string& path) {
        Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    static std::vector<std::string> ChildNames(GameObject* g) {
        std::vector<std::string> out;
        // Names come in child order, which the cases rely on to see that children keep their
        // places. A null object gives an empty list.
        for (int i = 0; g && i < g->transform()->childCount(); ++i) out.push_back(g->transform()->GetChild(i)->gameObject()->name());
        return out;
    }
    static DerivePart* Part(GameObject* g, std::size_t n) {
        // Counts only the DerivePart components, from zero: && stops before k++ for other types.
        // For n = 1 the first part raises k from 0 to 1 and does not match, and the second one
        // matches. Null when there are too few.
        std::size_t k = 0;
        for (const auto& c : g->components())
            if (auto* p = dynamic_cast<DerivePart*>(c.get()); p && k++ == n) return p;
        return nullptr;
    }
};

TEST_F(ContentDerive, ADerivedTemplateIsACopyOfItsBaseWithItsChanges) {
    struct Case {
        const char* what;
        std::string derived;  // the "Kind" template
        // Gets the content as well as the derived template, so a case can also look at the base or
        // at other templates it loaded.
        std::function<void(GameObject& kind, Content& content)> check;
    };
    const Case cases[] = {
        {"a field overridden, the others and the references as in the base, pointing into the copy",
         R"({"name": "Kind", "template": "Base", "components": [{"type": "DerivePart", "speed": 9}]})",
         [](GameObject& k, Content& c) {
             EXPECT_EQ(Part(&k, 0)->speed, 9.0f);
             EXPECT_EQ(Part(&k, 0)->lane, 7);
             // The derived file has a single DerivePart entry, so the second component must keep
             // the base's 3.
             EXPECT_EQ(Part(&k, 1)->speed, 3.0f) << "the first entry of a type changes the first component";
             EXPECT_EQ(k.layer(), 4);
             // The base writes this reference as "Base/Body/Head". Comparing with the Head found
             // under Kind shows it was moved to the copy's own child.
             EXPECT_EQ(Part(&k, 0)->target.get(), Find(&k, "Body/Head"));
             EXPECT_EQ(Part(c.Template("Base"), 0)->speed, 2.0f) << "the base is left as it was";
         }},
        {"the n-th entry of a type changes the n-th component; one past them is added",
         R"({"name": "Kind", "template": "Base", "components": [{"type": "DerivePart"}, {"type": "DerivePart", "speed": 8},
             {"type": "DerivePart", "speed": 4}, {"type": "DeriveTag", "word": "new"}]})",
         [](GameObject& k, Content&) {
             // The first entry holds nothing but its type. It changes no field and only takes the
             // first place, so that the entry after it reaches the second component.
             EXPECT_EQ(Part(&k, 0)->speed, 2.0f);
             EXPECT_EQ(Part(&k, 1)->speed, 8.0f);
             ASSERT_NE(Part(&k, 2), nullptr);
             // The base has two DerivePart components, so the third entry finds none to change and
             // becomes a new one.
             EXPECT_EQ(Part(&k, 2)->speed, 4.0f);
             ASSERT_NE(k.GetComponent<DeriveTag>(), nullptr);
             EXPECT_EQ(k.GetComponent<DeriveTag>()->word, "new");
         }},
        {"copied children edited by name and by path, in their places",
         R"({"name": "Kind", "template": "Base", "edit": [
             {"name": "Body/Head", "position": [0, 2, 0], "components": [{"type": "DeriveTag", "word": "kind"},
                                                                          {"type": "DerivePart", "lane": 3}]},
             {"name": "Body", "edit": [{"name": "Legs", "scale": [2, 2, 2]}]}]})",
         [](GameObject& k, Content&) {
             // The two edits reach their targets differently, one by a path, "Body/Head", the
             // other by an edit nested inside Body's. Neither may move a child.
             EXPECT_EQ(ChildNames(Find(&k, "Body")), (std::vector<std::string>{"Head", "Legs"}));
             EXPECT_EQ(Find(&k, "Body/Head")->transform()->localPosition(), Vector3(0, 2, 0));
             EXPECT_EQ(Find(&k, "Body/Head")->GetComponent<DeriveTag>()->word, "kind");
             // Head has no DerivePart in the base, so that entry adds one, while the DeriveTag
             // entry next to it changes the tag already there.
             EXPECT_EQ(Find(&k, "Body/Head")->GetComponent<DerivePart>()->lane, 3);
             EXPECT_EQ(ChildNames(Find(&k, "Body/Head")), (std::vector<std::string>{"Hat", "Hair"}));
             EXPECT_EQ(Find(&k, "Body/Legs")->transform()->localScale(), Vector3(2, 2, 2));
         }},
        {"copied children removed; a child added under a removed one's name takes its paths",
         R"({"name": "Kind", "template": "Base", "components": [{"type": "DerivePart", "target": {"ref": "Kind/Body/Head/Hat"}}],
             "edit": [{"name": "Body/Head", "remove": ["Hat", "Hair"],
                       "children": [{"name": "Cap"}, {"name": "Hat", "position": [0, 5, 0]}]}]})",
         [](GameObject& k, Content&) {
             // Removal comes before adding. Otherwise the new Hat would clash with the copied one
             // or be removed with it. Added children follow in the order they are written.
             EXPECT_EQ(ChildNames(Find(&k, "Body/Head")), (std::vector<std::string>{"Cap", "Hat"}));
             ASSERT_NE(Find(&k, "Body/Head/Hat"), nullptr);
             EXPECT_EQ(Part(&k, 0)->target.get(), Find(&k, "Body/Head/Hat"));
             // The position tells the new Hat from the copied one, which had none set.
             EXPECT_EQ(Find(&k, "Body/Head/Hat")->transform()->localPosition(), Vector3(0, 5, 0));
         }},
        {"a template derived from a derived one; a template before it by name points at it",
         R"({"name": "Kind", "template": "Mid", "edit": [{"name": "Body/Head", "remove": ["Hair"]}]},
            {"name": "Mid", "template": "Base", "components": [{"type": "DerivePart", "speed": 6}]},
            {"name": "A", "components": [{"type": "DerivePart", "prefab": {"template": "Kind"}}]})",
         [](GameObject& k, Content& c) {
             // Kind sets no speed. The 6 comes from Mid, which overrides the base's 2, although
             // Mid stands after Kind in the file.
             EXPECT_EQ(Part(&k, 0)->speed, 6.0f);
             EXPECT_EQ(ChildNames(Find(&k, "Body/Head")), (std::vector<std::string>{"Hat"}));
             // Kind's removal of Hair must not reach back into the template it was copied from.
             EXPECT_EQ(ChildNames(Find(c.Template("Mid"), "Body/Head")), (std::vector<std::string>{"Hat", "Hair"}));
             EXPECT_EQ(Part(c.Template("A"), 0)->prefab.get(), &k);
         }},
        {"enum fields by name or by number, in lists too",
         R"({"name": "Kind", "template": "Base",
             "components": [{"type": "DerivePart", "light": "Bright", "pattern": ["Dim", 0, "Bright"]}, {"type": "DerivePart", "light": 1}]})",
         [](GameObject& k, Content&) {
             EXPECT_EQ(Part(&k, 0)->light, DeriveLight::Bright);
             EXPECT_EQ(Part(&k, 0)->pattern, (std::vector<DeriveLight>{DeriveLight::Dim, DeriveLight::Off, DeriveLight::Bright}));
             // The number 1 is taken as Dim, just as the name would be.
             EXPECT_EQ(Part(&k, 1)->light, DeriveLight::Dim);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the content, so it is still there when the content is destroyed.
        World w;
        w.MakeCurrent();
        Content content;
        // A case may hold several templates separated by commas, since its text is placed inside
        // the list as it stands.
        const std::string kinds = R"({"templates": [)" + c.derived + "]}";
        // Base and derived templates come from different files of one call, so a template can name
        // a base that another file defines.
        ASSERT_TRUE(content.LoadFiles(w, {{"templates/base.json", kBase}, {"templates/kinds.json", kinds}}))
            << content.errors().front().Format();
        GameObject* kind = content.Template("Kind");
        ASSERT_NE(kind, nullptr);
        EXPECT_TRUE(kind->isTemplate());
        EXPECT_EQ(kind->name(), "Kind");
        c.check(*kind, content);
        // A copy made in play is the derived template, with its references in the copy.
        GameObject* copy = Instantiate(kind);
        // The two targets are different objects, so only whether they are set can be compared
        // here. The next check covers where the copy's one points.
        EXPECT_EQ(Part(copy, 0)->target.get() == nullptr, Part(kind, 0)->target.get() == nullptr);
        if (Part(kind, 0)->target) {
            // The target's topmost parent must be the copy itself. A reference left pointing into
            // the template would lead to the template's root.
            EXPECT_EQ(Part(copy, 0)->target->transform()->root(), copy->transform());
        }
    }
    world.MakeCurrent();
}

TEST_F(ContentDerive, WhatCannotBeDerivedAndUnknownEnumValuesAreRefusedByName) {
    struct Case {
        const char* what;
        std::string derived;
        // The object the fault is reported on. A missing child to edit is reported on the object
        // that holds the edit, "/Kind", as the child has no path of its own; a bad removal inside
        // an edit of Body is reported on "/Kind/Body".
        const char* objectPath;
        // Includes the index, from 0, when the fault is in a list: in "remove": ["Legs", "Arms"]
        // Legs exists, so the error is at "remove[1]".
        const char* field;
        const char* says;
    };
    const Case cases[] = {
        {"a missing base", R"({"name": "Kind", "template": "Nobody"})", "/Kind", "template", "no template named 'Nobody'"},
        {"templates derived from each other", R"({"name": "Kind", "template": "Other"}, {"name": "Other", "template": "Kind"})",
         "/Kind", "template", "template 'Kind' leads back to itself (Kind -> Other -> Kind)"},
        {"an edit of a child the copy lacks", R"({"name": "Kind", "template": "Base", "edit": [{"name": "Body/Tail"}]})",
         "/Kind", "edit[0].name", "the copy has no child 'Body/Tail' to edit"},
        {"a removal of a child the copy lacks", R"({"name": "Kind", "template": "Base", "edit": [{"name": "Body", "remove": ["Legs", "Arms"]}]})",
         "/Kind/Body", "remove[1]", "the copy has no child named 'Arms' to remove"},
        {"an edit that tries to be a copy", R"({"name": "Kind", "template": "Base", "edit": [{"name": "Body", "template": "Base"}]})",
         "/Kind", "edit[0].template", "a new copy goes under \"children\""},
        {"edits on what is not a copy", R"({"name": "Kind", "children": [{"name": "Leaf", "remove": ["Stem"]}]})", "/Kind/Leaf",
         "remove", "only a copy of a template has children to change"},
        {"a reference into what was removed", R"({"name": "Kind", "template": "Base", "edit": [{"name": "Body", "remove": ["Legs"]}],
             "components": [{"type": "DerivePart", "target": {"ref": "Kind/Body/Legs"}}]})",
         "/Kind", "DerivePart.target", "dangling reference 'Kind/Body/Legs'"},
        {"an enum name that is none of its names", R"({"name": "Kind", "template": "Base", "components": [{"type": "DerivePart", "light": "Dark"}]})",
         "/Kind", "DerivePart.light", "unknown name 'Dark': the names are Off, Dim or Bright"},
        {"an enum number that is none of its values", R"({"name": "Kind", "template": "Base", "components": [{"type": "DerivePart", "light": 3}]})",
         "/Kind", "DerivePart.light", "expected Off, Dim or Bright (or its number), got 3"},
        {"an enum list with a bad element", R"({"name": "Kind", "components": [{"type": "DerivePart", "pattern": ["Dim", true]}]})",
         "/Kind", "DerivePart.pattern[1]", "expected Off, Dim or Bright (or its number), got a bool"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        w.MakeCurrent();
        Content content;
        const std::string kinds = R"({"templates": [)" + c.derived + "]}";
        EXPECT_FALSE(content.LoadFiles(w, {{"templates/base.json", kBase}, {"templates/kinds.json", kinds}}));
        // Exactly one error, so a fault may not set off others: the two templates that derive from
        // each other make one report, not one for each. On failure the second error is printed, as
        // that is the unexpected one.
        ASSERT_EQ(content.errors().size(), 1u) << (content.errors().size() > 1 ? content.errors()[1].Format() : "");
        const ContentError& e = content.errors().front();
        // The base file has no fault, so the error must name the file with the derived template.
        EXPECT_EQ(e.file, "templates/kinds.json");
        EXPECT_EQ(e.objectPath, c.objectPath);
        EXPECT_EQ(e.field, c.field);
        EXPECT_THAT(e.message, HasSubstr(c.says));
        // This includes Base, which has no fault itself: one refused file keeps the templates of
        // both out of the world.
        EXPECT_TRUE(w.templates().empty()) << "nothing stays half-loaded";
    }
    // The last case's world is destroyed by now, so the fixture's own has to be current again
    // before the test ends.
    world.MakeCurrent();
}

}  // namespace
}  // namespace drelk::test

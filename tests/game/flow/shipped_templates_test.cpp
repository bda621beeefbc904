// The shipped templates as the loader builds them: the enemy kinds, the heroes and the swords are
// each written as changes of one base, so every reference a kind holds must land in the kind
// itself (its own agent, its own ragdoll, its own trails), never in the base it was copied from,
// and each enemy kind keeps what makes it that kind.
#include <string>
#include <vector>

#include "app/session.h"
#include "flow_fixture.h"
#include "game/enemies/EnemyView.h"

namespace drelk::flowtest {
namespace {

// Loads the shipped content into a fresh session for each test and inspects the resulting
// templates without starting the scene. One test walks each listed template's object tree and
// follows its reference fields through Target to see whose tree they land in. The other compares
// the enemy templates with a table of flags, dress, scale and health. Both look templates up by
// name and stop at once if the load failed.
class ShippedTemplates : public ::testing::Test {
protected:
    ShippedTemplates() {
        LogRing::SetEchoToStderr(false);
        ResetGameProcess(3);
        std::vector<std::string> errors;
        loaded = session.LoadContent(DRELK_SOURCE_DIR "/content", errors);
        // ADD_FAILURE records each load error without stopping, since a constructor cannot use
        // ASSERT; the tests stop on the loaded flag instead.
        for (const std::string& e : errors) ADD_FAILURE() << e;
    }
    ~ShippedTemplates() override { LogRing::SetEchoToStderr(true); }

    GameObject* Template(const std::string& name) const { return session.content().Template(name); }
    // A null root or an unknown path gives null, so callers can test for presence with a plain
    // comparison.
    static GameObject* Find(GameObject* root, const std::string& path) {
        Transform* t = root ? root->transform()->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }

    Session session;
    bool loaded = false;
};

// Where a reference lands: the object it names (a component's or a transform's object).
const GameObject* Target(const RefBase& r) {
    const Object* o = r.Resolve();
    if (const auto* g = dynamic_cast<const GameObject*>(o)) return g;
    if (const auto* c = dynamic_cast<const Component*>(o)) return c->gameObject();
    if (const auto* t = dynamic_cast<const Transform*>(o)) return t->gameObject();
    return nullptr;
}

TEST_F(ShippedTemplates, EveryKindPointsIntoItselfOrAtAnotherTemplatesRoot) {
    ASSERT_TRUE(loaded);
    const char* kinds[] = {"EnemyChaser",  "EnemyShooter", "EnemyThrower", "EnemyFlinger",
                           "EnemyBoss",    "Sword_stick0", "Sword_stick2", "Sword_stick5"};
    for (const char* name : kinds) {
        SCOPED_TRACE(name);
        GameObject* root = Template(name);
        ASSERT_NE(root, nullptr);
        int refs = 0;
        // Walks depth first from the root, so components on nested objects are checked too.
        std::vector<GameObject*> stack{root};
        while (!stack.empty()) {
            GameObject* g = stack.back();
            stack.pop_back();
            for (int i = 0; i < g->transform()->childCount(); ++i) stack.push_back(g->transform()->GetChild(i)->gameObject());
            for (const auto& c : g->components())
                for (std::size_t f : c->Type().refFields) {
                    const FieldInfo& field = c->Type().fields[f];
                    field.forEachRef(*c, [&](RefBase& r) {
                        // An unset reference is allowed and not counted; one that was set but
                        // resolves to nothing fails below.
                        if (r == RefBase{}) return;
                        const GameObject* t = Target(r);
                        // A failed ASSERT here leaves only the lambda, so the walk goes on to the
                        // remaining references.
                        ASSERT_NE(t, nullptr) << g->name() << " " << c->Type().name << "." << field.name << " points at nothing";
                        ++refs;
                        const bool inside = t->transform()->root() == root->transform();
                        // Only a parentless template counts, so a reference left on a child of the
                        // base, such as its ragdoll, fails both conditions.
                        const bool anotherTemplate = t->isTemplate() && !t->transform()->parent() && t != root;
                        EXPECT_TRUE(inside || anotherTemplate)
                            << g->name() << " " << c->Type().name << "." << field.name << " points into '"
                            << t->transform()->root()->gameObject()->name() << "'";
                    });
                }
        }
        // Keeps the test from passing with no reference checked at all.
        EXPECT_GT(refs, 0);
    }
}

TEST_F(ShippedTemplates, EachEnemyKindKeepsWhatMakesItThatKind) {
    ASSERT_TRUE(loaded);
    struct Kind {
        const char* name;
        bool moves, shoots, throws;
        bool hair, hat;
        float scale;
    } kinds[] = {
        {"EnemyChaser", true, false, false, true, false, 1},    {"EnemyShooter", false, true, false, false, true, 1},
        {"EnemyThrower", false, false, true, true, false, 1},   {"EnemyFlinger", true, false, true, true, false, 1},
        {"EnemyBoss", true, true, true, false, true, 2.1f},
    };
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.name);
        GameObject* e = Template(k.name);
        ASSERT_NE(e, nullptr);
        const auto* view = e->GetComponent<EnemyView>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->isToMove, k.moves);
        EXPECT_EQ(view->IsToShoot, k.shoots);
        EXPECT_EQ(view->isToThrowBigObj, k.throws);
        EXPECT_EQ(Find(e, "Body/Hips/Spine/Head/Skull/Hair") != nullptr, k.hair);
        EXPECT_EQ(Find(e, "Ragdoll/Head/Skull/Hair") != nullptr, k.hair) << "the ragdoll dresses as the body";
        EXPECT_EQ(Find(e, "Body/Hips/Spine/Head/Hat") != nullptr, k.hat);
        EXPECT_EQ(e->transform()->localScale(), Vector3(k.scale, k.scale, k.scale));
        // Only the boss takes 4; the other four kinds must have 1.
        EXPECT_EQ(view->health, std::string(k.name) == "EnemyBoss" ? 4 : 1);
    }
}

}  // namespace
}  // namespace drelk::flowtest

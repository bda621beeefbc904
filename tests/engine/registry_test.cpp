// The registry of component types: descriptions, named messages and operations with an argument
// (design section 4, "Named operations").
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;

using NamedOperations = EngineTest;

// The defaults are the baseline for the refusal tests below: a refused operation has to leave hp
// at 10, armor at 0, title empty and alive true, so changing a default means changing those
// checks. Each operation that takes arguments leaves its effect in a field, where a test can read
// it without any logging.
class Health : public Component {
    DRELK_COMPONENT(Health, Component)
public:
    int hp = 10;
    float armor = 0;
    std::string title;
    bool alive = true;
    Ref<GameObject> lastHitter;
    void Hit() { Note(Type().name + ".Hit"); }
    void Damage(int n) { hp -= n; }
    void Armor(float f) { armor = f; }
    void Rename(const std::string& s) { title = s; }
    void SetAlive(bool b) { alive = b; }
    void Blame(GameObject* g) { lastHitter = g; }
    // Several arguments.
    Vector3 knockedFrom;
    bool hard = false;
    void Knock(Vector3 from, bool h) {
        knockedFrom = from;
        hard = h;
    }
    // Empty until Deal runs, which is how a refused call is told from one that ran.
    std::string dealt;
    // std::to_string prints a float with six decimals, so Deal(3, 2, "fall") leaves "3 2.000000
    // fall".
    void Deal(int n, float scale, const std::string& why) { dealt = std::to_string(n) + " " + std::to_string(scale) + " " + why; }
    // A coroutine with one suspension: the first note is made before it waits, the second after it
    // is resumed.
    Sequence Flash() {
        Note("flash.begin");
        co_await NextFrame{};
        Note("flash.end");
    }
    // No argument kinds are written here; they follow from the method signatures, so changing a
    // parameter type changes what the operation accepts. Of the data members just hp and armor are
    // described, and their order here is the order the field list test expects.
    static void Describe(TypeBuilder<Health>& t) {
        t.Field("hp", &Health::hp)
            .Field("armor", &Health::armor)
            .Op("Hit", &Health::Hit)
            .Op("Damage", &Health::Damage)
            .Op("Armor", &Health::Armor)
            .Op("Rename", &Health::Rename)
            .Op("SetAlive", &Health::SetAlive)
            .Op("Blame", &Health::Blame)
            .Op("Knock", &Health::Knock)
            .Op("Deal", &Health::Deal)
            .Op("Flash", &Health::Flash);
    }
};

// Shares the operation name "Hit" with Health without being related to it, so one message can
// reach two types on the same object.
class Shield : public Component {
    DRELK_COMPONENT(Shield, Component)
public:
    void Hit() { Note("Shield.Hit"); }
    static void Describe(TypeBuilder<Shield>& t) { t.Op("Hit", &Shield::Hit); }
};

// A derived type: the base's fields come first, and its own "Hit" replaces the base's.
class Boss : public Health {
    DRELK_COMPONENT(Boss, Health)
public:
    int phase = 1;
    void Roar() { Note("Boss.Roar"); }
    // "Hit" is bound to a method of another name on purpose for the test: a "Boss.Roar" note shows
    // that the replacing binding ran.
    static void Describe(TypeBuilder<Boss>& t) { t.Field("phase", &Boss::phase).Op("Hit", &Boss::Roar); }
};

TEST_F(NamedOperations, DescriptionListsTheBaseFirstAndADerivedOperationReplacesTheBases) {
    const TypeInfo& boss = Boss::StaticType();
    std::vector<std::string> fields;
    for (const FieldInfo& f : boss.fields) fields.push_back(f.name);
    // Boss describes phase alone; hp and armor can only have come from Health.
    EXPECT_THAT(fields, ElementsAre("hp", "armor", "phase"));
    EXPECT_TRUE(boss.IsA(Health::StaticType()));
    EXPECT_FALSE(Health::StaticType().IsA(boss));
    // Boss does not describe Damage itself, so finding it here shows that operations which are not
    // replaced are inherited.
    EXPECT_EQ(boss.FindOperation("Damage")->argKind, ArgKind::Int);
    EXPECT_EQ(boss.FindField("missing"), nullptr);

    GameObject* g = CreateGameObject("Dragon");
    g->AddComponent<Boss>();
    // The count is 1 and not 2: the replaced base operation does not run alongside the new one.
    EXPECT_EQ(g->SendMessage("Hit"), 1);
    EXPECT_THAT(Calls(), ElementsAre("Boss.Roar"));
    EXPECT_EQ(g->GetComponent<Health>(), g->GetComponent<Boss>()) << "a Boss is found as a Health";
}

TEST_F(NamedOperations, TypesAreFoundByNameAndTwoTypesMayNotShareOne) {
    Registry registry;
    registry.AddTypes<Health, Shield>();
    registry.Add(Health::StaticType());  // the same type again: no change
    EXPECT_EQ(registry.types().size(), 2u);
    EXPECT_EQ(registry.Find("Shield"), &Shield::StaticType());
    EXPECT_EQ(registry.Find("Nothing"), nullptr);
    EXPECT_EQ(ErrorCount(), 0);
    // Same name as Health but a different TypeInfo object. Adding Health itself twice was silent,
    // while this clash logs an error and the first registration stays in place.
    TypeInfo impostor;
    impostor.name = "Health";
    registry.Add(impostor);
    EXPECT_EQ(registry.Find("Health"), &Health::StaticType());
    EXPECT_TRUE(LoggedError("two component types are named Health"));
}

TEST_F(NamedOperations, NamedMessageRunsOnEveryComponentThatHasTheOperation) {
    GameObject* g = CreateGameObject("Knight");
    g->AddComponent<Health>();
    g->AddComponent<Probe>();
    g->AddComponent<Shield>()->SetEnabled(false);  // disabled components still answer messages
    // Three components but two receivers: Probe has no "Hit" and contributes just its Awake and
    // OnEnable notes. The receivers answer in the order they were added.
    EXPECT_EQ(g->SendMessage("Hit"), 2);
    EXPECT_THAT(Calls(), ElementsAre("Knight.Awake", "Knight.OnEnable", "Health.Hit", "Shield.Hit"));
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(NamedOperations, MissingReceiverLogsAnErrorOnlyWhenRequired) {
    GameObject* g = CreateGameObject("Rock");
    g->AddComponent<Shield>();
    // The quiet call goes first, so the single error counted after the second call can only come
    // from the default option, which requires a receiver.
    EXPECT_EQ(g->SendMessage("Nope", SendMessageOptions::DontRequireReceiver), 0);
    EXPECT_EQ(ErrorCount(), 0);
    EXPECT_EQ(g->SendMessage("Nope"), 0);
    EXPECT_EQ(ErrorCount(), 1);
    EXPECT_TRUE(LoggedError("SendMessage Nope has no receiver!"));
}

// Each argument kind reaches its operation; a wrong kind is refused with a line naming the
// operation, and the operation does not run (an int is good for a float).
TEST_F(NamedOperations, OperationArgumentsOfTheWrongKindAreRefused) {
    GameObject* target = CreateGameObject("Target");
    struct Case {
        const char* op;
        Arg arg;
        // Sets both expectations: true means one receiver and no error, false means no receiver
        // and exactly one error.
        bool runs;
        std::function<bool(const Health&)> check;  // the effect (or its absence) on a fresh Health
    };
    // Conversion goes one way: Int(2) reaches Armor as 2.0, but Float(2.5) is refused by Damage
    // rather than cut to 2. Bool and int do not mix either: if Int(0) passed as false, alive would
    // change and the check would fail. A null object is still of the object kind, so Blame accepts
    // it.
    const Case cases[] = {
        {"Damage", Arg::Int(3), true, [](const Health& h) { return h.hp == 7; }},
        {"Damage", Arg::Float(2.5f), false, [](const Health& h) { return h.hp == 10; }},
        {"Damage", Arg::None(), false, [](const Health& h) { return h.hp == 10; }},
        {"Damage", Arg::String("3"), false, [](const Health& h) { return h.hp == 10; }},
        {"Armor", Arg::Float(0.5f), true, [](const Health& h) { return h.armor == 0.5f; }},
        {"Armor", Arg::Int(2), true, [](const Health& h) { return h.armor == 2.0f; }},
        {"Armor", Arg::Bool(true), false, [](const Health& h) { return h.armor == 0.0f; }},
        {"Rename", Arg::String("Bob"), true, [](const Health& h) { return h.title == "Bob"; }},
        {"Rename", Arg::Object(nullptr), false, [](const Health& h) { return h.title.empty(); }},
        {"SetAlive", Arg::Bool(false), true, [](const Health& h) { return !h.alive; }},
        {"SetAlive", Arg::Int(0), false, [](const Health& h) { return h.alive; }},
        {"Blame", Arg::Object(nullptr), true, [](const Health& h) { return !h.lastHitter; }},
        {"Blame", Arg::Int(1), false, [](const Health& h) { return !h.lastHitter; }},
    };
    for (const Case& c : cases) {
        GameObject* g = CreateGameObject("Victim");
        auto* h = g->AddComponent<Health>();
        // Errors are counted from here, so each case sees only its own.
        LogRing::Clear();
        // Without a required receiver, a refusal is the one error expected; a complaint about a
        // missing receiver cannot blur the count.
        const int ran = g->SendMessage(c.op, c.arg, SendMessageOptions::DontRequireReceiver);
        const std::string what = std::string(c.op) + " with " + ArgKindName(c.arg.kind);
        EXPECT_EQ(ran, c.runs ? 1 : 0) << what;
        EXPECT_TRUE(c.check(*h)) << what;
        EXPECT_EQ(ErrorCount(), c.runs ? 0 : 1) << what;
        if (!c.runs) {
            EXPECT_TRUE(LoggedError(std::string("operation ") + c.op + " of Health takes")) << what;
        }
        DestroyImmediate(g);
    }
    // The null case above leaves lastHitter as empty as it was, so a real target is needed to show
    // that the object arrives.
    auto* h = CreateGameObject("Victim")->AddComponent<Health>();
    EXPECT_EQ(h->gameObject()->SendMessage("Blame", Arg::Object(target)), 1);
    EXPECT_EQ(h->lastHitter.get(), target);
}

// An operation of several arguments is described with all their kinds and runs only with the
// right count and kinds (an int is good for a float); a refusal names the kinds it takes. A
// position argument is read from its object when the call runs; once that object is gone the
// call is skipped without an error, as a binding whose target is gone.
TEST_F(NamedOperations, OperationsOfSeveralArgumentsCheckEveryArgument) {
    // A reference to the type's own description, not a copy; the event binding further down stores
    // its address.
    const OperationInfo& knock = *Health::StaticType().FindOperation("Knock");
    EXPECT_EQ(knock.arity(), 2u);
    EXPECT_EQ(knock.ArgKindAt(0), ArgKind::Vector3);
    EXPECT_EQ(knock.ArgKindAt(1), ArgKind::Bool);
    EXPECT_EQ(knock.ArgKindsText(), "vector3, bool");
    EXPECT_EQ(Health::StaticType().FindOperation("Deal")->arity(), 3u);
    EXPECT_EQ(Health::StaticType().FindOperation("Hit")->arity(), 0u);
    EXPECT_EQ(Health::StaticType().FindOperation("Damage")->arity(), 1u);

    GameObject* spot = CreateGameObject("Spot");
    // The arguments below are made while the object is here. Had PositionOf stored the position,
    // Knock would receive (1, 2, 3) and not the (7, 8, 9) the check wants.
    spot->transform()->SetPosition({1, 2, 3});
    struct Case {
        const char* what;
        const char* op;
        std::vector<Arg> args;
        bool runs;
        std::function<bool(const Health&)> check;
    };
    const Case cases[] = {
        {"vector and bool", "Knock", {Arg::Vector({4, 5, 6}), Arg::Bool(true)}, true,
         [](const Health& h) { return h.knockedFrom == Vector3(4, 5, 6) && h.hard; }},
        {"a position read now", "Knock", {Arg::PositionOf(spot), Arg::Bool(false)}, true,
         [](const Health& h) { return h.knockedFrom == Vector3(7, 8, 9) && !h.hard; }},
        {"int for the float", "Deal", {Arg::Int(3), Arg::Int(2), Arg::String("fall")}, true,
         [](const Health& h) { return h.dealt == "3 2.000000 fall"; }},
        {"one argument short", "Knock", {Arg::Vector({4, 5, 6})}, false,
         [](const Health& h) { return !h.hard && h.knockedFrom == Vector3(); }},
        {"one argument too many", "Knock", {Arg::Vector({4, 5, 6}), Arg::Bool(true), Arg::Bool(true)}, false,
         [](const Health& h) { return !h.hard; }},
        {"a wrong kind", "Knock", {Arg::Int(4), Arg::Bool(true)}, false, [](const Health& h) { return !h.hard; }},
        {"a float for the int", "Deal", {Arg::Float(3.5f), Arg::Int(2), Arg::String("x")}, false,
         [](const Health& h) { return h.dealt.empty(); }},
    };
    spot->transform()->SetPosition({7, 8, 9});  // moved after the argument was made
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* h = CreateGameObject("Victim")->AddComponent<Health>();
        LogRing::Clear();
        // Called on the operation directly, with the whole argument list; the result says whether
        // it ran, not how many receivers there were.
        EXPECT_EQ(h->Type().FindOperation(c.op)->Invoke(*h, c.args), c.runs);
        EXPECT_TRUE(c.check(*h));
        EXPECT_EQ(ErrorCount(), c.runs ? 0 : 1);
        if (!c.runs) {
            // For Knock the expected text is "operation Knock of Health takes vector3, bool".
            EXPECT_TRUE(LoggedError(std::string("operation ") + c.op + " of Health takes " +
                                    h->Type().FindOperation(c.op)->ArgKindsText()));
        }
        DestroyImmediate(h->gameObject());
    }

    // One argument (a named message) is not enough for an operation of two.
    auto* h = CreateGameObject("Victim")->AddComponent<Health>();
    LogRing::Clear();
    // The bool would fit Knock's second parameter, but the count is wrong, so nothing runs.
    EXPECT_EQ(h->gameObject()->SendMessage("Knock", Arg::Bool(true)), 0);
    EXPECT_TRUE(LoggedError("operation Knock of Health takes 2 arguments (vector3, bool), not one"));
    EXPECT_FALSE(h->hard);

    // An event list binding with its arguments; the position's object destroyed: skipped quietly.
    EventList list;
    // The first argument has its own place in the binding and the rest follow in a list; together
    // they make Knock(position of spot, true).
    list.bindings.push_back({Ref<Component>(h), &knock, Arg::PositionOf(spot), {Arg::Bool(true)}});
    list.Invoke();
    EXPECT_EQ(h->knockedFrom, Vector3(7, 8, 9));
    EXPECT_TRUE(h->hard);
    // Reset so that a second run would show: Knock would set it to true again.
    h->hard = false;
    // Only the argument's object goes; the component the binding targets is still alive, so the
    // skip below is due to the argument.
    DestroyImmediate(spot);
    LogRing::Clear();
    list.Invoke();
    EXPECT_FALSE(h->hard);
    EXPECT_EQ(ErrorCount(), 0);
}

TEST_F(NamedOperations, OperationReturningASequenceStartsItOnTheComponent) {
    auto* h = CreateGameObject("Flasher")->AddComponent<Health>();
    // The sequence runs up to its first wait inside this call, so "flash.begin" is noted before
    // any frame has passed.
    h->gameObject()->SendMessage("Flash");
    EXPECT_THAT(Calls(), ElementsAre("flash.begin"));
    // Suspended at NextFrame, it counts as running until a frame resumes it.
    EXPECT_EQ(world.sequences.runningCount(), 1u);
    world.Frame(1.0f / 60);
    EXPECT_THAT(Calls(), ElementsAre("flash.begin", "flash.end"));
}

}  // namespace
}  // namespace drelk::test

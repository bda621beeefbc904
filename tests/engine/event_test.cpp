// Multicast events and their connections (platform/engine/event.h): changing the subscriber list
// during a dispatch, and components that leave by destroying their connection.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "engine_fixture.h"

namespace drelk::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using Events = EngineTest;

TEST_F(Events, SubscribersAreCalledInJoinOrderUntilTheyLeave) {
    Event<int, const std::string&> event;
    std::vector<std::string> seen;
    EventConnection a =
        event.Subscribe([&](int n, const std::string& s) { seen.push_back("a" + std::to_string(n) + s); });
    EventConnection b =
        event.Subscribe([&](int n, const std::string& s) { seen.push_back("b" + std::to_string(n) + s); });
    event.Invoke(1, "x");
    a.Reset();
    EXPECT_FALSE(a.connected());
    event.Invoke(2, "y");
    EventConnection moved = std::move(b);
    event.Invoke(3, "z");
    EXPECT_THAT(seen, ElementsAre("a1x", "b1x", "b2y", "b3z"));
    EXPECT_TRUE(moved.connected());
    EXPECT_EQ(event.subscriberCount(), 1u);
}

// A subscriber removed by an earlier one in the same dispatch is not called (it may be gone); one
// that joins during the dispatch is first called by the next dispatch.
TEST_F(Events, ChangesDuringADispatchFollowTheRules) {
    Event<> event;
    std::vector<std::string> seen;
    EventConnection late, joined;
    auto victim = std::make_unique<int>(42);
    EventConnection first = event.Subscribe([&] {
        seen.push_back("first");
        late.Reset();
        victim.reset();  // what `late` would read is gone
        if (!joined.connected()) joined = event.Subscribe([&] { seen.push_back("joined"); });
    });
    late = event.Subscribe([&] { seen.push_back("late " + std::to_string(*victim)); });
    EventConnection self;
    self = event.Subscribe([&] {
        seen.push_back("self");
        self.Reset();  // leaving from inside its own call
    });
    event.Invoke();
    EXPECT_THAT(seen, ElementsAre("first", "self"));
    seen.clear();
    event.Invoke();
    EXPECT_THAT(seen, ElementsAre("first", "joined"));
    EXPECT_EQ(event.subscriberCount(), 2u);
}

TEST_F(Events, ReentrantDispatchAndAnEventDestroyedByItsHandler) {
    auto event = std::make_unique<Event<int>>();
    std::vector<int> seen;
    EventConnection c = event->Subscribe([&](int depth) {
        seen.push_back(depth);
        if (depth < 2) event->Invoke(depth + 1);
    });
    event->Invoke(0);
    EXPECT_THAT(seen, ElementsAre(0, 1, 2));

    EventConnection killer = event->Subscribe([&](int) { event.reset(); });
    EventConnection after = std::make_unique<Event<int>>()->Subscribe([](int) {});
    seen.clear();
    event->Invoke(5);  // the second handler destroys the event it is called from
    EXPECT_EQ(event, nullptr);
    EXPECT_FALSE(c.connected()) << "a connection outliving its event reads as not connected";
    c.Reset();
    EXPECT_FALSE(after.connected());
}

// Joins in OnEnable, leaves in OnDisable, and holds the connection as a member so destruction
// leaves by itself.
class Listener : public Component {
    DRELK_COMPONENT(Listener, Component)
public:
    static Event<int>& Source() {
        static Event<int> e;
        return e;
    }
    std::vector<int> heard;
    bool leaveOnDisable = true;
    void OnEnable() override {
        connection = Source().Subscribe([this](int v) { heard.push_back(v); });
    }
    void OnDisable() override {
        if (leaveOnDisable) connection.Reset();
    }

private:
    EventConnection connection;
};

TEST_F(Events, ComponentLeavesWhenDisabledOrDestroyed) {
    auto* l = CreateGameObject("Ear")->AddComponent<Listener>();
    Listener::Source().Invoke(1);
    l->SetEnabled(false);
    Listener::Source().Invoke(2);
    l->SetEnabled(true);
    Listener::Source().Invoke(3);
    EXPECT_THAT(l->heard, ElementsAre(1, 3));

    l->leaveOnDisable = false;  // only the member's destruction can make it leave now
    Destroy(l->gameObject());
    world.Frame(1.0f / 60);
    EXPECT_EQ(Listener::Source().subscriberCount(), 0u);
    Listener::Source().Invoke(4);  // would write into a destroyed component
}

TEST_F(Events, EventListCallsBindingsThenListenersAndSkipsDestroyedTargets) {
    EventList list;
    std::vector<std::string> seen;
    Probe* keep = MakeProbe("Keep");
    Probe* gone = MakeProbe("Gone");
    list.AddListener([&] { seen.push_back("listener"); });
    const OperationInfo op{"Poke", ArgKind::Int,
                           [&](Component& c, const Arg& a) { seen.push_back(c.name() + " " + std::to_string(a.i)); },
                           {},
                           {}};
    list.bindings.push_back({Ref<Component>(keep), &op, Arg::Int(1), {}});
    list.bindings.push_back({Ref<Component>(gone), &op, Arg::Int(2), {}});
    list.bindings.push_back({Ref<Component>(keep), &op, Arg::Int(3), {}});
    list.Invoke();
    Destroy(gone->gameObject());
    world.Frame(1.0f / 60);
    list.Invoke();
    EXPECT_THAT(seen, ElementsAre("Keep 1", "Gone 2", "Keep 3", "listener", "Keep 1", "Keep 3", "listener"));

    const EventList copy = list;
    EXPECT_EQ(copy.bindings.size(), 3u);
    EXPECT_EQ(copy.listenerCount(), 0u) << "listeners belong to the list they were added to";
    EXPECT_THAT(LogRing::Lines(), IsEmpty());
}

}  // namespace
}  // namespace drelk::test

// Game statics go back to their first values at the process reset: numbers and pointers, a
// string that started non-empty, a Ref, an event's subscribers, and a function's static made
// only on first use.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/world.h"
#include "game/foundation/GameStatic.h"
#include "platform/engine.h"

namespace drelk {
namespace {

struct Statics {
    static inline GameStatic<int> count = 3;
    static inline GameStatic<double> score = 1.5;
    static inline GameStatic<const char*> label = "first";
    static inline GameStatic<std::string> waiting{"stick0"};
    static inline GameStatic<Ref<GameObject>> instance_;
    static inline GameStatic<Event<int>> changed;
};

Event<>& LateEvent() {
    static GameStatic<Event<>> e;
    return e;
}

TEST(GameStatic, TheResetPutsEachBackToItsFirstValue) {
    World world;
    world.MakeCurrent();
    Statics::count += 4;
    ++Statics::count;
    Statics::score = Statics::score * 2;
    Statics::label = "changed";
    Statics::waiting.clear();
    Statics::instance_ = world.NewObject("Kept");
    EventConnection c = Statics::changed.Subscribe([](int) {});
    EventConnection late = LateEvent().Subscribe([] {});
    ASSERT_EQ(Statics::count, 8);
    ASSERT_TRUE(Statics::instance_);

    GameStatics::ResetAll();

    EXPECT_EQ(Statics::count, 3);
    EXPECT_EQ(Statics::score, 1.5);
    EXPECT_STREQ(Statics::label, "first");
    EXPECT_EQ(Statics::waiting, "stick0");
    EXPECT_FALSE(Statics::instance_);
    EXPECT_EQ(Statics::changed.subscriberCount(), 0u);
    EXPECT_FALSE(c.connected());
    EXPECT_EQ(LateEvent().subscriberCount(), 0u) << "a function's static registers when it is made";
    // Still usable after the reset.
    int heard = 0;
    EventConnection again = Statics::changed.Subscribe([&heard](int v) { heard = v; });
    Statics::changed.Invoke(5);
    EXPECT_EQ(heard, 5);
}

}  // namespace
}  // namespace drelk

// The observed list: which change raises which notification, and that the contents are right
// when listeners run.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/foundation/ObservedList.h"
#include "platform/engine/log.h"

namespace drelk {
namespace {

// A list of {1, 2, 3, 2} with listeners that record what they saw.
struct Observed {
    // The value 2 appears twice, so Remove(2), which leaves {1, 3, 2}, can be told apart from
    // RemoveAll of 2, which leaves {1, 3}.
    ObservedList<int> list{1, 2, 3, 2};
    std::vector<int> changed;
    int updated = 0;
    // One copy of the contents per Updated call, taken inside the listener, so a notification
    // raised before the change would record the old items.
    std::vector<std::vector<int>> seenOnUpdate;
    // Members initialise in declaration order, so the list and the records must stay above the
    // connections. Both listeners capture this, so an Observed has to stay where it was built.
    EventConnection c1 = list.Changed.Subscribe([this](int index) { changed.push_back(index); });
    EventConnection c2 = list.Updated.Subscribe([this] {
        ++updated;
        seenOnUpdate.push_back(list.items());
    });
};

TEST(ObservedListTest, EveryChangeNotifiesOnceAfterItHappened) {
    const struct {
        // Takes the list by reference, so the generic lambdas act on the very list the listeners
        // watch.
        const char* what;
        std::function<void(ObservedList<int>&)> change;
        std::vector<int> after;
        // Calls that add or remove raise Updated once, however many items they touch and even when
        // nothing matches.
        int updated;
        // Indices, not values: l[2] = 5 records {2}. Indexer writes raise Changed alone, even for
        // an equal value, and a read raises neither.
        std::vector<int> changed;
    } cases[] = {
        {"Add", [](auto& l) { l.Add(4); }, {1, 2, 3, 2, 4}, 1, {}},
        {"Remove first equal", [](auto& l) { l.Remove(2); }, {1, 3, 2}, 1, {}},
        {"Remove missing", [](auto& l) { l.Remove(9); }, {1, 2, 3, 2}, 1, {}},
        {"AddRange", [](auto& l) { l.AddRange(std::vector<int>{5, 6}); }, {1, 2, 3, 2, 5, 6}, 1, {}},
        {"RemoveRange", [](auto& l) { l.RemoveRange(1, 2); }, {1, 2}, 1, {}},
        {"Clear", [](auto& l) { l.Clear(); }, {}, 1, {}},
        {"Insert", [](auto& l) { l.Insert(4, 7); }, {1, 2, 3, 2, 7}, 1, {}},
        {"InsertRange", [](auto& l) { l.InsertRange(1, {8, 9}); }, {1, 8, 9, 2, 3, 2}, 1, {}},
        {"RemoveAll", [](auto& l) { l.RemoveAll([](int v) { return v == 2; }); }, {1, 3}, 1, {}},
        {"RemoveAll of nothing", [](auto& l) { l.RemoveAll([](int v) { return v > 5; }); }, {1, 2, 3, 2}, 1, {}},
        {"indexer write", [](auto& l) { l[2] = 5; }, {1, 2, 5, 2}, 0, {2}},
        {"indexer write of the same value", [](auto& l) { l[1] = 2; }, {1, 2, 3, 2}, 0, {1}},
        {"indexer read", [](auto& l) { const int v = l[3]; (void)v; }, {1, 2, 3, 2}, 0, {}},
    };
    for (const auto& c : cases) {
        // A fresh list and fresh records for each case, so no count carries over.
        Observed o;
        c.change(o.list);
        EXPECT_EQ(o.list.items(), c.after) << c.what;
        EXPECT_EQ(o.updated, c.updated) << c.what;
        EXPECT_EQ(o.changed, c.changed) << c.what;
        // Indexer cases leave seenOnUpdate empty, and back() on an empty vector is undefined.
        if (c.updated > 0) {
            EXPECT_EQ(o.seenOnUpdate.back(), c.after) << c.what << ": listeners see the new contents";
        }
    }
}

TEST(ObservedListTest, AnIndexOutsideTheListChangesNothingAndNotifiesNobody) {
    const struct {
        const char* what;
        // Four items make 4 the first bad index to write, but Insert accepts 4 as an append and
        // refuses 5. RemoveRange(3, 2) starts inside the list yet would end at 5.
        std::function<void(ObservedList<int>&)> change;
    } cases[] = {
        {"indexer write", [](auto& l) { l[4] = 1; }},
        {"negative indexer write", [](auto& l) { l[-1] = 1; }},
        {"Insert past the end", [](auto& l) { l.Insert(5, 1); }},
        {"InsertRange past the end", [](auto& l) { l.InsertRange(5, {1, 2}); }},
        {"RemoveRange past the end", [](auto& l) { l.RemoveRange(3, 2); }},
        {"RemoveRange negative count", [](auto& l) { l.RemoveRange(1, -1); }},
    };
    for (const auto& c : cases) {
        Observed o;
        // Emptied just before the change, so the single line expected below comes from this case.
        LogRing::Clear();
        c.change(o.list);
        EXPECT_EQ(o.list.items(), (std::vector<int>{1, 2, 3, 2})) << c.what;
        EXPECT_EQ(o.updated, 0) << c.what;
        EXPECT_TRUE(o.changed.empty()) << c.what;
        EXPECT_EQ(LogRing::Lines().size(), 1u) << c.what;
    }
}

TEST(ObservedListTest, RaisingWithoutListenersIsFine) {
    ObservedList<std::string> names;
    names.Add("ash");
    // Takes the Changed path with no subscriber, as Add does for Updated.
    names[0] = "elm";
    EXPECT_EQ(names[0], "elm");
    EXPECT_TRUE(names.Remove("elm"));
    // The first Remove emptied the list, so this one also covers a search through no items.
    EXPECT_FALSE(names.Remove("elm"));
    EXPECT_EQ(names.Count(), 0);
}

}  // namespace
}  // namespace drelk

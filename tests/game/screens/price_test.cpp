// A coin pack's price label: the content's price until the store has answered (or when it gives
// none), then the store's own price string.
#include <gtest/gtest.h>

#include "game/economy/store_fixture.h"
#include "game/screens/UIProductPrice.h"
#include "platform/ui.h"

namespace drelk {
namespace {

using namespace storetest;

class PriceTest : public StoreTest {
protected:
    UIProductPrice& MakeLabel(const std::string& id) {
        GameObject* g = world.NewObject("Price");
        label = g->AddComponent<Text>();
        auto* price = g->AddComponent<UIProductPrice>();
        price->productId = id;
        price->label = label;
        price->fallback = "0.99 USD";
        world.Activate(*g);
        return *price;
    }
    Text* label = nullptr;
};

TEST_F(PriceTest, ShowsTheStoresPriceOnceItAnswersAndTheContentsUntilThen) {
    MakeStore();
    MakeLabel(kPack1000);
    Frames(2);  // the store asks; the service has not answered
    EXPECT_EQ(label->text, "0.99 USD");

    service.CompleteInit();
    for (Product& p : service.collection.all)
        if (p.definition.id == kPack1000) p.localizedPriceString = "1,09 EUR";
    Frames(1);
    EXPECT_EQ(label->text, "1,09 EUR");
}

TEST_F(PriceTest, AProductTheStoreGivesNoPriceForKeepsTheContentsPrice) {
    MakeStore();
    MakeLabel(kPack5000);
    Frames(1);
    service.CompleteInit();  // prices left empty, as the sandbox store gives them
    Frames(3);
    EXPECT_EQ(label->text, "0.99 USD");
}

}  // namespace
}  // namespace drelk

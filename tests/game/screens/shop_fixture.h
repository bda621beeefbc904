#pragma once
// What the carousel and shop tests share: a 1080 × 1920 screen with a scaled canvas (one canvas
// unit is one pixel), carousels built the way the shop content builds them, a finger driven
// frame by frame at 60 Hz, and the store with a fake purchasing service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/screens/ScrollSnapLayoutGroup.h"
#include "platform/engine.h"
#include "platform/ui.h"
#include "game/economy/store_fixture.h"

namespace drelk::shoptest {

using storetest::kCoins;
using storetest::kFrame;

struct CarouselOptions {
    std::vector<std::string> names{"a", "b", "c"};
    float spacing = 150;
    ScrollType type = ScrollType::Horizontal;
    Vector3 initialPos{};
    bool active = true;
};

class ShopWorld : public storetest::StoreTest {
protected:
    ShopWorld() {
        world.input.screenWidth = 1080;
        world.input.screenHeight = 1920;
        canvas = world.NewObject("Canvas");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<CanvasScaler>();
        world.Activate(*canvas);
    }

    /// A carousel over the whole canvas: scroll view, background, content at the centre holding
    /// 100 × 100 items already placed `spacing` apart, and the centre marker.
    ScrollSnapLayoutGroup& Carousel(const CarouselOptions& o, const char* name = "Carousel") {
        GameObject* g = world.NewObject(name, canvas->transform());
        g->SetActive(o.active);
        g->AddComponent<RectTransform>()->StretchToParent();
        g->AddComponent<Image>()->color = Color{0, 0, 0, 0.3f};
        auto* scroll = g->AddComponent<ScrollRect>();
        scroll->horizontal = o.type == ScrollType::Horizontal;
        scroll->vertical = !scroll->horizontal;
        auto* carousel = g->AddComponent<ScrollSnapLayoutGroup>();
        carousel->scrollType = carousel->currentScrollType = o.type;
        carousel->spacing = o.spacing;
        carousel->initialPos = o.initialPos;

        GameObject* content = world.NewObject("PutItemsUnderThisObject", g->transform());
        auto* contentRect = content->AddComponent<RectTransform>();
        contentRect->sizeDelta = {100, 100};
        for (std::size_t i = 0; i < o.names.size(); ++i) {
            GameObject* item = world.NewObject(o.names[i], content->transform());
            auto* rect = item->AddComponent<RectTransform>();
            const float at = static_cast<float>(i) * o.spacing;
            rect->anchoredPosition = o.type == ScrollType::Horizontal ? Vector2{at, 0} : Vector2{0, at};
            item->AddComponent<Image>()->raycastTarget = false;
            carousel->items.emplace_back(item);
        }
        GameObject* centre = world.NewObject("CenterTransform", g->transform());
        carousel->centerTransform = centre->AddComponent<RectTransform>();
        carousel->putItemsUnderThisObject = content;
        carousel->scrollPanel = contentRect;
        scroll->content = contentRect;
        world.Activate(*g);
        return *carousel;
    }

    static float ContentX(const ScrollSnapLayoutGroup& c) {
        return c.putItemsUnderThisObject->GetComponent<RectTransform>()->anchoredPosition.x;
    }

    void Down(Vector2 p) {
        world.input.pointer = p;
        world.input.pointerDown = world.input.pointerHeld = true;
        world.Frame(kFrame);
    }
    void Move(Vector2 p) {
        world.input.pointer = p;
        world.Frame(kFrame);
    }
    void Up(Vector2 p) {
        world.input.pointer = p;
        world.input.pointerHeld = false;
        world.input.pointerUp = true;
        world.Frame(kFrame);
    }

    GameObject* canvas = nullptr;
};

}  // namespace drelk::shoptest

#pragma once
// What the UI tests share: a world with a screen of a chosen size, builders for canvases and
// rectangles, a pointer driven frame by frame, and a component that records every pointer event
// it receives as "<object>.<event>" (engine_fixture's record).
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/ui_system.h"
#include "platform/ui.h"
#include "engine/engine_fixture.h"

namespace drelk::test {

/// Implements every handler and notes each call.
class PointerRecorder : public Component, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler,
                        public IBeginDragHandler, public IDragHandler, public IEndDragHandler {
    DRELK_COMPONENT(PointerRecorder, Component)
public:
    void OnPointerDown(PointerEventData&) override { Note(name() + ".Down"); }
    void OnPointerUp(PointerEventData&) override { Note(name() + ".Up"); }
    void OnPointerClick(PointerEventData&) override { Note(name() + ".Click"); }
    void OnBeginDrag(PointerEventData&) override { Note(name() + ".BeginDrag"); }
    void OnDrag(PointerEventData&) override { Note(name() + ".Drag"); }
    void OnEndDrag(PointerEventData&) override { Note(name() + ".EndDrag"); }
};

class UiTest : public EngineTest {
protected:
    void Screen(int w, int h) {
        world.input.screenWidth = w;
        world.input.screenHeight = h;
    }

    /// A root canvas, scaled to 1080 × 1920 when `scaled`.
    GameObject* MakeCanvas(const char* name = "Canvas", int sortingOrder = 0, bool scaled = true) {
        GameObject* g = world.NewObject(name);
        g->AddComponent<RectTransform>();
        g->AddComponent<Canvas>()->sortingOrder = sortingOrder;
        if (scaled) g->AddComponent<CanvasScaler>();
        world.Activate(*g);
        return g;
    }

    /// A rectangle under `parent` pinned at one anchor (also its pivot).
    GameObject* MakeRect(const char* name, GameObject* parent, Vector2 anchor, Vector2 position, Vector2 size) {
        GameObject* g = world.NewObject(name, parent->transform());
        auto* rt = g->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = anchor;
        rt->anchoredPosition = position;
        rt->sizeDelta = size;
        world.Activate(*g);
        return g;
    }

    /// A button with an Image background, centred at `centre` (canvas units from the lower-left).
    Button* MakeButton(const char* name, GameObject* parent, Vector2 centre, Vector2 size = {200, 100}) {
        GameObject* g = MakeRect(name, parent, {0, 0}, {centre.x - size.x / 2, centre.y - size.y / 2}, size);
        g->AddComponent<Image>();
        auto* b = g->AddComponent<Button>();
        b->onClick.AddListener([n = std::string(name)] { Note(n + ".onClick"); });
        return b;
    }

    void Down(Vector2 p) {
        world.input.pointer = p;
        world.input.pointerDown = world.input.pointerHeld = true;
        world.Frame(1.0f / 60);
    }
    void Move(Vector2 p) {
        world.input.pointer = p;
        world.Frame(1.0f / 60);
    }
    void Up(Vector2 p) {
        world.input.pointer = p;
        world.input.pointerHeld = false;
        world.input.pointerUp = true;
        world.Frame(1.0f / 60);
    }
    void Tap(Vector2 p) {
        Down(p);
        Up(p);
    }

    UiSystem& ui() { return world.System<UiSystem>(); }
};

inline ::testing::AssertionResult Near2(Vector2 a, Vector2 b, float tolerance = 0.01f) {
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ") expected (" << b.x << ", " << b.y << ")";
}

}  // namespace drelk::test

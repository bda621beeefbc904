// Where the picture sits in a window and how window events become the game's one pointer and
// keys (the desktop's SDL events; the web backend shares the same pointer rules).
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "app/backends/desktop_input.h"
#include "app/backends/viewport.h"

namespace drelk {
namespace {

// Checks window input in two steps: first the arithmetic that places a 9:16 picture and maps
// window units to its pixels, then the event handling that relies on it. The event tests build SDL
// events by hand, pass them through a DesktopInput with a window geometry, and read the result
// from an InputState. That state gathers press and release edges until EndFrame, so a test
// spanning several frames has to call it between them. DesktopInput also remembers which pointer
// is holding, so independent cases each start from a new Fixture.
TEST(PortraitViewport, FillsTallWindowsAndCentresA916ColumnInWideOnes) {
    struct Case {
        int w, h;
        Viewport expected;
    };
    // The spare width is halved for the left bar: 1920 x 1080 gives 1080 * 9 / 16 = 607.5, rounded
    // to 608, then (1920 - 608) / 2 = 656.
    const Case cases[] = {
        {540, 960, {0, 0, 540, 960}},     // exactly 9:16
        {1080, 2400, {0, 0, 1080, 2400}}, // a taller phone: all of it
        {800, 600, {231, 0, 338, 600}},   // landscape: 600 * 9 / 16 = 337.5, rounded
        {541, 960, {0, 0, 540, 960}},     // one pixel too wide: the column, flush left after rounding
        {1920, 1080, {656, 0, 608, 1080}},
        {0, 0, {0, 0, 1, 1}},             // a minimised window never gives an empty picture
    };
    for (const Case& c : cases) {
        const Viewport v = PortraitViewport(c.w, c.h);
        EXPECT_EQ(v.x, c.expected.x) << c.w << "x" << c.h;
        EXPECT_EQ(v.y, c.expected.y) << c.w << "x" << c.h;
        EXPECT_EQ(v.width, c.expected.width) << c.w << "x" << c.h;
        EXPECT_EQ(v.height, c.expected.height) << c.w << "x" << c.h;
    }
}

TEST(WindowToScreen, FlipsYScalesToPixelsAndSubtractsTheBars) {
    struct Case {
        float wx, wy;
        int winW, winH, drawW, drawH;
        float x, y;
        bool inside;
    };
    // Units are scaled to drawable pixels first, then the bar is subtracted and y is flipped
    // within the picture. At high density (100, 200) becomes (200, 400), and y ends as 1919 - 400
    // = 1519. The 338-wide column accepts x from 0 to 337, so window x 569 gives 338 and counts as
    // outside, yet its coordinates are still reported.
    const Case cases[] = {
        {0, 0, 540, 960, 540, 960, 0, 959, true},         // top-left pixel: top row
        {539, 959, 540, 960, 540, 960, 539, 0, true},     // bottom-right pixel: row 0
        {100, 200, 540, 960, 1080, 1920, 200, 1519, true}, // high density: two pixels per unit
        {231, 0, 800, 600, 800, 600, 0, 599, true},        // the column's first pixel
        {230, 300, 800, 600, 800, 600, -1, 299, false},    // in the left bar
        {569, 300, 800, 600, 800, 600, 338, 299, false},   // in the right bar
    };
    for (const Case& c : cases) {
        const Viewport v = PortraitViewport(c.drawW, c.drawH);
        const ScreenPoint p = WindowToScreen(c.wx, c.wy, c.winW, c.winH, c.drawW, c.drawH, v);
        EXPECT_FLOAT_EQ(p.x, c.x) << c.wx << "," << c.wy;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.wx << "," << c.wy;
        EXPECT_EQ(p.inside, c.inside) << c.wx << "," << c.wy;
    }
}

// --- events -----------------------------------------------------------------------------------

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    // Motion and button data are separate members of the SDL_Event union, so only the one matching
    // the type may be filled.
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, not units: (0.25, 0.75) in the 100 x 200
// fixture is (25, 150), which flips to y = 199 - 150 = 49.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float nx, float ny) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.touchId = 1;
    e.tfinger.x = nx;
    e.tfinger.y = ny;
    return e;
}

// A held key arrives as further SDL_KEYDOWN events with the repeat flag set, which is all that
// tells them from the first press.
SDL_Event Key(SDL_Scancode code, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// A 100 x 200 window (9:16 would be 112.5 wide, so no bars) with one pixel per unit.
struct Fixture {
    WindowGeometry window{100, 200, 100, 200, PortraitViewport(100, 200)};
    DesktopInput input;
    InputState in;
    // Handles the events in order without ending the frame, so one list stands for what arrives
    // within a single frame, and later calls add to the same state.
    void Send(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& e : events) input.Handle(e, window, in);
    }
};

TEST(DesktopInput, PressAndReleaseGiveTheEdgesWhereTheyHappen) {
    Fixture f;
    f.Send({Mouse(SDL_MOUSEBUTTONDOWN, 10, 20)});
    EXPECT_TRUE(f.in.pointerDown);
    EXPECT_TRUE(f.in.pointerHeld);
    EXPECT_FLOAT_EQ(f.in.pointer.x, 10);
    EXPECT_FLOAT_EQ(f.in.pointer.y, 179);
    // Without this the press edge would still be set when the release is checked below.
    f.in.EndFrame();
    f.Send({Mouse(SDL_MOUSEMOTION, 30, 40), Mouse(SDL_MOUSEBUTTONUP, 30, 40)});
    EXPECT_FALSE(f.in.pointerDown);
    EXPECT_TRUE(f.in.pointerUp);
    EXPECT_FALSE(f.in.pointerHeld);
    EXPECT_FLOAT_EQ(f.in.pointer.y, 159);

    // A click inside one frame: both edges, not held afterwards.
    Fixture quick;
    // The release must leave the press edge standing, or a click shorter than a frame would go
    // unnoticed.
    quick.Send({Mouse(SDL_MOUSEBUTTONDOWN, 5, 5), Mouse(SDL_MOUSEBUTTONUP, 5, 5)});
    EXPECT_TRUE(quick.in.pointerDown);
    EXPECT_TRUE(quick.in.pointerUp);
    EXPECT_FALSE(quick.in.pointerHeld);
}

TEST(DesktopInput, OnlyOnePointerAndOnlyTheLeftButton) {
    struct Case {
        const char* name;
        std::vector<SDL_Event> events;
        bool held;
        float x, y;  // where the pointer ends up
    };
    // An ignored event leaves the pointer at its initial (0, 0). SDL can also report a touch as a
    // mouse event marked SDL_TOUCH_MOUSEID; accepting that copy would count one touch twice.
    const Case cases[] = {
        {"right button", {Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_RIGHT)}, false, 0, 0},
        {"a touch's copy as a mouse press", {Mouse(SDL_MOUSEBUTTONDOWN, 10, 10, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}, false, 0, 0},
        {"a second finger neither moves nor releases the first",
         {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Finger(SDL_FINGERDOWN, 2, 0.1f, 0.1f), Finger(SDL_FINGERMOTION, 2, 0.2f, 0.2f),
          Finger(SDL_FINGERUP, 2, 0.2f, 0.2f)},
         true, 50, 99},
        {"the mouse while a finger holds", {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Mouse(SDL_MOUSEMOTION, 0, 0)}, true, 50, 99},
        {"the first finger moves it", {Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), Finger(SDL_FINGERMOTION, 1, 0.25f, 0.75f)}, true, 25, 49},
        {"an idle mouse hovers", {Mouse(SDL_MOUSEMOTION, 70, 20)}, false, 70, 179},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Send(c.events);
        EXPECT_EQ(f.in.pointerHeld, c.held) << c.name;
        EXPECT_FLOAT_EQ(f.in.pointer.x, c.x) << c.name;
        EXPECT_FLOAT_EQ(f.in.pointer.y, c.y) << c.name;
    }
}

TEST(DesktopInput, APressInTheBarsIsIgnoredButAHeldPointerFollowsIntoThem) {
    Fixture f;
    // The viewport must be computed from the same drawable size as the rest of the geometry, so
    // both are replaced together.
    f.window = {800, 600, 800, 600, PortraitViewport(800, 600)};  // column from x 231, 338 wide
    f.Send({Mouse(SDL_MOUSEBUTTONDOWN, 100, 300)});
    EXPECT_FALSE(f.in.pointerDown);
    f.Send({Mouse(SDL_MOUSEBUTTONDOWN, 300, 300), Mouse(SDL_MOUSEMOTION, 700, 300)});
    EXPECT_TRUE(f.in.pointerHeld);
    // The result is 469, beyond the picture's width of 338: a held pointer is not clamped to the
    // picture's edge.
    EXPECT_FLOAT_EQ(f.in.pointer.x, 700 - 231);
}

TEST(DesktopInput, LosingFocusReleasesAHeldPointer) {
    Fixture f;
    f.Send({Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f)});
    f.in.EndFrame();
    // Release needs no SDL event; it writes the release edge straight into the state it is given.
    f.input.Release(f.in);
    EXPECT_TRUE(f.in.pointerUp);
    EXPECT_FALSE(f.in.pointerHeld);
    // The finger is no longer the holder: a new press is taken.
    f.in.EndFrame();
    // The frame has been ended since the finger's press, so the press edge checked next can only
    // come from this mouse button.
    f.Send({Mouse(SDL_MOUSEBUTTONDOWN, 1, 1)});
    EXPECT_TRUE(f.in.pointerDown);
}

TEST(DesktopInput, EscapeAndTheSystemBackAreTheBackKeyCIsCRepeatsAreNot) {
    struct Case {
        SDL_Event e;
        bool back, c;
    };
    // C appears twice with only the repeat flag changed, so the flag alone decides the result; X
    // shows that an unrelated key sets neither field.
    const Case cases[] = {
        {Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), true, false},
        {Key(SDL_SCANCODE_AC_BACK, SDLK_AC_BACK), true, false},
        {Key(SDL_SCANCODE_C, SDLK_c), false, true},
        {Key(SDL_SCANCODE_C, SDLK_c, true), false, false},
        {Key(SDL_SCANCODE_X, SDLK_x), false, false},
    };
    // A new fixture for each key keeps a flag set by one case from satisfying the next.
    for (const Case& c : cases) {
        Fixture f;
        f.Send({c.e});
        EXPECT_EQ(f.in.backDown, c.back) << c.e.key.keysym.scancode;
        EXPECT_EQ(f.in.cDown, c.c) << c.e.key.keysym.scancode;
    }
}

}  // namespace
}  // namespace drelk

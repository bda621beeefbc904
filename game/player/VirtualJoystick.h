#pragma once
// The floating on-screen joystick: drawn where the finger lands, it turns the finger's offset
// from that point into a steering direction and a strength for the player's movement. The
// first drag on it while the menu shows also starts a game, so play begins with the same touch
// that steers (without pressing the play button); a touch held while no game could start (the
// boss introduction) starts one as soon as one may.
//
// The component sits on a UI object whose raycast-target graphic covers the area that takes
// touches; it hears the UI event system's pointer-down, drag and pointer-up for that area.
// `jstick` is the root of the drawn joystick (moved to the touch point), `bgImg` its base (its
// rectangle gives the input area and the scale) and `jsImg` the knob inside the base.
//
// The ring (base and knob) is drawn only while a finger is down and the game is not over, so
// it never stays behind on the menu or over the results.
//
// Strength lags one event behind the finger: it is measured before the knob moves for the
// event, so the touch's first event reads 0.
#include "platform/camera.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"
#include "platform/ui.h"

namespace drelk {

class VirtualJoystick : public Component, public IPointerDownHandler, public IDragHandler, public IPointerUpHandler {
    DRELK_COMPONENT(VirtualJoystick, Component)
public:
    // Content links.
    Ref<Image> bgImg;
    Ref<Image> jsImg;
    Ref<Transform> jstick;

    /// Steering direction (x right, y 0, z up on the screen), length at most 1; zero while the
    /// finger is up.
    Vector3 InputDirection{};
    /// The main camera, taken on the first frame.
    Ref<Camera> mainCam;
    /// Strength of the push in units of 33 UI units; kept after the finger lifts.
    float distance = 0;
    /// The knob's anchored position when the current touch began.
    Vector2 startPosition{};
    /// A touch that began on the joystick is still down.
    bool touchDown = false;

    /// Takes the main camera, clears the direction and switches multi-touch off.
    void Start() override;

    /// A press is handled exactly as a drag.
    void OnPointerDown(PointerEventData& e) override;
    /// The joystick step: place the joystick on a new touch, measure the strength, start a game
    /// from the menu when allowed, then steer and move the knob.
    void OnDrag(PointerEventData& e) override;
    /// Direction zero and the knob back to the centre; `distance` keeps its value.
    void OnPointerUp(PointerEventData& e) override;
    /// A touch still down once a game may start (the boss introduction has ended) starts it;
    /// the ring leaves the screen once the game is over (the finger may still be down).
    void Update() override;
    /// Forgets the touch (the HUD restarts the joystick).
    void OnDisable() override;

    static void Describe(TypeBuilder<VirtualJoystick>& t);

private:
    void Step(Vector2 screenPosition);
    // Puts the joystick's root under the finger.
    void PlaceAt(Vector2 screenPosition);
    // Draws or hides the base and the knob.
    void ShowRing(bool on);
};

}  // namespace drelk

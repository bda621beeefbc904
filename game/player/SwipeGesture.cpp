/*
 * Turns a press and release of the pointer into a classified stroke. Update stores the place and
 * time of the press, and at release passes the difference to Recognise, whose Result is sent to
 * the listeners of OnSwipe. Only the two end points count, not the path between them.
 */
#include "game/player/SwipeGesture.h"

#include <cmath>

#include "game/foundation/GameStatic.h"
#include "platform/engine/time.h"
#include "platform/input.h"

namespace drelk {

// The function-local static is built on first use and shared by all recognisers.
Event<std::string, Vector3, Vector3>& SwipeGesture::OnSwipe() {
    static GameStatic<Event<std::string, Vector3, Vector3>> event;
    return event;
}

void SwipeGesture::Describe(TypeBuilder<SwipeGesture>& t) {
    t.Field("minVelocity", &SwipeGesture::minVelocity)
        .Field("minSwipeDistance", &SwipeGesture::minSwipeDistance)
        .Field("mXAxis", &SwipeGesture::mXAxis)
        .Field("mYAxis", &SwipeGesture::mYAxis)
        .Field("angleRange", &SwipeGesture::angleRange);
}

namespace {

// Angle in degrees between a unit stroke and an axis. Computed in double and trimmed by a hair
// toward "outside", so a stroke exactly on a cone's edge (a perfect diagonal) stays outside
// instead of falling either way with float rounding.
double AngleTo(double vx, double vy, Vector2 axis) {
    // With a unit axis the dot product is the cosine; it is clamped below because rounding just
    // past 1 would make acos return NaN.
    const double dot = vx * axis.x + vy * axis.y;
    return std::acos(dot < -1 ? -1 : (dot > 1 ? 1 : dot)) * (180.0 / 3.14159265358979323846);
}

// With angleRange 45 the cone ends at 44.9999, so an exact 45-degree stroke misses it.
constexpr double kEdge = 1e-4;  // degrees

}  // namespace

bool SwipeGesture::Recognise(Vector2 v, float seconds, Result& out) const {
    const float length = v.magnitude();
    const float speed = length / seconds;
    // Written as negated "greater than" tests so that NaN, from no movement in no time (0 / 0), is
    // rejected as well. Example with the defaults: 100 pixels in 0.1 s is 1000 per second and
    // passes; in 0.5 s it is 200 and fails.
    if (!(speed > minVelocity) || !(length > minSwipeDistance)) return false;
    const double vx = v.x / static_cast<double>(length), vy = v.y / static_cast<double>(length);
    const double range = angleRange - kEdge;
    const double a = AngleTo(vx, vy, mXAxis);
    if (a < range) {
        out = {"right", {0, 0, -90}, {0, 0, -90}};
    } else if (180 - a < range) {
        // The angle to the opposite end of the axis is 180 - a: a stroke of (-100, 0) has a = 180,
        // hence 0 from "left".
        out = {"left", {0, 0, 90}, {0, 0, 90}};
    } else {
        const double b = AngleTo(vx, vy, mYAxis);
        if (b < range)
            out = {"up", {90, 0, 0}, {0, 0, 0}};
        else if (180 - b < range)
            out = {"down", {-90, 0, 0}, {0, 0, 180}};
        else
            return false;
    }
    return true;
}

void SwipeGesture::Update() {
    if (OnSwipe().subscriberCount() == 0) return;
    const Vector3 pointer = Input::mousePosition();
    if (Input::GetMouseButtonDown(0)) {
        startPos = {pointer.x, pointer.y};
        startTime = Time::time();
    } else if (Input::GetMouseButtonUp(0)) {
        endPos = {pointer.x, pointer.y};
        Result r;
        if (Recognise(endPos - startPos, Time::time() - startTime, r))
            OnSwipe().Invoke(r.direction, r.swipeRotation, r.playerRotateDirection);
    }
}

}  // namespace drelk

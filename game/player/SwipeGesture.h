#pragma once
// Recognises quick finger strokes in four directions and raises them as a static event.
// Nothing in the game itself listens; the recogniser is there for content that wants swipes.
//
// A stroke counts when it is longer than `minSwipeDistance` pixels and faster than
// `minVelocity` pixels per second (both strictly). Its direction is the axis it lies within
// `angleRange` degrees of: "right" and "left" along `mXAxis`, "up" and "down" along `mYAxis`;
// a stroke outside every cone (a diagonal) raises nothing.
#include <string>
#include <string_view>

#include "platform/engine/event.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

class SwipeGesture : public Component {
    DRELK_COMPONENT(SwipeGesture, Component)
public:
    /// Listeners: direction ("right", "left", "up" or "down"), the swipe's rotation and the
    /// player's rotation for it (Euler degrees).
    using Swipe = void(std::string swipeDirection, Vector3 swipeRotation, Vector3 playerRotateDirection);
    static Event<std::string, Vector3, Vector3>& OnSwipe();

    /// Pointer positions at press and release (screen pixels) and the game time of the press.
    Vector2 startPos{}, endPos{};
    float startTime = 0;
    float minVelocity = 500;
    float minSwipeDistance = 20;
    Vector2 mXAxis{1, 0};
    Vector2 mYAxis{0, 1};
    float angleRange = 45;

    /// What a stroke means.
    struct Result {
        std::string direction;
        Vector3 swipeRotation{};
        Vector3 playerRotateDirection{};
    };
    /// Classifies a stroke `v` (end minus start, pixels) that took `seconds`. False when it is
    /// too short, too slow or diagonal.
    bool Recognise(Vector2 v, float seconds, Result& out) const;

    /// The stroke recogniser; idle while OnSwipe has no listener.
    void Update() override;

    static void Describe(TypeBuilder<SwipeGesture>& t);
};

}  // namespace drelk

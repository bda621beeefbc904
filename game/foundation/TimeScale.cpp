#include "game/foundation/TimeScale.h"

#include <algorithm>

#include "platform/engine/time.h"

namespace drelk {

namespace {
// Someone else (a pause) changed the time scale since these effects last set it.
bool TakenOver(float applied) { return Time::timeScale() != applied; }
}  // namespace

void TimeScale::HitStop(float seconds) {
    if (drivers_ == 0 || !(seconds > 0)) return;
    if (TakenOver(applied_)) return;  // paused: a blow does not unpause the game
    hitStopLeft_ = std::max(static_cast<float>(hitStopLeft_), seconds);
    Apply();
}

void TimeScale::SlowMotion(float scale, float seconds) {
    if (drivers_ == 0 || !(seconds > 0) || !(scale > 0) || scale >= 1) return;
    if (TakenOver(applied_)) return;
    // The slower of a running and a new slow motion, for the longer of the two times.
    slowScale_ = slowLeft_ > 0 ? std::min(static_cast<float>(slowScale_), scale) : scale;
    slowLeft_ = std::max(static_cast<float>(slowLeft_), seconds);
    Apply();
}

void TimeScale::Tick(float unscaledSeconds) {
    if (!IsActive()) return;
    if (TakenOver(applied_)) {
        // Another owner has the time scale now; leave it to them.
        hitStopLeft_ = 0.0f;
        slowLeft_ = 0.0f;
        applied_ = 1.0f;
        return;
    }
    // A hair left over from summing frame times in floats is no time at all.
    constexpr float kDone = 1e-4f;
    const float dt = std::max(0.0f, unscaledSeconds);
    hitStopLeft_ = hitStopLeft_ - dt > kDone ? hitStopLeft_ - dt : 0.0f;
    slowLeft_ = slowLeft_ - dt > kDone ? slowLeft_ - dt : 0.0f;
    Apply();
}

void TimeScale::Restore() {
    // A new scene and a scene going away both want the world at full speed, whoever slowed it.
    hitStopLeft_ = 0.0f;
    slowLeft_ = 0.0f;
    slowScale_ = 1.0f;
    applied_ = 1.0f;
    Time::SetTimeScale(1);
}

void TimeScale::SetDriven(bool driven) {
    if (driven) {
        drivers_ = drivers_ + 1;
        return;
    }
    if (drivers_ > 0) drivers_ = drivers_ - 1;
    if (drivers_ == 0) Restore();
}

bool TimeScale::IsActive() { return hitStopLeft_ > 0 || slowLeft_ > 0; }

void TimeScale::Apply() {
    float scale = 1.0f;
    if (slowLeft_ > 0) scale = slowScale_;
    if (hitStopLeft_ > 0) scale = std::min(scale, kHitStopScale);
    Time::SetTimeScale(scale);
    applied_ = scale;
}

}  // namespace drelk

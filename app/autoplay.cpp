#include "app/autoplay.h"

#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"
#include "game/flow/Controller.h"
#include "game/flow/GlobalData.h"
#include "game/flow/Navigation.h"
#include "game/flow/UI.h"
#include "game/enemies/EnemyController.h"
#include "game/enemies/EnemyView.h"
#include "game/enemies/ShooterObj.h"
#include "game/enemies/ProjectileView.h"
#include "game/enemies/ProjectileView1.h"
#include "game/foundation/ObjectPool.h"
#include "game/player/PlayerController.h"
#include "game/world/FinishSpotView.h"
#include "platform/engine.h"
#include "platform/navigation.h"

namespace drelk {

namespace {

// How long the player "looks" before acting, so pages and their animations settle as a
// person would let them.
constexpr double kSettle = 0.6;
// Where the finger rests and how far it leans (fractions of the screen height). The lean sets
// the run's speed as well as its heading (the joystick's push scales both): a short one, as a
// person holds it, runs at a little over the hero's normal speed and turns without overshooting.
constexpr float kAnchorY = 0.28f;
constexpr float kLean = 0.035f;
// A new path is asked for this often while running, and a corner closer than this is passed.
constexpr double kRepath = 0.25;
// How far ahead along the way the runner aims (metres): about the hero's turning circle.
constexpr float kLookAhead = 2.0f;

// Sidestepping: a shot that will pass closer than kThreatMiss within kThreatAhead seconds is
// dodged by leaning across its track; the lean outweighs the way ahead by kDodgeWeight, and is
// kept only where the ground a step aside is walkable.
constexpr float kThreatAhead = 1.1f;
constexpr float kThreatMiss = 1.4f;
constexpr float kDodgeWeight = 2.5f;
constexpr float kDodgeStep = 2.5f;
// Where the run is taking the hero within a few frames: leaning aside only while that is firm.
constexpr float kRunAhead = 3.0f;
// Near a gun it weaves: a lean across the way that swings side to side (the guns aim where a
// runner holding its course will be), kWeaveLean of the way's weight, a swing every kWeaveSwing
// seconds, while a live gun is within kWeaveNear metres.
constexpr float kWeaveLean = 1.2f;
constexpr double kWeaveSwing = 0.22;
constexpr float kWeaveNear = 16;

// A step of kDodgeStep from `from` along `d` lands on the walkable mesh (not over a hole, lava
// or the rails' edge); true where there is no mesh to ask.
bool Walkable(Vector3 from, Vector3 d, float far = kDodgeStep) {
    if (!NavMesh::HasMesh()) return true;
    // A metre past the step too: the mesh reaches within half a metre of a rail or burning ground,
    // and the hero's sensor a metre beyond its middle.
    for (const float k : {0.5f * far, far, far + 1.0f}) {
        const Vector3 step{from.x + d.x * k, from.y, from.z + d.z * k};
        Vector3 on;
        if (!NavMesh::SamplePosition(step, 1.0f, on)) return false;
        if (std::fabs(on.x - step.x) > 0.2f || std::fabs(on.z - step.z) > 0.2f || std::fabs(on.y - step.y) > 0.8f)
            return false;
    }
    return true;
}

bool ActiveNamed(const char* name) {
    const GameObject* g = FindGameObject(name);
    return g && g->activeInHierarchy();
}

}  // namespace

const char* PlayStyleName(PlayStyle style) {
    switch (style) {
        case PlayStyle::Straight: return "straight";
        case PlayStyle::Still: return "still";
        case PlayStyle::Builtin: break;
    }
    return "builtin";
}

bool ParsePlayStyle(const char* name, PlayStyle& style) {
    for (const PlayStyle s : {PlayStyle::Builtin, PlayStyle::Straight, PlayStyle::Still}) {
        if (std::string(name) == PlayStyleName(s)) {
            style = s;
            return true;
        }
    }
    return false;
}

void AutoPlayer::Release(InputState& in) {
    if (!held_) return;
    held_ = false;
    in.pointerHeld = false;
    in.pointerUp = true;
}

bool AutoPlayer::Tap(const char* name, InputState& in) {
    Vector2 at{};
    if (!ActiveNamed(name) || !UiClickPoint(world_, name, at)) return false;
    in.pointer = at;
    in.pointerDown = true;
    in.pointerHeld = true;
    releaseNext_ = true;
    return true;
}

Vector3 PursuitPoint(const std::vector<Vector3>& path, Vector3 from, float lookAhead) {
    if (path.empty()) return from;
    if (path.size() == 1) return path.front();
    // The nearest point of the way (on the ground plane): its leg and how far along it.
    std::size_t seg = 1;
    float along = 0, best = 1e30f;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const Vector3 a = path[i - 1], b = path[i];
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float len2 = ex * ex + ez * ez;
        float t = len2 > 1e-8f ? ((from.x - a.x) * ex + (from.z - a.z) * ez) / len2 : 0;
        t = std::fmin(1.0f, std::fmax(0.0f, t));
        const float px = a.x + ex * t - from.x, pz = a.z + ez * t - from.z;
        const float d2 = px * px + pz * pz;
        if (d2 < best) best = d2, seg = i, along = t * std::sqrt(len2);
    }
    // Then `lookAhead` further along the way, corners included; the end when the way is shorter.
    float left = lookAhead;
    for (std::size_t i = seg; i < path.size(); ++i) {
        const Vector3 a = path[i - 1], b = path[i];
        const float len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.z - a.z) * (b.z - a.z));
        const float rest = len - along;
        if (rest >= left && len > 1e-6f) {
            const float t = (along + left) / len;
            return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
        }
        left -= std::fmax(rest, 0.0f);
        along = 0;
    }
    return path.back();
}

Vector3 AutoPlayer::Steer(double elapsed) {
    const Controller* hub = Controller::self();
    const PlayerController* pc = hub ? hub->playerController.get() : nullptr;
    const Transform* body = pc ? pc->playerTransform.get() : nullptr;
    // A scene search every frame costs more than the rest of the steering: keep the finish
    // while it stands.
    if (!finish_ || !finish_->isActiveAndEnabled()) finish_ = FindObjectOfType<FinishSpotView>();
    const FinishSpotView* finish = finish_.get();
    if (!body || !finish) return {};
    const Vector3 from = body->position();
    const Vector3 goal = finish->transform()->position();

    // Follow the walkable path where the level has one; straight at the finish otherwise.
    if (pathAt_ < 0 || elapsed - pathAt_ >= kRepath) {
        pathAt_ = elapsed;
        path_.clear();
        // An incomplete way still leads toward the finish; empty when off the mesh.
        if (NavMesh::HasMesh()) (void)NavMesh::CalculatePath(from, goal, path_);
        gunNear_ = GunNear(from);
    }
    // Pursue a point a little ahead along the way, measured from where the runner is nearest to
    // it: the hero turns at a limited rate, and heading for the corners themselves cuts across
    // whatever the way bends around (a hole, burning ground).
    const Vector3 target = path_.size() >= 2 ? PursuitPoint(path_, from, kLookAhead) : goal;
    Vector3 d{target.x - from.x, 0, target.z - from.z};
    float len = std::sqrt(d.x * d.x + d.z * d.z);
    if (len < 1e-4f) return {};
    d = {d.x / len, 0, d.z / len};
    // The hero's speed over the ground, for seeing where the shots will meet it.
    if (lastAt_ >= 0 && elapsed > lastAt_) {
        const float dt = static_cast<float>(elapsed - lastAt_);
        velocity_ = {(from.x - last_.x) / dt, 0, (from.z - last_.z) / dt};
    }
    last_ = from;
    lastAt_ = elapsed;
    // No sidestep or weave when the run itself is heading off the walkable ground: the way first.
    const float speed = std::sqrt(velocity_.x * velocity_.x + velocity_.z * velocity_.z);
    if (speed > 1 && !Walkable(from, {velocity_.x / speed, 0, velocity_.z / speed}, kRunAhead)) return d;
    const Vector3 dodge = Dodge(from, d);
    if (dodge.x == 0 && dodge.z == 0) {
        if (!gunNear_) return d;
        const float swing = static_cast<int>(elapsed / kWeaveSwing) % 2 == 0 ? 1.0f : -1.0f;
        const Vector3 across{d.z * swing, 0, -d.x * swing};
        // Only with room on both sides: a weave in a narrow way ends on its edge.
        if (!Walkable(from, across) || !Walkable(from, across * -1.0f)) return d;
        d = {d.x + across.x * kWeaveLean, 0, d.z + across.z * kWeaveLean};
        len = std::sqrt(d.x * d.x + d.z * d.z);
        return {d.x / len, 0, d.z / len};
    }
    d = {d.x + dodge.x * kDodgeWeight, 0, d.z + dodge.z * kDodgeWeight};
    len = std::sqrt(d.x * d.x + d.z * d.z);
    return len < 1e-4f ? dodge : Vector3{d.x / len, 0, d.z / len};
}

bool AutoPlayer::GunNear(Vector3 from) const {
    const auto near = [&](const Transform* t) {
        const Vector3 p = t->position();
        return (p.x - from.x) * (p.x - from.x) + (p.z - from.z) * (p.z - from.z) < kWeaveNear * kWeaveNear;
    };
    for (GameObject* root : SceneRoots()) {
        for (const EnemyView* e : root->GetComponentsInChildren<EnemyView>())
            if (e->IsToShoot && !e->isDead && near(e->transform())) return true;
        for (const ShooterObj* s : root->GetComponentsInChildren<ShooterObj>())
            if (!s->isDead && near(s->transform())) return true;
    }
    return false;
}

Vector3 AutoPlayer::Dodge(Vector3 from, Vector3 heading) const {
    const Controller* hub = Controller::self();
    const EnemyController* ec = hub ? hub->enemyController.get() : nullptr;
    const ObjectPool* pool = ec ? ec->projectilePool.get() : nullptr;
    if (!pool) return {};
    const Vector3 mine = velocity_;
    float soonest = kThreatAhead;
    Vector3 away{};
    for (const Ref<GameObject>& g : pool->list) {
        const GameObject* shot = g.get();
        if (!shot || !shot->activeInHierarchy()) continue;
        Vector3 v{};
        if (const auto* p = shot->GetComponent<ProjectileView>()) {
            if (p->Dead) continue;
            v = shot->transform()->forward() * p->speed;
        } else if (const auto* p1 = shot->GetComponent<ProjectileView1>()) {
            if (p1->Dead) continue;
            v = p1->dir * p1->speed;
        } else {
            continue;
        }
        // Closest approach on the ground, both keeping their speeds.
        const Vector3 pos = shot->transform()->position();
        const float rx = pos.x - from.x, rz = pos.z - from.z;
        const float wx = v.x - mine.x, wz = v.z - mine.z;
        const float w2 = wx * wx + wz * wz;
        if (w2 < 1e-6f) continue;
        const float t = -(rx * wx + rz * wz) / w2;
        if (t < 0 || t > soonest) continue;
        const float mx = rx + wx * t, mz = rz + wz * t;
        if (std::sqrt(mx * mx + mz * mz) > kThreatMiss) continue;
        soonest = t;
        // Across the shot's track, to the side it already misses on (or to the right of the run).
        const float len = std::sqrt(w2);
        Vector3 side{-wz / len, 0, wx / len};
        const float on = -(mx * side.x + mz * side.z);
        if (std::fabs(on) > 1e-3f ? on < 0 : side.x * heading.z - side.z * heading.x > 0) side = side * -1.0f;
        away = side;
    }
    if (away.x == 0 && away.z == 0) return {};
    // Only onto walkable ground: else the other way, else take the hit.
    for (const Vector3 d : {away, away * -1.0f})
        if (Walkable(from, d)) return d;
    return {};
}

void AutoPlayer::Apply(double elapsed, InputState& in) {
    if (releaseNext_) {
        // The second half of a tap.
        releaseNext_ = false;
        in.pointerHeld = false;
        in.pointerUp = true;
        return;
    }
    if (in.pointerDown || in.pointerUp) return;  // a script event owns this frame

    const auto enter = [&](Phase p) {
        phase_ = p;
        phaseSince_ = elapsed;
    };
    const double inPhase = elapsed - phaseSince_;
    const bool loading = Navigation::Instance() && Navigation::Instance()->isLoading;

    if (GlobalData::isGameOver) {
        Release(in);
        if (phase_ != Phase::Ended && phase_ != Phase::Tapping) enter(Phase::Ended);
        if (phase_ == Phase::Ended && inPhase >= kSettle && !loading) {
            // After a win the next level, after a loss the same one again.
            if (Tap("NextButton", in) || Tap("RetryButton", in)) enter(Phase::Tapping);
        } else if (phase_ == Phase::Tapping && inPhase >= 3 * kSettle) {
            enter(Phase::Ended);  // the tap missed (a page still moving): try again
        }
        return;
    }

    if (!GlobalData::isToMove) {
        // The menu, or a fresh scene after a reload.
        Release(in);
        if (phase_ != Phase::Waiting && phase_ != Phase::Pressing) enter(Phase::Waiting);
        if (loading) {
            phaseSince_ = elapsed;
            return;
        }
        if (style_ == PlayStyle::Still) {
            // The play button, never a press on the world: the hero must not start running.
            if (phase_ == Phase::Waiting && inPhase >= kSettle && Tap("PlayButton", in)) enter(Phase::Pressing);
            else if (phase_ == Phase::Pressing && inPhase >= 3 * kSettle) enter(Phase::Waiting);
            return;
        }
        if (phase_ == Phase::Waiting && inPhase >= kSettle) {
            // A drag on the menu starts the game; the play button is the fallback.
            anchor_ = {in.screenWidth * 0.5f, in.screenHeight * kAnchorY};
            in.pointer = anchor_;
            in.pointerDown = true;
            in.pointerHeld = true;
            held_ = true;
            enter(Phase::Pressing);
        } else if (phase_ == Phase::Pressing && inPhase >= kSettle) {
            Release(in);
            if (!Tap("PlayButton", in)) enter(Phase::Waiting);
        }
        return;
    }

    // Playing: hold the finger and lean it the way to go (screen right = world +x, screen up =
    // world +z).
    if (phase_ != Phase::Running) enter(Phase::Running);
    if (style_ == PlayStyle::Still) {
        Release(in);  // the hand is off the screen for the whole level
        return;
    }
    const Vector3 dir = style_ == PlayStyle::Straight ? Vector3{0, 0, 1} : Steer(elapsed);
    const float lean = in.screenHeight * kLean;
    if (!held_) {
        anchor_ = {in.screenWidth * 0.5f, in.screenHeight * kAnchorY};
        in.pointer = anchor_;
        in.pointerDown = true;
        held_ = true;
    } else {
        // A held finger is never perfectly still, and the joystick reads its strength from
        // the finger's movement: a tremor of a pixel keeps it reading.
        tremor_ = -tremor_;
        in.pointer = {anchor_.x + dir.x * lean + tremor_, anchor_.y + dir.z * lean};
    }
    in.pointerHeld = true;
}

}  // namespace drelk

// Particle systems and trails: their state machines and simulation (run by the render world in
// the frame's Render phase, before anything is drawn).
#include <algorithm>
#include <cmath>

#include "engine/render/render_world.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// ParticleSystem
// ---------------------------------------------------------------------------------------------

namespace {
// A maximum at or below the minimum means no spread: the result is the minimum.
float Between(float lo, float hi, float t) { return hi > lo ? lo + (hi - lo) * t : lo; }
}  // namespace

float ParticleSystem::Rand01() {
    // xorshift64*: small, fast and the same everywhere.
    rng_ ^= rng_ >> 12;
    rng_ ^= rng_ << 25;
    rng_ ^= rng_ >> 27;
    const std::uint64_t r = rng_ * 2685821657736338717ull;
    // The top 24 bits divided by 2^24 fit a float exactly, so the result can be 0 but never rounds
    // up to 1.
    return static_cast<float>(r >> 40) / static_cast<float>(1u << 24);
}

void ParticleSystem::Awake() {
    if (!material && !materialName.empty()) material = Material::Shared(materialName);
    // A fixed randomSeed repeats the same sequence on each run; 0 takes a fresh seed from the
    // render world.
    const std::uint64_t seed = randomSeed != 0 ? static_cast<std::uint64_t>(randomSeed)
                                               : static_cast<std::uint64_t>(RenderWorld::Current()->NextParticleSeed());
    rng_ = seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull;
    // Xorshift never leaves a state of 0, so every number after it would be 0.
    if (rng_ == 0) rng_ = 1;
}

void ParticleSystem::OnEnable() {
    RenderWorld& rw = *RenderWorld::Current();
    rw.Join(rw.particleSystems, *this, RenderAccess::Slot(*this));
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    particles_.clear();
    state_ = State::Stopped;
    // The world is checked here, though not in OnEnable: it may already be gone when a component
    // is disabled.
    if (RenderWorld* rw = RenderWorld::Current()) rw->Leave(rw->particleSystems, *this, RenderAccess::Slot(*this));
}

void ParticleSystem::Play() {
    // Playing again while playing changes nothing. From Stopping, the clock, delay and emission
    // start over, but the particles still alive stay.
    if (state_ == State::Playing) return;
    state_ = State::Playing;
    time_ = 0;
    delayLeft_ = std::max(0.0f, startDelay);
    emitAccumulator_ = 0;
    // Room for the full count is taken now, so emitting does not allocate in the middle of a run.
    particles_.reserve(static_cast<std::size_t>(std::max(0, maxParticles)));
}

void ParticleSystem::Stop(ParticleStopBehavior behavior) {
    if (behavior == ParticleStopBehavior::StopEmittingAndClear) particles_.clear();
    // Live particles finish their lives in Stopping, where nothing new is emitted by time;
    // Simulate moves on to Stopped when the last one dies.
    if (state_ == State::Playing) state_ = State::Stopping;
    if (state_ == State::Stopping && particles_.empty()) state_ = State::Stopped;
}

void ParticleSystem::Clear() {
    particles_.clear();
    if (state_ == State::Stopping) state_ = State::Stopped;
}

// This is already true during the start delay, as time_ stays at 0 until the delay has run out.
bool ParticleSystem::isEmitting() const { return state_ == State::Playing && (looping || time_ < duration); }

void ParticleSystem::Emit(int count) {
    // Never more tries than there is room: content may ask for any count.
    count = std::min(count, maxParticles - static_cast<int>(particles_.size()));
    for (int i = 0; i < count; ++i) EmitOne();
}

void ParticleSystem::EmitOne() {
    if (static_cast<int>(particles_.size()) >= maxParticles) return;
    const Transform* t = transform();
    // Direction and start point in the emitter's local frame; cone, hemisphere and circle open
    // along or around local +Z.
    Vector3 dir, at;
    // Three numbers are drawn whatever the shape needs, so with a fixed seed the shape does not
    // shift the draws for speed, size and lifetime.
    const float u = Rand01(), v = Rand01(), w = Rand01();
    switch (shape) {
        case ParticleShape::Sphere:
        case ParticleShape::Hemisphere: {
            // An even z from 1 to -1 with an even angle spreads directions evenly over the sphere;
            // even latitudes would crowd the poles. The hemisphere folds the lower half up.
            const float z = 1.0f - 2.0f * u;
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float a = 2.0f * Mathf::PI * v;
            dir = {r * std::cos(a), r * std::sin(a), shape == ParticleShape::Hemisphere ? std::fabs(z) : z};
            // The cube root spreads the start points evenly through the ball's volume; w alone
            // would crowd the centre.
            at = dir * (shapeRadius * std::cbrt(w));
            break;
        }
        case ParticleShape::Cone: {
            const float a = 2.0f * Mathf::PI * u;
            // `spread` is the sine of the tilt from the axis, and the square root spreads the
            // directions evenly across the cone's cross-section. At 25 degrees with v = 0.25 it is
            // 0.42 * 0.5 = 0.21, a tilt of about 12 degrees.
            const float spread = std::sin(std::min(shapeAngle, 89.0f) * Mathf::Deg2Rad) * std::sqrt(v);
            const Vector3 radial{std::cos(a), std::sin(a), 0};
            dir = (radial * spread + Vector3{0, 0, std::sqrt(std::max(0.0f, 1.0f - spread * spread))}).normalized();
            // The start lies on the same side as the tilt, so particles fly outward and their
            // paths do not cross the axis.
            at = radial * (shapeRadius * std::sqrt(w));
            break;
        }
        case ParticleShape::Circle: {
            const float a = 2.0f * Mathf::PI * u;
            dir = {std::cos(a), std::sin(a), 0};
            at = dir * (shapeRadius * std::sqrt(v));
            break;
        }
        case ParticleShape::Point:
        default: {
            const float z = 1.0f - 2.0f * u;
            const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
            const float a = 2.0f * Mathf::PI * v;
            dir = {r * std::cos(a), r * std::sin(a), z};
            at = {};
            break;
        }
    }
    const Quaternion q = t->rotation();
    Particle p;
    // Positions are in world space, so later moves of the emitter leave live particles alone. Its
    // scale stretches the start offset but not the velocity.
    p.position = t->position() + q * Vector3::Scale(at, t->lossyScale());
    p.velocity = q * dir * Between(startSpeed, startSpeedMax, Rand01());
    p.size = Between(startSize, startSizeMax, Rand01());
    // The lower limit keeps the lifetime above 0, so age / lifetime can be divided.
    p.lifetime = std::max(1e-3f, Between(startLifetime, startLifetimeMax, Rand01()));
    p.age = 0;
    p.color = randomColor ? Color::Lerp(startColor, startColor2, Rand01()) : startColor;
    particles_.push_back(p);
}

void ParticleSystem::EmitSpan(float from, float to) {
    const float emitTo = std::min(to, duration);
    if (emitTo > from) {
        // Fractions of a particle carry over between frames. A rate of 10 over 0.016 s adds 0.16,
        // so the seventh frame reaches 1.12, emits one and keeps 0.12.
        emitAccumulator_ += rateOverTime * (emitTo - from);
        const int n = static_cast<int>(emitAccumulator_);
        emitAccumulator_ -= static_cast<float>(n);
        Emit(n);
    }
    // The start counts and the end does not, so a burst on the border of two spans fires once, in
    // the later one. x is the time and y the count, rounded.
    for (const Vector2& b : bursts)
        if (b.x >= from && b.x < to && b.x <= duration) Emit(static_cast<int>(b.y + 0.5f));
}

void ParticleSystem::Simulate(float dt) {
    if (state_ == State::Stopped) return;
    // Age and move the live particles (a dead one's place is taken by the last).
    const float fall = gravityModifier * 9.81f * dt;
    // Drag is a linear step held at 0, so a long frame stops a particle instead of turning it
    // back. Drag 2 over 0.1 s keeps 0.8 of the speed.
    const float keep = std::max(0.0f, 1.0f - drag * dt);
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_.back();
            particles_.pop_back();
            // `i` stays put, because the particle moved into this place has not been aged yet.
            continue;
        }
        p.velocity.y -= fall;
        p.velocity *= keep;
        p.position += p.velocity * dt;
        ++i;
    }
    if (state_ == State::Playing) {
        float step = dt;
        // The delay uses up only its part of the frame: with 0.01 left of it and a dt of 0.016,
        // emission runs for 0.006.
        if (delayLeft_ > 0) {
            const float used = std::min(delayLeft_, step);
            delayLeft_ -= used;
            step -= used;
        }
        // Emit over [time_, time_ + step); a looping run wraps at its end so its bursts repeat.
        if (!looping) {
            if (step > 0) EmitSpan(time_, time_ + step);
            time_ += step;
        } else if (duration > 0) {
            // Whole runs at most a few times over (a long hitch does not emit forever).
            for (int wraps = 0; step > 0 && wraps < 8;) {
                const float room = duration - time_;
                // With duration 1, time_ 0.9 and a step of 0.3, this emits over 0.9 to 1, wraps,
                // then emits over 0 to 0.2. If duration was cut below time_, room is negative:
                // nothing is emitted, no time is used and the run starts over.
                if (step < room) {
                    EmitSpan(time_, time_ + step);
                    time_ += step;
                    break;
                }
                EmitSpan(time_, duration);
                step -= std::max(room, 0.0f);
                time_ = 0;
                ++wraps;
            }
        }
        // A one-shot run counts as Playing until its last particle is gone, not just until
        // duration has passed.
        if (!looping && time_ >= duration && particles_.empty()) state_ = State::Stopped;
    } else if (particles_.empty()) {
        state_ = State::Stopped;
    }
}

// ---------------------------------------------------------------------------------------------
// TrailRenderer
// ---------------------------------------------------------------------------------------------

void TrailRenderer::Clear() { points_.clear(); }

void TrailRenderer::OnEnable() {
    RenderWorld& rw = *RenderWorld::Current();
    rw.Join(rw.trails, *this, RenderAccess::Slot(*this));
    // Points from before the trail was disabled would otherwise be joined to the new position.
    points_.clear();
}

void TrailRenderer::OnDisable() {
    if (RenderWorld* rw = RenderWorld::Current()) rw->Leave(rw->trails, *this, RenderAccess::Slot(*this));
}

void TrailRenderer::Simulate(float now) {
    now_ = now;
    // Oldest first: drop the points that outlived the trail's time.
    std::size_t dead = 0;
    while (dead < points_.size() && now - points_[dead].birth > time) ++dead;
    // Points are added in time order, so the dead ones are all at the front and go in one erase.
    if (dead > 0) points_.erase(points_.begin(), points_.begin() + static_cast<std::ptrdiff_t>(dead));
    // Ageing comes before this check, so a trail that stops emitting still shrinks away.
    if (!emitting) return;
    const Vector3 p = transform()->position();
    // The distance is taken from the last stored point, not the last frame, so slow movement adds
    // up: with a minimum of 0.1 and steps of 0.04, every third step adds a point.
    if (points_.empty() || Vector3::Distance(points_.back().position, p) >= minVertexDistance) points_.push_back({p, now});
}

}  // namespace drelk

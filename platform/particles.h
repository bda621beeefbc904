#pragma once
/// Particles and trails: camera-facing effects simulated at the end of every frame in game time
/// (GPU or not), drawn with the see-through items.
///
/// Units: metres, seconds, degrees; colours linear 0..1 RGBA. Content: ParticleShape 0 sphere,
/// 1 hemisphere, 2 cone, 3 circle, 4 point.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/engine/render_record.h"
#include "platform/math.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Particle system
// ---------------------------------------------------------------------------------------------

enum class ParticleShape { Sphere = 0, Hemisphere = 1, Cone = 2, Circle = 3, Point = 4 };
DRELK_CONTENT_ENUM(ParticleShape, Sphere, Hemisphere, Cone, Circle, Point)
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };

/// Emits camera-facing particles into world space (moving the emitter leaves live particles
/// where they are). Simulated at the end of every frame in game time, GPU or not.
///
/// States: playing (emitting, or a finished non-looping run whose particles still live) →
/// stopping (`Stop`: no new particles, the live ones finish) → stopped (no particles). A
/// non-looping system stops by itself once `duration` has passed and its last particle died.
/// Enabling with `playOnAwake` plays; disabling clears and stops.
///
/// Randomness is the system's own (seeded from `randomSeed`, or per system in creation order
/// when 0), so effects never draw from the game's random numbers.
class ParticleSystem : public Component {
    DRELK_COMPONENT(ParticleSystem, Component)
public:
    float duration = 5.0f;
    bool looping = true;
    bool playOnAwake = true;
    float startDelay = 0;
    /// Random between the value and its "Max" partner when the partner is larger.
    float startLifetime = 5.0f, startLifetimeMax = 0;
    float startSpeed = 5.0f, startSpeedMax = 0;
    float startSize = 1.0f, startSizeMax = 0;
    /// Random between startColor and startColor2 when `randomColor`; applies to new particles.
    Color startColor = Color::white();
    Color startColor2 = Color::white();
    bool randomColor = false;
    /// Over each particle's life the colour goes toward `endColor` (alpha included) and the
    /// size toward startSize × `endSizeFactor`.
    bool colorOverLifetime = false;
    Color endColor{1, 1, 1, 0};
    float endSizeFactor = 1.0f;
    float gravityModifier = 0;  ///< × 9.81 m/s² down
    float drag = 0;             ///< fraction of speed lost per second
    int maxParticles = 1000;
    float rateOverTime = 10.0f;        ///< particles per second while emitting
    std::vector<Vector2> bursts;       ///< (time in the run in seconds, count)
    /// Where particles start and which way they fly, in the emitter's frame: a cone opening
    /// along its forward (+Z) axis from a disc of `shapeRadius`; a sphere (or the half toward +Z)
    /// of `shapeRadius`, outward; a circle in its XY plane, outward; a point, every way.
    ParticleShape shape = ParticleShape::Cone;
    float shapeRadius = 1.0f;
    float shapeAngle = 25.0f;          ///< cone half-angle, degrees
    std::string materialName;          ///< content "material"; default soft round particles
    /// Drawn with this (default: "Particles", soft round, alpha-blended; a material with
    /// "_DstBlend" = One adds light instead). Its colour tints every particle.
    std::shared_ptr<Material> material;
    int randomSeed = 0;

    void Play();
    void Stop(ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
    /// Removes every live particle (a stopping system becomes stopped).
    void Clear();
    /// Emits `count` particles now (playing or not).
    void Emit(int count);
    void AddBurst(float time, int count) { bursts.push_back({time, static_cast<float>(count)}); }

    bool isPlaying() const { return state_ == State::Playing; }
    bool isStopped() const { return state_ == State::Stopped; }
    bool isEmitting() const;
    int particleCount() const { return static_cast<int>(particles_.size()); }
    /// Seconds into the current run.
    float time() const { return time_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<ParticleSystem>& t) {
        t.Field("duration", &ParticleSystem::duration)
            .Field("looping", &ParticleSystem::looping)
            .Field("playOnAwake", &ParticleSystem::playOnAwake)
            .Field("startDelay", &ParticleSystem::startDelay)
            .Field("startLifetime", &ParticleSystem::startLifetime)
            .Field("startLifetimeMax", &ParticleSystem::startLifetimeMax)
            .Field("startSpeed", &ParticleSystem::startSpeed)
            .Field("startSpeedMax", &ParticleSystem::startSpeedMax)
            .Field("startSize", &ParticleSystem::startSize)
            .Field("startSizeMax", &ParticleSystem::startSizeMax)
            .Field("startColor", &ParticleSystem::startColor)
            .Field("startColor2", &ParticleSystem::startColor2)
            .Field("randomColor", &ParticleSystem::randomColor)
            .Field("colorOverLifetime", &ParticleSystem::colorOverLifetime)
            .Field("endColor", &ParticleSystem::endColor)
            .Field("endSizeFactor", &ParticleSystem::endSizeFactor)
            .Field("gravityModifier", &ParticleSystem::gravityModifier)
            .Field("drag", &ParticleSystem::drag)
            .Field("maxParticles", &ParticleSystem::maxParticles)
            .Range(0, 10000)
            .Field("rateOverTime", &ParticleSystem::rateOverTime)
            .Range(0, 10000)
            .Field("bursts", &ParticleSystem::bursts)
            .Range(0, 10000)
            .Field("shape", &ParticleSystem::shape)
            .Field("shapeRadius", &ParticleSystem::shapeRadius)
            .Field("shapeAngle", &ParticleSystem::shapeAngle)
            .Field("material", &ParticleSystem::materialName)
            .Field("randomSeed", &ParticleSystem::randomSeed)
            .Op("Play", &ParticleSystem::PlayOp)
            .Op("Stop", &ParticleSystem::StopOp)
            .Op("Clear", &ParticleSystem::Clear)
            .Op("Emit", &ParticleSystem::Emit);
    }

    /// A live particle: world-space position (m) and velocity (m/s), colour and size (m) at
    /// birth, age and lifetime (s).
    struct Particle {
        Vector3 position, velocity;
        Color color;
        float size, age, lifetime;
    };
    const std::vector<Particle>& particles() const { return particles_; }

private:
    friend struct RenderAccess;
    enum class State { Stopped, Playing, Stopping };
    void PlayOp() { Play(); }
    void StopOp() { Stop(); }
    void Simulate(float dt);
    void EmitOne();
    void EmitSpan(float from, float to);
    float Rand01();

    State state_ = State::Stopped;
    float time_ = 0;
    float delayLeft_ = 0;
    float emitAccumulator_ = 0;
    std::uint64_t rng_ = 0;
    std::vector<Particle> particles_;
    RenderRecordPtr record_;  // the engine's bookkeeping (opaque here)
};

// ---------------------------------------------------------------------------------------------
// Trail renderer
// ---------------------------------------------------------------------------------------------

/// A ribbon along the path its object moved over the last `time` seconds, facing the camera,
/// `startWidth` wide at the object narrowing to `endWidth`, coloured from `startColor` (at the
/// object) to `endColor`. While `emitting` is off no new points are added and the old ones fade.
class TrailRenderer : public RendererBase {
    DRELK_COMPONENT(TrailRenderer, RendererBase)
public:
    float time = 0.5f;
    float startWidth = 0.3f, endWidth = 0.0f;
    Color startColor = Color::white();
    Color endColor{1, 1, 1, 0};
    float minVertexDistance = 0.1f;
    bool emitting = true;

    /// Forgets every point (the trail starts again from where the object is).
    void Clear();
    int positionCount() const { return static_cast<int>(points_.size()); }

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<TrailRenderer>& t) {
        t.Field("time", &TrailRenderer::time)
            .Field("startWidth", &TrailRenderer::startWidth)
            .Field("endWidth", &TrailRenderer::endWidth)
            .Field("startColor", &TrailRenderer::startColor)
            .Field("endColor", &TrailRenderer::endColor)
            .Field("minVertexDistance", &TrailRenderer::minVertexDistance)
            .Field("emitting", &TrailRenderer::emitting)
            .Op("Clear", &TrailRenderer::Clear);
    }

    struct Point { Vector3 position; float birth; };
    const std::vector<Point>& points() const { return points_; }

private:
    friend struct RenderAccess;
    void Simulate(float now);
    std::vector<Point> points_;
    float now_ = 0;
};

}  // namespace drelk

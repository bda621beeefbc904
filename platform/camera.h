#pragma once
/// Cameras and lights: what the world is seen through and lit by, and the world's ambient light
/// and fog (RenderSettings, set from content by SceneRenderSettings).
///
/// Units: metres, degrees; colours linear 0..1 RGBA; screen space is pixels with the origin at
/// the bottom-left, y up, the screen being `Input::screenWidth()` × `screenHeight()`.
///
/// Content: enum fields are given by name or number (CameraClearFlags: 0 SolidColor, 1 Depth, 2
/// Nothing; FogMode: 1 Linear, 2 Exponential, 3 ExponentialSquared).
#include "platform/engine/registry.h"
#include "platform/engine/render_record.h"
#include "platform/math.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Render settings: ambient light and fog of the current world
// ---------------------------------------------------------------------------------------------

enum class FogMode { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
DRELK_CONTENT_ENUM(FogMode, Linear, Exponential, ExponentialSquared)

namespace RenderSettings {
/// Light every surface gets whatever way it faces (default 0.45 grey).
Color ambientLight();
void SetAmbientLight(Color c);
/// How much the ambient light follows the way a surface faces, 0..1 (default 0: the same every
/// way): faces looking up get (1 + h) times it, faces looking down (1 - h), sides as they are,
/// so shapes read as solid under a flat sky.
float ambientHemisphere();
void SetAmbientHemisphere(float h);
bool fog();
void SetFog(bool on);
Color fogColor();
void SetFogColor(Color c);
FogMode fogMode();
void SetFogMode(FogMode m);
/// Linear fog: full surface colour nearer than start, full fog colour beyond end (metres along
/// the camera's forward axis). Defaults 0 and 300.
float fogStartDistance();
void SetFogStartDistance(float d);
float fogEndDistance();
void SetFogEndDistance(float d);
/// Exponential fog: factor e^-(density·d) (squared: e^-(density·d)²). Default 0.01.
float fogDensity();
void SetFogDensity(float d);
}  // namespace RenderSettings


// ---------------------------------------------------------------------------------------------
// Camera
// ---------------------------------------------------------------------------------------------

/// A ray with a unit-length direction.
struct Ray {
    Vector3 origin{};
    Vector3 direction{0, 0, 1};
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

enum class CameraClearFlags { SolidColor = 0, Depth = 1, Nothing = 2 };
DRELK_CONTENT_ENUM(CameraClearFlags, SolidColor, Depth, Nothing)

/// Looks along its object's forward (+Z) axis with its up (+Y) axis up. Perspective by default
/// (vertical field of view in degrees); orthographic shows `orthographicSize` metres above and
/// below the centre. Draws into the whole screen; cameras draw in order of `depth`.
class Camera : public Component {
    DRELK_COMPONENT(Camera, Component)
public:
    float fieldOfView = 60.0f;  ///< vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 1.0f};
    CameraClearFlags clearFlags = CameraClearFlags::SolidColor;
    float depth = 0;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    int cullingMask = ~0;  ///< layers drawn (bit per layer)
    /// With a solid-colour clear, 0..1: the background deepens from `backgroundColor` at the
    /// horizon toward a darker, more saturated zenith (0: one flat colour).
    float skyGradient = 0;

    /// The enabled camera on an active object tagged "MainCamera" (else the first enabled
    /// camera), or nullptr.
    static Camera* main();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;

    /// World point to screen: x, y in pixels (origin bottom-left), z = metres in front of the
    /// camera along its forward axis (negative behind it).
    Vector3 WorldToScreenPoint(Vector3 world) const;
    /// Screen point (x, y pixels; z metres in front of the camera) to world.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    /// The ray from the near plane through a screen point (z ignored).
    Ray ScreenPointToRay(Vector3 screen) const;
    /// Viewport space: 0..1 across the screen, z as for screen points.
    Vector3 WorldToViewportPoint(Vector3 world) const;

    /// World to view space (left-handed: x right, y up, z forward).
    Matrix4x4 worldToCameraMatrix() const;
    /// View space to clip space for the given aspect (width / height); depth maps to -1..1.
    Matrix4x4 projectionMatrix(float aspect) const;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Camera>& t) {
        t.Field("fieldOfView", &Camera::fieldOfView)
            .Field("nearClipPlane", &Camera::nearClipPlane)
            .Field("farClipPlane", &Camera::farClipPlane)
            .Field("backgroundColor", &Camera::backgroundColor)
            .Field("clearFlags", &Camera::clearFlags)
            .Field("depth", &Camera::depth)
            .Field("orthographic", &Camera::orthographic)
            .Field("orthographicSize", &Camera::orthographicSize)
            .Field("cullingMask", &Camera::cullingMask)
            .Field("skyGradient", &Camera::skyGradient);
    }

private:
    friend struct RenderAccess;
    RenderRecordPtr record_;  // the engine's bookkeeping (opaque here)
};

// ---------------------------------------------------------------------------------------------
// Light
// ---------------------------------------------------------------------------------------------

/// The directional light: shines along its object's forward axis. One is used (the first
/// enabled); with none, surfaces get the ambient light only.
///
/// With `shadows` on, lit opaque meshes in view cast a real shadow (a depth map from the light)
/// onto every lit surface within `shadowDistance` metres of the camera's view; `shadowStrength`
/// 0..1 is how much of the direct light a shadow takes away (ambient light is never shadowed).
/// Blob shadows are not drawn while the light casts shadows.
class Light : public Component {
    DRELK_COMPONENT(Light, Component)
public:
    Color color = Color::white();
    float intensity = 1.0f;
    bool shadows = false;
    float shadowStrength = 0.75f;
    float shadowDistance = 45.0f;

    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Light>& t) {
        t.Field("color", &Light::color)
            .Field("intensity", &Light::intensity)
            .Field("shadows", &Light::shadows)
            .Field("shadowStrength", &Light::shadowStrength)
            .Field("shadowDistance", &Light::shadowDistance);
    }

private:
    friend struct RenderAccess;
    RenderRecordPtr record_;  // the engine's bookkeeping (opaque here)
};

// ---------------------------------------------------------------------------------------------
// Content helper
// ---------------------------------------------------------------------------------------------

/// Sets the world's ambient light and fog when enabled (one per scene).
class SceneRenderSettings : public Component {
    DRELK_COMPONENT(SceneRenderSettings, Component)
public:
    Color ambientLight{0.45f, 0.45f, 0.45f, 1};
    float ambientHemisphere = 0;
    bool fog = false;
    Color fogColor{0.5f, 0.5f, 0.5f, 1};
    FogMode fogMode = FogMode::Linear;
    float fogStartDistance = 0;
    float fogEndDistance = 300;
    float fogDensity = 0.01f;

    void OnEnable() override;

    static void Describe(TypeBuilder<SceneRenderSettings>& t) {
        t.Field("ambientLight", &SceneRenderSettings::ambientLight)
            .Field("ambientHemisphere", &SceneRenderSettings::ambientHemisphere)
            .Field("fog", &SceneRenderSettings::fog)
            .Field("fogColor", &SceneRenderSettings::fogColor)
            .Field("fogMode", &SceneRenderSettings::fogMode)
            .Field("fogStartDistance", &SceneRenderSettings::fogStartDistance)
            .Field("fogEndDistance", &SceneRenderSettings::fogEndDistance)
            .Field("fogDensity", &SceneRenderSettings::fogDensity);
    }
};

}  // namespace drelk

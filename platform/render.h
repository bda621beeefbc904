#pragma once
/// Rendering: what the game sees of the renderer, in four headers (include the one you use):
///  - platform/render_assets.h: Texture, Sprite, Shader, BlendFactor, Material, MaterialAsset;
///  - platform/camera.h: RenderSettings, Ray, Camera, Light, SceneRenderSettings;
///  - platform/renderers.h: RendererBase, MeshRenderer, SpriteRenderer, TextMesh, BlobShadow,
///    MeshCombine;
///  - platform/particles.h: ParticleSystem, TrailRenderer.
/// This header gathers them all. Nothing here touches the GPU; the engine's renderer reads these
/// components at the end of the frame and draws them.
///
/// Units: metres, seconds, degrees; colours are linear 0..1 RGBA; screen space is pixels with the
/// origin at the bottom-left, y up, the screen being `Input::screenWidth()` × `screenHeight()`.
#include "platform/camera.h"
#include "platform/particles.h"
#include "platform/render_assets.h"
#include "platform/renderers.h"

#pragma once
// The renderer's one shader source and the variants made from it by #define lines.
// Engine-internal.
namespace drelk::shaders {

enum Program {
    kMeshLit,        // instanced meshes, lit
    kMeshLitTex,     // ... with the main texture
    kMeshUnlit,      // instanced, unlit
    kMeshUnlitTex,
    kMeshFill,       // instanced, unlit, gauge fill
    kStream,         // prebuilt world-space triangles with vertex colour
    kStreamTex,      // ... textured (sprites, text, textured particles)
    kStreamCircle,   // ... soft round mask from the uvs (particles, blob shadows)
    kMeshLitShadow,     // kMeshLit receiving the light's shadow map
    kMeshLitTexShadow,  // kMeshLitTex receiving it
    kMeshDepth,         // instanced, depth only: the shadow map pass
    kStreamMixed,       // stream geometry whose shape is per vertex (see kStreamShape*)
    kProgramCount
};

/// Per-vertex shapes of kStreamMixed: what kStreamTex, kStreamCircle and kStream draw, with the
/// same sums, so see-through sprites, text, particles and trails of one blend can share a draw.
constexpr int kStreamShapeTextured = 0, kStreamShapeCircle = 1, kStreamShapePlain = 2;

/// The #define lines of a variant ("#define INSTANCED\n...").
const char* Defines(Program p);
/// Fog variants: 0 none, 1 linear, 2 exponential, 3 exponential squared (FogMode values).
constexpr int kFogModes = 4;
const char* FogDefines(int fogMode);
/// The vertex and fragment bodies (they follow the version line and the defines).
extern const char* const kVertexSource;
extern const char* const kFragmentSource;

}  // namespace drelk::shaders

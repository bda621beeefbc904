// The shader source. It keeps to what GLSL 3.30 core and GLSL ES 3.00 share: in/out,
// layout(location) on vertex inputs and the fragment output, texture(), no uniform blocks.
#include "engine/render/shaders.h"

namespace drelk::shaders {

// An unknown mode gets the same empty string as mode 0, and the fragment shader then leaves out
// the fog uniforms and the mixing altogether. One mode defines one macro, which the fragment
// source tests in an #if/#elif chain.
const char* FogDefines(int fogMode) {
    switch (fogMode) {
        // The surface share falls in a straight line and is clamped to 0..1: with u_fog = (-0.05,
        // 1.5), depth 10 gives 1 (no fog), depth 20 gives 0.5 and depth 30 gives 0 (all fog).
        case 1: return "#define FOG_LINEAR\n";
        // The shader uses exp2, so the density comes divided by ln 2: density 0.1 becomes 0.1443,
        // and depth 10 gives 2^-1.443 = 0.368, which is e^-1.
        case 2: return "#define FOG_EXP\n";
        // Here the density is squared with the depth, hence the division by sqrt(ln 2): 0.1
        // becomes 0.1201, and depth 20 gives 2^-(2.402²) = 0.018, which is e^-4.
        case 3: return "#define FOG_EXP2\n";
        default: return "";
    }
}

// Each define ends in its own newline, because the text is put straight in front of the shader
// body.
const char* Defines(Program p) {
    switch (p) {
        case kMeshLit: return "#define INSTANCED\n#define LIT\n";
        case kMeshLitTex: return "#define INSTANCED\n#define LIT\n#define TEXTURE\n";
        case kMeshUnlit: return "#define INSTANCED\n";
        case kMeshUnlitTex: return "#define INSTANCED\n#define TEXTURE\n";
        // The gauge runs along the mesh's u coordinate: with u_fill 0.25, a pixel at u = 0.3 has
        // its whole colour replaced by u_emptyColor, tint included.
        case kMeshFill: return "#define INSTANCED\n#define FILL\n";
        case kStream: return "";
        case kStreamTex: return "#define TEXTURE\n";
        // The mask measures from the middle of the uv square: (0.5, 0.5) is radius 0 and (1, 0.5)
        // is the rim, where alpha reaches 0. With u_edge 0.5, radius 0.75 keeps half the alpha.
        case kStreamCircle: return "#define CIRCLE\n";
        // SHADOW needs LIT beside it, as the vertex shader writes v_direct, v_ambient and
        // v_shadowCoord inside its LIT block.
        case kMeshLitShadow: return "#define INSTANCED\n#define LIT\n#define SHADOW\n";
        case kMeshLitTexShadow: return "#define INSTANCED\n#define LIT\n#define TEXTURE\n#define SHADOW\n";
        case kMeshDepth: return "#define INSTANCED\n#define DEPTH_ONLY\n";
        // MIXED needs the other two for their declarations: TEXTURE brings u_texture and CIRCLE
        // brings u_edge. Their own colour sums sit in the #else of MIXED, so nothing is applied
        // twice.
        case kStreamMixed: return "#define MIXED\n#define TEXTURE\n#define CIRCLE\n";
        default: return "";
    }
}

// The cofactor normal for a scale of (2, 1, 1) turns (1, 1, 0) into (1, 2, 0), still at right
// angles to the stretched edge (2, -1, 0). It is not unit length, so LIT divides by its length,
// and a zero normal gets plain ambient without a division by zero. The shadow coordinate is not
// divided by w, so u_lightViewProj has to be an affine (orthographic) matrix. v_depth is measured
// along the camera's forward axis and is negative behind it.
const char* const kVertexSource = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_color;
#ifdef INSTANCED
// The object's pose as the three rows of an affine matrix, and the material colour.
layout(location = 4) in vec4 i_row0;
layout(location = 5) in vec4 i_row1;
layout(location = 6) in vec4 i_row2;
layout(location = 7) in vec4 i_color;
#endif
uniform mat4 u_viewProj;
uniform vec3 u_cameraPosition;
uniform vec3 u_cameraForward;
uniform vec4 u_uvTransform;
#ifdef LIT
uniform vec3 u_lightDirection;  // the way the light travels
uniform vec3 u_lightColor;
uniform vec3 u_ambient;
uniform float u_hemisphere;  // ambient share that follows the normal's up component
#endif
#ifdef SHADOW
uniform mat4 u_lightViewProj;
out vec3 v_shadowCoord;  // the point in the shadow map: uv and depth, 0..1
out vec3 v_direct;       // the direct light reaching the surface when nothing is in the way
out vec3 v_ambient;
#endif
out vec2 v_uv;
out vec4 v_color;
out float v_depth;
#ifdef MIXED
flat out float v_shape;  // the stream vertex's shape, in the normal's x
#endif

void main() {
#ifdef MIXED
    v_shape = a_normal.x;
#endif
#ifdef INSTANCED
    vec4 p = vec4(a_position, 1.0);
    vec3 world = vec3(dot(i_row0, p), dot(i_row1, p), dot(i_row2, p));
    // Normals go through the cofactor matrix (the inverse transpose up to scale), so
    // non-uniform scaling keeps them perpendicular; a mirroring pose flips them back out.
    vec3 c0 = vec3(i_row0.x, i_row1.x, i_row2.x);
    vec3 c1 = vec3(i_row0.y, i_row1.y, i_row2.y);
    vec3 c2 = vec3(i_row0.z, i_row1.z, i_row2.z);
    float det = dot(c0, cross(c1, c2));
    vec3 normal = (cross(c1, c2) * a_normal.x + cross(c2, c0) * a_normal.y + cross(c0, c1) * a_normal.z) *
                  (det < 0.0 ? -1.0 : 1.0);
    v_color = a_color * i_color;
#else
    vec3 world = a_position;
    vec3 normal = a_normal;
    v_color = a_color;
#endif
#ifdef LIT
    // Lit per vertex: flat faces carry one normal on all three corners, so this is exactly the
    // per-pixel result for them at a fraction of the cost.
    float len = length(normal);
    float diffuse = len > 0.0 ? max(dot(normal / len, -u_lightDirection), 0.0) : 0.0;
    vec3 ambient = u_ambient * (1.0 + u_hemisphere * (len > 0.0 ? normal.y / len : 0.0));
#ifdef SHADOW
    // The light is split: ambient and direct meet per pixel, where the shadow map is read.
    v_direct = u_lightColor * diffuse;
    v_ambient = ambient;
    vec4 ls = u_lightViewProj * vec4(world, 1.0);
    v_shadowCoord = ls.xyz * 0.5 + 0.5;
#else
    v_color.rgb *= ambient + u_lightColor * diffuse;
#endif
#endif
    v_uv = a_uv * u_uvTransform.xy + u_uvTransform.zw;
    v_depth = dot(world - u_cameraPosition, u_cameraForward);
    gl_Position = u_viewProj * vec4(world, 1.0);
}
)";

const char* const kFragmentSource = R"(
in vec2 v_uv;
in vec4 v_color;
in float v_depth;
layout(location = 0) out vec4 o_color;
#ifdef MIXED
flat in float v_shape;
#endif
#if defined(FOG_LINEAR) || defined(FOG_EXP) || defined(FOG_EXP2)
uniform vec3 u_fogColor;
uniform vec2 u_fog;  // linear: surface share = depth * x + y; exponential: x = density / sqrt(ln 2) or / ln 2
#endif
#ifdef TEXTURE
uniform sampler2D u_texture;
#endif
#ifdef FILL
uniform float u_fill;
uniform vec4 u_emptyColor;
#endif
#ifdef CIRCLE
uniform float u_edge;           // radius where the soft edge starts (1 = the rim)
#endif
#ifdef SHADOW
in vec3 v_shadowCoord;
in vec3 v_direct;
in vec3 v_ambient;
uniform highp sampler2DShadow u_shadowMap;
uniform vec3 u_shadow;  // x: one texel of the map, y: strength, z: depth bias
#endif

void main() {
#ifdef DEPTH_ONLY
    o_color = vec4(1.0);
    return;
#endif
    vec4 c = v_color;
#ifdef MIXED
    // The sums of the textured, round and plain variants, picked per vertex (the texture read
    // outside the branch: neighbouring pixels of other shapes leave its level of detail defined).
    vec4 t = texture(u_texture, v_uv);
    if (v_shape < 0.5) {
        c *= t;
    } else if (v_shape < 1.5) {
        float r = length(v_uv * 2.0 - 1.0);
        c.a *= 1.0 - smoothstep(u_edge, 1.0, r);
    }
    if (v_shape < 1.5 && c.a <= 0.0) discard;
#else
#ifdef TEXTURE
    c *= texture(u_texture, v_uv);
#endif
#ifdef CIRCLE
    float r = length(v_uv * 2.0 - 1.0);
    c.a *= 1.0 - smoothstep(u_edge, 1.0, r);
#endif
#ifdef FILL
    if (v_uv.x > u_fill) c = u_emptyColor;
#endif
#if defined(TEXTURE) || defined(CIRCLE) || defined(FILL)
    if (c.a <= 0.0) discard;
#endif
#endif
#ifdef SHADOW
    // One compared tap, filtered: the hardware weighs the 2x2 texels around the point, which
    // gives a soft one-texel edge at the price of one lookup (a software rasteriser pays per tap).
    // Outside the map nothing is shadowed, computed without branches, as a software rasteriser
    // runs both sides of one.
    vec3 sc = v_shadowCoord;
    float seen = texture(u_shadowMap, vec3(sc.xy, sc.z - u_shadow.z));
    vec3 inside = step(vec3(0.0), sc) * step(sc, vec3(1.0));
    float lit = 1.0 - (1.0 - seen) * u_shadow.y * inside.x * inside.y * inside.z;
    c.rgb *= v_ambient + v_direct * lit;
#endif
    // The fog mode is part of the variant: a software rasteriser runs every side of a branch.
#if defined(FOG_LINEAR)
    c.rgb = mix(u_fogColor, c.rgb, clamp(v_depth * u_fog.x + u_fog.y, 0.0, 1.0));
#elif defined(FOG_EXP)
    c.rgb = mix(u_fogColor, c.rgb, exp2(-u_fog.x * max(v_depth, 0.0)));
#elif defined(FOG_EXP2)
    float e = u_fog.x * max(v_depth, 0.0);
    c.rgb = mix(u_fogColor, c.rgb, exp2(-e * e));
#endif
    o_color = c;
}
)";

}  // namespace drelk::shaders

// The UI pass: canvases into the bound framebuffer.
#include "engine/render/ui_pass.h"

#include <algorithm>
#include <cstddef>

#include "engine/render/font.h"
#include "engine/render/render_world.h"
#include "platform/engine/log.h"

namespace drelk {

// ---------------------------------------------------------------------------------------------
// Services lent to the UI
// ---------------------------------------------------------------------------------------------

namespace {

// A glyph atlas of the world seen as a UI font.
class GlyphFont final : public UiFont {
public:
    // The atlas is held by reference and must outlive this object.
    explicit GlyphFont(GlyphAtlas& atlas) : atlas_(atlas) {}
    Glyph Get(char32_t c) override { return From(atlas_.Get(c)); }
    Glyph GetSized(char32_t c, float pixelsPerEm) override { return From(atlas_.GetSized(c, pixelsPerEm)); }
    float lineHeight() const override { return atlas_.lineHeight(); }
    float ascender() const override { return atlas_.ascender(); }
    // Null until the atlas is ok, so callers have to expect a font without a texture.
    std::shared_ptr<Texture> texture() const override { return atlas_.ok() ? atlas_.texture() : nullptr; }

private:
    // The fields are matched by position, so this list has to follow the order of the fields in
    // UiFont's Glyph.
    static Glyph From(const GlyphAtlas::Glyph& g) { return {g.offset, g.size, g.uvMin, g.uvMax, g.advance, g.drawn}; }
    GlyphAtlas& atlas_;
};

// The world's two faces, made on first use.
class GlyphFonts final : public World::SystemBase {
public:
    explicit GlyphFonts(World& world) : world_(world) {}
    // The pointer stays owned by this system, and later calls for the same face return the same
    // one.
    UiFont* Of(bool display) {
        // A reference to the slot itself, so that the assignment below fills the member and the
        // next call finds it.
        std::unique_ptr<GlyphFont>& f = display ? display_ : regular_;
        if (!f) f = std::make_unique<GlyphFont>(world_.System<RenderWorld>().glyphs(display));
        return f.get();
    }

private:
    World& world_;
    std::unique_ptr<GlyphFont> regular_, display_;
};

UiFont* FontOf(World& world, bool display) { return world.System<GlyphFonts>().Of(display); }

// Returns false and leaves screen as it was when there is no main camera.
bool MainCameraProjects(World& world, Vector3 point, Vector3& screen) {
    const Camera* cam = Camera::main();
    if (!cam) return false;
    screen = cam->WorldToScreenPoint(point);
    return true;
}

// Positions are framebuffer pixels with y = 0 at the bottom. On a screen 800 wide, x = 0 maps to
// -1, 600 to 0.5 and 800 to 1.
const char* const kVertex = R"(
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
uniform vec2 u_screen;
out vec2 v_uv;
out vec4 v_color;
void main() {
    v_uv = a_uv;
    v_color = a_color;
    gl_Position = vec4(a_position / u_screen * 2.0 - 1.0, 0.0, 1.0);
}
)";

// A product, so with the white texel the result is the vertex colour itself; this lets untextured
// shapes share the one program.
const char* const kFragment = R"(
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; }
)";

// Returns 0 and fills error when the stage does not compile; otherwise the caller owns the shader
// and error is not touched.
GLuint CompileStage(GLenum type, const char* version, const char* body, std::string& error) {
    const GLuint s = glCreateShader(type);
    // The version line has to come before everything else in a shader, so it goes in as a first
    // string and one body serves both GL flavours.
    const char* parts[2] = {version, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // Zeroed, so it reads as an empty string if the driver writes no log; a longer log is cut
        // at 1023 characters.
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("UI shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

// Hands over function pointers without calling them, so no font is made and no GL is needed at
// this point.
void UseRendererForUi() {
    UiServices s;
    s.font = &FontOf;
    s.worldToScreen = &MainCameraProjects;
    SetUiServices(s);
}

// ---------------------------------------------------------------------------------------------
// GL objects
// ---------------------------------------------------------------------------------------------

bool UiPass::Init(bool gles, std::string& error) {
    // Calling again is harmless; after Shutdown the flag is false and everything is built anew.
    if (ready_) return true;
    // GLSL ES has no default float precision in fragment shaders, so without the precision line
    // the fragment stage would not compile there.
    const char* version = gles ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
    const GLuint vs = CompileStage(GL_VERTEX_SHADER, version, kVertex, error);
    if (!vs) return false;
    const GLuint fs = CompileStage(GL_FRAGMENT_SHADER, version, kFragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    program_ = glCreateProgram();
    glAttachShader(program_, vs);
    glAttachShader(program_, fs);
    glLinkProgram(program_);
    // Attached shaders are only marked for deletion here; GL frees them along with the program, so
    // there is nothing more to keep track of.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program_, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "UI shader does not link";
        glDeleteProgram(program_);
        // Back to 0, so that Shutdown does not delete the name a second time.
        program_ = 0;
        return false;
    }
    screenUniform_ = glGetUniformLocation(program_, "u_screen");
    textureUniform_ = glGetUniformLocation(program_, "u_texture");
    glGenVertexArrays(1, &vao_);
    glGenBuffers(1, &vbo_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // The attribute remembers the buffer bound to GL_ARRAY_BUFFER at this call, so vbo_ must be
    // bound by now. Draw then needs just the vertex array.
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, u)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the bytes to 0..1, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex), reinterpret_cast<void*>(offsetof(UiVertex, rgba)));
    glBindVertexArray(0);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    ready_ = true;
    return true;
}

// With the context gone its object names are gone too, and deleting them could hit objects of a
// new context. The members are reset in both cases.
void UiPass::Shutdown(bool contextGone) {
    if (!contextGone) {
        for (auto& [key, t] : textures_) glDeleteTextures(1, &t.id);
        if (program_) glDeleteProgram(program_);
        if (vbo_) glDeleteBuffers(1, &vbo_);
        if (vao_) glDeleteVertexArrays(1, &vao_);
        if (white_) glDeleteTextures(1, &white_);
        if (scratch_) glDeleteTextures(1, &scratch_);
        if (copyFbo_) glDeleteFramebuffers(1, &copyFbo_);
    }
    textures_.clear();
    program_ = vao_ = vbo_ = white_ = scratch_ = copyFbo_ = 0;
    // The next Draw then sees a buffer without storage and allocates it.
    capacity_ = 0;
    ready_ = false;
}

// Gives the GL texture for a command, uploading at most what is out of date: nothing if the
// version matches, changed blocks if UpdateChanged can do it, else the whole image. A missing or
// unusable texture falls back to the white texel.
GLuint UiPass::TextureFor(const UiDrawCommand& cmd) {
    const Texture* tex = cmd.texture;
    // The size check keeps glTexImage2D from reading past the pixels: 64 x 64 needs 16384 bytes.
    // The cast comes first so the product is computed in size_t.
    if (!tex || tex->width <= 0 || tex->height <= 0 ||
        tex->pixels.size() < static_cast<std::size_t>(tex->width) * tex->height * 4)
        return white_;
    GpuTexture& t = textures_[tex];
    // The key is an address, which a new texture may reuse after the old one is freed. An expired
    // source reveals that, even when the version numbers happen to agree.
    if (t.id != 0 && !t.source.expired() && t.version == tex->version()) return t.id;
    if (t.id != 0 && !t.source.expired() && UpdateChanged(t, *tex)) return t.id;
    // A full upload keeps an existing name and replaces its storage, so a recycled entry leaks
    // nothing.
    if (t.id == 0) glGenTextures(1, &t.id);
    t.source = cmd.keep;
    t.version = tex->version();
    glBindTexture(GL_TEXTURE_2D, t.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width, tex->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex->pixels.data());
    // Mipmaps: icons and glyphs are often drawn smaller than their pixels.
    const bool point = tex->filter == Texture::Filter::Point;
    // The trilinear filter set next needs the full chain of levels; point filtering reads level 0
    // alone.
    if (!point) glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, point ? GL_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, point ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t.id;
}

namespace {
constexpr int kBlock = 256;  // texels on a side of the blocks a changed texture is sent again in
constexpr int kBlockLevels = 8;  // log2(kBlock): the levels a block's own mipmaps cover
}  // namespace

// Refusals come before any GL call or change to t, so on false the caller can go on to a full
// upload.
bool UiPass::UpdateChanged(GpuTexture& t, const Texture& tex) {
    // Square power-of-two textures of whole blocks (the glyph atlases) that say what changed.
    const int size = tex.width;
    // The last test lets powers of two through: 2048 & 2047 is 0, while 768 & 767 is 512. Block
    // corners then fall on whole texels at each level down to a block's single texel.
    if (tex.filter == Texture::Filter::Point || size != tex.height || size < kBlock || size % kBlock != 0 ||
        (size & (size - 1)) != 0)
        return false;
    changes_.clear();
    if (!tex.ChangesSince(t.version, changes_)) return false;
    blocks_.clear();
    for (const Texture::PixelRect& r : changes_) {
        // An empty rectangle would otherwise still mark a block: x = 300 with w = 0 gives block 1
        // for both ends of the loop.
        if (r.w <= 0 || r.h <= 0) continue;
        // The last texel is y + h - 1, and both ends are clamped to the texture. A rectangle from
        // 250 with height 10 ends at 259 and so touches rows 0 and 1.
        for (int by = std::max(0, r.y / kBlock); by <= std::min(size - 1, r.y + r.h - 1) / kBlock; ++by)
            for (int bx = std::max(0, r.x / kBlock); bx <= std::min(size - 1, r.x + r.w - 1) / kBlock; ++bx) {
                // Numbered row by row: in a 2048 atlas, with 8 blocks to a row, bx 3 and by 2 make
                // block 19.
                const int block = by * (size / kBlock) + bx;
                // Glyphs often share a block, and each block should be sent once.
                if (std::find(blocks_.begin(), blocks_.end(), block) == blocks_.end()) blocks_.push_back(block);
            }
    }
    // Each changed block with its own mipmaps: made by the driver in a block-sized texture (a
    // box filter over an aligned block gives the texels the whole texture's mipmaps would have
    // there), copied level by level; the levels coarser than a block are made again from the
    // block level. A few glyphs then cost a block, not the 2048² atlas.
    if (!scratch_) {
        glGenTextures(1, &scratch_);
        glGenFramebuffers(1, &copyFbo_);
    }
    GLint previousRead = 0;
    // This runs in the middle of a pass, so the read binding is put back at the end. The draw
    // binding is left alone.
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previousRead);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Source rows are a whole atlas row apart although a block is narrower. It must return to 0
    // afterwards, or later uploads would step through their pixels wrongly.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, size);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copyFbo_);
    for (const int block : blocks_) {
        // Undoes the numbering: block 19 of a 2048 atlas gives x = 3 * 256 = 768 and y = 2 * 256 =
        // 512.
        const int x = block % (size / kBlock) * kBlock, y = block / (size / kBlock) * kBlock;
        const std::uint8_t* at = tex.pixels.data() + (static_cast<std::size_t>(y) * size + x) * 4;
        glBindTexture(GL_TEXTURE_2D, t.id);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, kBlock, kBlock, GL_RGBA, GL_UNSIGNED_BYTE, at);
        glBindTexture(GL_TEXTURE_2D, scratch_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kBlock, kBlock, 0, GL_RGBA, GL_UNSIGNED_BYTE, at);
        glGenerateMipmap(GL_TEXTURE_2D);
        // The block's mipmaps are drawn by the driver: have them finished before copying from
        // them (a software rasteriser under load was seen copying a level not yet made).
        glFinish();
        // The copy writes to the bound texture and reads from the framebuffer, so the atlas has to
        // be bound again in place of the scratch texture.
        glBindTexture(GL_TEXTURE_2D, t.id);
        for (int level = 1; level <= kBlockLevels; ++level) {
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scratch_, level);
            // Position and size halve together: at level 3 the block at 768, 512 is 32 x 32 texels
            // at 96, 64, and at level 8 it is one texel at 3, 2.
            glCopyTexSubImage2D(GL_TEXTURE_2D, level, x >> level, y >> level, 0, 0, kBlock >> level, kBlock >> level);
        }
    }
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previousRead));
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glBindTexture(GL_TEXTURE_2D, t.id);
    // Generation starts from the base level, so levels 0 to 8 stay as copied. For a 2048 atlas
    // this makes levels 9 to 11 from the 8 x 8 texels of level 8.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, kBlockLevels);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Without this the atlas would be sampled from its block level, as a blur.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Recorded once the upload is through, so the next ChangesSince asks for what came after it.
    t.version = tex.version();
    return true;
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void UiPass::Draw(World& world, const GameObject* camera, const std::vector<Camera*>& liveCameras, int width, int height,
                  int& drawCalls, int& triangles) {
    UiSystem* ui = world.FindSystem<UiSystem>();
    if (!ready_ || !ui || width <= 0 || height <= 0) return;
    // The order of this list is the order of drawing; with no depth test, later canvases cover
    // earlier ones.
    ui->OrderedCanvases(canvases_);
    vertices_.clear();
    commands_.clear();
    for (const Canvas* c : canvases_) {
        // Null stands for the overlay: Draw with a null camera takes the canvases tied to no
        // camera, and with a camera it takes that camera's own.
        const GameObject* cam = c->renderMode == RenderMode::ScreenSpaceCamera ? c->worldCamera.get() : nullptr;
        if (cam) {
            bool live = false;
            for (const Camera* l : liveCameras) live = live || l->gameObject() == cam;
            // A canvas whose camera is not among the live ones moves to the overlay; otherwise no
            // pass would match it and it would vanish.
            if (!live) cam = nullptr;
        }
        if (cam != camera) continue;
        ui->BuildCanvas(*c, vertices_, commands_);
    }
    if (vertices_.empty()) return;

    // Textures after the geometry: laying out text may add glyphs to the atlas.
    glActiveTexture(GL_TEXTURE0);
    // Runs parallel to commands_, one name per command. Resolving them all up front keeps uploads,
    // which rebind the texture unit, out of the drawing loop.
    std::vector<GLuint>& ids = textureIds_;
    ids.clear();
    for (const UiDrawCommand& cmd : commands_) ids.push_back(TextureFor(cmd));

    glUseProgram(program_);
    glUniform2f(screenUniform_, static_cast<float>(width), static_cast<float>(height));
    glUniform1i(textureUniform_, 0);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    const std::size_t bytes = vertices_.size() * sizeof(UiVertex);
    if (bytes > capacity_) {
        // Doubling keeps reallocation rare as the UI grows: from 1000 bytes a need of 1100 gives
        // 2000, and a need of 3000 gives 3000.
        capacity_ = std::max(bytes, capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), vertices_.data());
    // The state set here is still in force when Draw returns. A later pass that tests, writes or
    // clears depth has to turn depth writes on again.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha keeps the framebuffer opaque where it was (as the 3D pass does).
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Kept in command order, since blending depends on what is already there.
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        const UiDrawCommand& cmd = commands_[i];
        if (cmd.count == 0) continue;
        glBindTexture(GL_TEXTURE_2D, ids[i]);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(cmd.first), static_cast<GLsizei>(cmd.count));
        ++drawCalls;
        // The vertices are plain triangle lists without indices, so a quad of 6 vertices counts as
        // 2.
        triangles += static_cast<int>(cmd.count / 3);
    }
    glBindVertexArray(0);
    // Release the textures the commands held for this pass.
    commands_.clear();
}

}  // namespace drelk

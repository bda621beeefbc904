#pragma once
// The renderer's UI pass (engine-internal): draws the canvases the UI system lists, over what
// the cameras drew: camera canvases right after their camera, screen-overlay canvases after
// every camera. One program (screen pixels, texture × vertex colour, alpha-blended, no depth),
// one vertex buffer filled once per pass, one draw per run of one texture.
//
// `UseRendererForUi()` lends the UI the glyph atlas of the world's RenderWorld (text metrics
// and pixels) and the main camera's projection (target indicators). The renderer calls it on
// Init; the app calls it at start-up so headless runs without GL measure text the same way.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/gl.h"
#include "engine/ui/ui_system.h"
#include "platform/camera.h"

namespace drelk {

void UseRendererForUi();

class UiPass {
public:
    /// Compiles the program and makes the buffers (the context must be current).
    bool Init(bool gles, std::string& error);
    /// Releases the GL objects; with `contextGone` they are only forgotten.
    void Shutdown(bool contextGone);

    /// Draws the canvases of `camera` (its object), or with nullptr the overlays and the camera
    /// canvases whose camera is not among `liveCameras`. Leaves blending on and depth testing
    /// off: the caller restores its own state. Adds to the counters.
    void Draw(World& world, const GameObject* camera, const std::vector<Camera*>& liveCameras, int width, int height,
              int& drawCalls, int& triangles);

private:
    GLuint TextureFor(const UiDrawCommand& cmd);

    struct GpuTexture {
        std::weak_ptr<Texture> source;
        GLuint id = 0;
        std::uint32_t version = 0;
    };
    /// Sends again only the blocks of a texture that changed since its upload, with their
    /// mipmaps; false when the texture cannot say what changed (then it goes up whole).
    bool UpdateChanged(GpuTexture& t, const Texture& tex);
    GLuint scratch_ = 0, copyFbo_ = 0;
    std::vector<Texture::PixelRect> changes_;
    std::vector<int> blocks_;
    bool ready_ = false;
    GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    GLint screenUniform_ = -1, textureUniform_ = -1;
    std::size_t capacity_ = 0;
    std::unordered_map<const Texture*, GpuTexture> textures_;
    std::vector<Canvas*> canvases_;
    std::vector<UiVertex> vertices_;
    std::vector<UiDrawCommand> commands_;
    std::vector<GLuint> textureIds_;
};

}  // namespace drelk

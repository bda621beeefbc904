#pragma once
// The engine's renderer as the backends drive it, behind one seam: the backend owns the GL
// context and the framebuffer, the renderer draws the world into whatever framebuffer is bound.
// All calls need the backend's GL context current.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drelk {

class World;

namespace Graphics {

/// True when this build has the engine's renderer (otherwise frames are cleared to one colour).
bool HaveRenderer();
/// Readies the renderer of `world` for the current context. False with a reason on failure.
[[nodiscard]] bool Init(World& world, std::string& error);
/// The context was lost: the renderer forgets every GL name it held (no GL call) and draws
/// nothing until Restore.
void ForgetContext(World& world);
/// On the restored (or a new) context: shaders and buffers rebuilt now, meshes and textures
/// uploaded again from the CPU copies by the next Render. False with a reason on failure.
[[nodiscard]] bool Restore(World& world, std::string& error);
/// Draws the world's current frame into the bound framebuffer, `width` x `height` pixels from
/// its origin.
void Render(World& world, int width, int height);
/// Reads the bound framebuffer's `width` x `height` pixels as RGBA, rows top first. False on a
/// GL error or without a renderer.
[[nodiscard]] bool ReadPixels(World& world, int width, int height, std::vector<std::uint8_t>& rgbaTopDown);
/// Writes RGBA pixels (rows top first) as a PNG file. False with a reason on failure.
[[nodiscard]] bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                            std::string& error);

}  // namespace Graphics

/// The headless picture (for --screenshot, and for the game's own screen captures): an
/// off-screen GL context (EGL, no display) with a framebuffer of the requested size and the
/// renderer ready on it. It may be made before the scene is built or later, mid-run, the first
/// time a frame is wanted; either way it must outlive the world (the renderer's GL objects die
/// with the world), so hold it in a variable declared before the session.
class HeadlessPicture {
public:
    /// Null with a reason when no off-screen context can be made or the renderer cannot start.
    static std::unique_ptr<HeadlessPicture> Create(World& world, int width, int height, std::string& error);
    ~HeadlessPicture();
    HeadlessPicture(const HeadlessPicture&) = delete;
    HeadlessPicture& operator=(const HeadlessPicture&) = delete;

    /// Draws the world's current frame and writes it to `path` as a PNG.
    [[nodiscard]] bool RenderAndWrite(const std::string& path, std::string& error);
    /// Draws the world's current frame and reads it back as RGBA, rows top first,
    /// width() x height() pixels. False with a reason when the context was lost or the read
    /// fails.
    [[nodiscard]] bool RenderAndRead(std::vector<std::uint8_t>& rgbaTopDown, std::string& error);
    int width() const;
    int height() const;

    struct State;

private:
    explicit HeadlessPicture(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace drelk

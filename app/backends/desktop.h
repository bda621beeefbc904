#pragma once
// The desktop backend: a portrait SDL2 window with a GL 3.3 core (or GLES 3) context, the
// mouse or one finger as the pointer, Esc as the back key and C as the C key, an SDL audio
// device pulling the engine's mixer, and controller rumble for haptics.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace drelk {

class Session;
class ScriptPlayer;
class World;
struct RunPlan;

class DesktopBackend {
public:
    /// Opens the window (`width` x `height` window units, resizable) and its GL context, and
    /// gets the renderer of `world` ready. Returns null with the reason in `why` when there is
    /// no display (neither DISPLAY nor WAYLAND_DISPLAY set), SDL's video cannot start, or no GL
    /// context can be made; nothing stays open then. An audio device or a rumble controller
    /// that is missing is not a failure: the game runs silent, without haptics.
    /// The backend must outlive `world` (the renderer's GL objects die with the world), so
    /// declare it before the session that owns the world.
    static std::unique_ptr<DesktopBackend> Open(World& world, int width, int height, std::string& why);
    ~DesktopBackend();
    DesktopBackend(const DesktopBackend&) = delete;
    DesktopBackend& operator=(const DesktopBackend&) = delete;

    /// Runs frames paced to Time::targetFrameRate() with the real frame time until the window is
    /// closed, the script quits, or the plan's frames / seconds (real time) have passed. The
    /// window's input and the script both reach the game. Returns the number of frames run.
    long Run(Session& session, ScriptPlayer& script, const RunPlan& plan);

    /// Draws the world's current frame into the game's picture (the window's framebuffer
    /// without the letterbox bars) and reads it back as RGBA, rows top first, with its size.
    /// For the game's screen captures; needs the window's context current (it always is on the
    /// main thread). False when the picture cannot be bound or read.
    [[nodiscard]] bool ReadPicture(int& width, int& height, std::vector<std::uint8_t>& rgbaTopDown);

    struct State;

private:
    explicit DesktopBackend(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace drelk

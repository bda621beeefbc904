#pragma once
// What the app hands a backend (a session whose scene 0 is built, the input script, when to
// stop, the picture size) and the one frame step every backend shares.
//
// Backends: headless.cpp (fixed frames, optional off-screen screenshot), desktop.cpp (an SDL2
// window), app/web/ (the browser; built by scripts/web only).
#include <optional>
#include <string>

namespace drelk {

class Session;
class ScriptPlayer;
class HeadlessPicture;

struct RunPlan {
    std::optional<long> frames;     ///< stop after this many frames
    std::optional<double> seconds;  ///< stop once this much frame time has passed (headless: frames of 1/fps)
    int fps = 60;                   ///< headless frame rate (the desktop paces to Time::targetFrameRate())
    int width = 1080;               ///< the headless picture's size in pixels (the window's is given to Open)
    int height = 1920;
    std::string screenshot;  ///< a PNG of the last frame goes here ("" for none)
    /// When set, told whether the screenshot was written (the app's exit code reports it).
    bool* screenshotWritten = nullptr;
};

/// One frame: the script events due by `elapsed` (seconds since the start, this frame's end)
/// go into the input on top of what the backend put there, then the world runs a frame of
/// `frameSeconds`. Returns false when the script asked to quit (this frame still ran).
bool StepFrame(Session& session, ScriptPlayer& script, double elapsed, float frameSeconds);

/// Headless: frames of exactly 1/fps as fast as the CPU allows, no window, no audio device.
/// With `picture` (made before the scene was built) the last frame is drawn off-screen and
/// written to `plan.screenshot`; without one no GL is touched. Returns the number of frames run.
long RunHeadless(Session& session, ScriptPlayer& script, const RunPlan& plan, HeadlessPicture* picture);

}  // namespace drelk

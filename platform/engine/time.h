#pragma once
/// Game time. All values in seconds.
///  - deltaTime: the frame time times the time scale; the frame time is capped at
///    maximumDeltaTime (0.333 s). Inside FixedUpdate it reads fixedDeltaTime.
///  - time: game time since start (sum of deltaTime, so it stands still at time scale 0).
///  - fixed steps: fixedDeltaTime (0.02 s) of scaled time each.
///  - headless frames use a fixed frame time of 1 / target frame rate.
namespace drelk::Time {

float deltaTime();
float unscaledDeltaTime();
/// Game time since start, scaled.
float time();
/// Unscaled time since start (the sum of frame times).
float unscaledTime();
float realtimeSinceStartup();
float fixedDeltaTime();
void SetFixedDeltaTime(float seconds);
float maximumDeltaTime();
float timeScale();
/// Negative values are treated as 0.
void SetTimeScale(float scale);
/// Frames begun since start (the first frame is 1).
int frameCount();
/// Target frame rate (default 60). The desktop and web backends pace to it; headless frames
/// are 1 / this long.
int targetFrameRate();
void SetTargetFrameRate(int fps);

}  // namespace drelk::Time

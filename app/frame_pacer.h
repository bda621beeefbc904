#pragma once
// When the game ticks on a screen that refreshes at its own rate: the browser calls once per
// refresh (60, 90, 120, 144 Hz), and the game ticks on every call until it is ahead of its own
// rate, keeping the screen time it owes between calls. So a 90 Hz screen ticks on two calls of
// three and a 144 Hz one on five of twelve, both at 60 ticks a second (waiting for most of a
// step after each tick would tick on every second call of a 90 Hz screen: 45 a second).
//
//   if (pacer.Call(nowMs, fps)) { const double dt = pacer.TickSeconds(nowMs, fps); ...one frame... }
//   pacer.Restart();  // after a pause: the next call ticks one ordinary frame
namespace drelk {

struct FramePacer {
    /// A frame after a long pause (a stalled tab, a debugger) counts at most this long, so the
    /// game does not jump ahead.
    static constexpr double kMaxFrameSeconds = 0.1;

    double owedMs = 0;  ///< screen time not yet played by a tick
    double lastCallMs = 0;
    double lastTickMs = 0;
    bool started = false;

    /// A screen refresh at `nowMs` for a game at `fps`: true when the game ticks now.
    bool Call(double nowMs, int fps) {
        const double stepMs = 1000.0 / (fps > 0 ? fps : 60);
        if (!started) {
            started = true;
            lastCallMs = lastTickMs = nowMs;
            owedMs = 0;
            return true;
        }
        owedMs += nowMs - lastCallMs;
        lastCallMs = nowMs;
        // Refreshes come a little early or late: a quarter step of slack keeps a matching rate
        // from skipping a call now and then.
        if (owedMs < stepMs * 0.75) return false;
        owedMs -= stepMs;
        // Behind after a stall or on a slow device: one tick per call, no catching up.
        if (owedMs > stepMs) owedMs = stepMs;
        return true;
    }
    /// The frame time of the tick at `nowMs`: the real time since the last one (one frame at
    /// `fps` for the first).
    double TickSeconds(double nowMs, int fps) {
        double seconds = (nowMs - lastTickMs) / 1000.0;
        lastTickMs = nowMs;
        if (seconds <= 0) seconds = 1.0 / (fps > 0 ? fps : 60);
        return seconds > kMaxFrameSeconds ? kMaxFrameSeconds : seconds;
    }
    void Restart() { started = false; }
};

}  // namespace drelk

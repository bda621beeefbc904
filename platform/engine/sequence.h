#pragma once
/// Timed sequences: C++20 coroutines started on a component.
///
///   Sequence Blink() {
///       renderer->SetEnabled(false);
///       co_await WaitForSeconds{0.2f};      // game time (scaled): stalls at time scale 0
///       renderer->SetEnabled(true);
///       co_await NextFrame{};               // the next frame's sequence step
///       co_await Other();                   // runs Other on this component, waits for its end
///   }
///   StartSequence(Blink());
///
/// A sequence runs at once up to its first wait. Waits resume in these frame steps:
///  - NextFrame: step 6 of the next frame;
///  - WaitForSeconds: step 6 of the first frame whose game time is at or past start + seconds;
///  - WaitForFixedUpdate: after the next fixed step's FixedUpdate and physics;
///  - WaitForEndOfFrame: after this frame's render;
///  - another sequence (a Sequence value started here, or a SequenceHandle): when it has ended.
/// A sequence is owned by the component that started it and is stopped (its frame destroyed,
/// locals released) when that component is destroyed, its object deactivated, or on
/// StopSequence / StopAllSequences. Never co_await from a function that is not a Sequence.
///
/// An exception that escapes a sequence ends that sequence only: the scheduler writes an error
/// line naming the owner's type, object and the exception's text, and the frame goes on (where
/// exceptions are compiled out, as on the web, there is nothing to catch).
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

#include "platform/engine/coro.h"

namespace drelk {

class Component;

/// Names a running (or ended) sequence. Ended or stopped sequences read as not running.
struct SequenceHandle {
    std::uint32_t id = 0;
    bool operator==(const SequenceHandle&) const = default;
};

/// Resume after this many seconds of game time. Immutable; share freely.
struct WaitForSeconds {
    float seconds = 0;
};
/// Resume in the next frame.
struct NextFrame {};
/// Resume after the next fixed step.
struct WaitForFixedUpdate {};
/// Resume at the end of this frame, after rendering.
struct WaitForEndOfFrame {};
/// Resume in the first frame (sequence step) in which the predicate holds; checked each frame.
struct WaitUntil {
    std::function<bool()> predicate;
};

namespace detail {
enum class WaitKind : std::uint8_t { None, Frame, Seconds, FixedStep, EndOfFrame, Sequence, Until };
struct WaitState {
    WaitKind kind = WaitKind::None;
    double resumeAt = 0;            // game time, for Seconds
    std::uint32_t afterFrame = 0;   // resume only in a later frame than this (Frame, Until)
    std::uint32_t awaited = 0;      // sequence id, for Sequence
    std::function<bool()> until;    // for Until
};
struct SequencePromise;
using SequenceCoro = coro::coroutine_handle<SequencePromise>;

// Engine side (implemented by the scheduler).
/// Records the wait of the running sequence `h`; returns false when it is already satisfied.
bool SequenceSuspend(SequenceCoro h, WaitState wait);
/// Starts a child sequence on the owner of `parent`; returns its id (0 if it ended at once).
std::uint32_t SequenceStartChild(SequenceCoro parent, SequenceCoro child);
bool SequenceIsRunning(std::uint32_t id);
}  // namespace detail

/// The return type of a timed sequence. Move-only; owns the coroutine until it is started.
class [[nodiscard]] Sequence {
public:
    using promise_type = detail::SequencePromise;
    Sequence() = default;
    explicit Sequence(detail::SequenceCoro h) : coro_(h) {}
    Sequence(Sequence&& o) noexcept : coro_(std::exchange(o.coro_, nullptr)) {}
    Sequence& operator=(Sequence&& o) noexcept {
        if (this != &o) {
            Reset();
            coro_ = std::exchange(o.coro_, nullptr);
        }
        return *this;
    }
    Sequence(const Sequence&) = delete;
    Sequence& operator=(const Sequence&) = delete;
    ~Sequence() { Reset(); }

    /// Gives the coroutine to the scheduler (engine use).
    detail::SequenceCoro Release() { return std::exchange(coro_, nullptr); }

private:
    void Reset() {
        if (coro_) coro_.destroy();
        coro_ = nullptr;
    }
    detail::SequenceCoro coro_ = nullptr;
};

namespace detail {

struct WaitAwaiter {
    WaitState wait;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(SequenceCoro h) { return SequenceSuspend(h, std::move(wait)); }
    void await_resume() const noexcept {}
};

struct ChildAwaiter {
    Sequence child;
    std::uint32_t id = 0;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(SequenceCoro h) {
        id = SequenceStartChild(h, child.Release());
        WaitState w;
        w.kind = WaitKind::Sequence;
        w.awaited = id;
        // The scheduler decides: no wait for a child that already ended (or was refused), unless
        // this sequence was stopped meanwhile, in which case it ends here.
        return SequenceSuspend(h, std::move(w));
    }
    void await_resume() const noexcept {}
};

struct SequencePromise {
    std::uint32_t id = 0;        // set by the scheduler
    Component* owner = nullptr;  // set by the scheduler

    Sequence get_return_object() { return Sequence(SequenceCoro::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    /// The sequence threw: it is now at its end; the scheduler reports it and destroys it.
    void unhandled_exception() noexcept {
        failed = true;
#if defined(__cpp_exceptions)
        error = std::current_exception();
#endif
    }
    bool failed = false;
#if defined(__cpp_exceptions)
    std::exception_ptr error;
#endif

    WaitAwaiter await_transform(WaitForSeconds w) {
        WaitState s;
        s.kind = WaitKind::Seconds;
        s.resumeAt = w.seconds;  // relative; the scheduler makes it absolute
        return {std::move(s)};
    }
    WaitAwaiter await_transform(NextFrame) {
        WaitState s;
        s.kind = WaitKind::Frame;
        return {std::move(s)};
    }
    WaitAwaiter await_transform(WaitForFixedUpdate) {
        WaitState s;
        s.kind = WaitKind::FixedStep;
        return {std::move(s)};
    }
    WaitAwaiter await_transform(WaitForEndOfFrame) {
        WaitState s;
        s.kind = WaitKind::EndOfFrame;
        return {std::move(s)};
    }
    WaitAwaiter await_transform(WaitUntil w) {
        WaitState s;
        s.kind = WaitKind::Until;
        s.until = std::move(w.predicate);
        return {std::move(s)};
    }
    WaitAwaiter await_transform(SequenceHandle other) {
        WaitState s;
        s.kind = WaitKind::Sequence;
        s.awaited = other.id;
        return {std::move(s)};
    }
    ChildAwaiter await_transform(Sequence child) { return {std::move(child)}; }
};

}  // namespace detail
}  // namespace drelk

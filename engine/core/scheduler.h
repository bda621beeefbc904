#pragma once
// Runs timed sequences: owns their coroutine frames and resumes them at their waits.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/engine/sequence.h"

namespace drelk {

class Component;

class Scheduler {
public:
    Scheduler() = default;
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// Takes the coroutine, runs it up to its first wait; returns its handle (the sequence may
    /// have ended already).
    SequenceHandle Start(Component& owner, detail::SequenceCoro coro);
    void Stop(SequenceHandle handle);
    void StopAllOf(const Component& owner);
    bool IsRunning(std::uint32_t id) const;
    std::size_t runningCount() const { return byId_.size(); }

    // Resume points of the frame (design order).
    void ResumeFrameWaits(double now, std::uint32_t frame);
    void ResumeFixedWaits();
    void ResumeEndOfFrame();

    // Called from the awaiters.
    bool Suspend(detail::SequenceCoro h, detail::WaitState wait, double now, std::uint32_t frame);
    std::uint32_t StartChild(detail::SequenceCoro parent, detail::SequenceCoro child);

private:
    struct Entry {
        std::uint32_t id = 0;
        detail::SequenceCoro coro;
        Component* owner = nullptr;
        detail::WaitState wait;
        bool running = false;
        bool stopRequested = false;
        bool dead = false;
    };
    void Resume(Entry& e);
    void Kill(Entry& e);
    void WakeWaitersOf(std::uint32_t id);
    template <class Pred>
    void ResumeWhere(Pred pred);
    void Compact();

    std::vector<std::unique_ptr<Entry>> entries_;
    std::unordered_map<std::uint32_t, Entry*> byId_;
    std::uint32_t nextId_ = 0;
    int walking_ = 0;
};

}  // namespace drelk

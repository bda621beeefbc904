#include "engine/core/scheduler.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/core/world.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/registry.h"

namespace drelk {

Scheduler::~Scheduler() {
    for (auto& e : entries_)
        if (!e->dead && e->coro) e->coro.destroy();
}

SequenceHandle Scheduler::Start(Component& owner, detail::SequenceCoro coro) {
    if (!coro) return {};
    auto entry = std::make_unique<Entry>();
    entry->id = ++nextId_;
    if (entry->id == 0) entry->id = ++nextId_;
    entry->coro = coro;
    entry->owner = &owner;
    coro.promise().id = entry->id;
    coro.promise().owner = &owner;
    Entry& e = *entry;
    byId_[e.id] = &e;
    entries_.push_back(std::move(entry));
    const SequenceHandle handle{e.id};
    Resume(e);
    return handle;
}

namespace {

// The text of what a sequence threw, for its error line.
std::string ThrownText(detail::SequencePromise& promise) {
#if defined(__cpp_exceptions)
    try {
        if (promise.error) std::rethrow_exception(promise.error);
    } catch (const std::exception& ex) {
        return ex.what();
    } catch (...) {
    }
#else
    (void)promise;
#endif
    return "an unknown exception";
}

}  // namespace

void Scheduler::Resume(Entry& e) {
    if (e.dead || e.running) return;
    e.wait = {};
    e.running = true;
    // Read before running: the sequence may destroy its own component.
    const TypeInfo& type = e.owner->Type();
    ++walking_;  // keeps `e` in place while it runs
    e.coro.resume();
    --walking_;
    e.running = false;
    if (e.coro.promise().failed) {
        // One broken sequence must not take the frame (or the game) down with it: it is stopped
        // below, like a finished one, and said once. Its owner is gone if it stopped itself.
        std::string where = "a timed sequence of " + type.name;
        if (!e.stopRequested) where += " on '" + e.owner->gameObject()->name() + "'";
        Debug::LogError("Exception in " + where + ": " + ThrownText(e.coro.promise()) + "; the sequence is stopped");
    }
    if (e.coro.done() || e.stopRequested) {
        Kill(e);
    }
    if (walking_ == 0) Compact();
}

void Scheduler::Kill(Entry& e) {
    if (e.dead) return;
    if (e.running) {  // stopped from inside itself: destroy once it suspends
        e.stopRequested = true;
        return;
    }
    e.dead = true;
    byId_.erase(e.id);
    detail::SequenceCoro c = e.coro;
    e.coro = nullptr;
    ++walking_;
    c.destroy();  // locals' destructors may start or stop other sequences
    --walking_;
    // Whoever waits on this one goes on: a stopped sequence has ended as much as a finished one.
    WakeWaitersOf(e.id);
}

void Scheduler::WakeWaitersOf(std::uint32_t id) {
    ++walking_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& w = *entries_[i];
        if (!w.dead && !w.running && w.wait.kind == detail::WaitKind::Sequence && w.wait.awaited == id) Resume(w);
    }
    --walking_;
}

void Scheduler::Stop(SequenceHandle handle) {
    auto it = byId_.find(handle.id);
    if (it != byId_.end()) Kill(*it->second);
    if (walking_ == 0) Compact();
}

void Scheduler::StopAllOf(const Component& owner) {
    ++walking_;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        Entry& e = *entries_[i];
        if (!e.dead && e.owner == &owner) Kill(e);
    }
    --walking_;
    if (walking_ == 0) Compact();
}

bool Scheduler::IsRunning(std::uint32_t id) const { return id != 0 && byId_.count(id) != 0; }

template <class Pred>
void Scheduler::ResumeWhere(Pred pred) {
    ++walking_;
    // Only the sequences that existed when the pass began; ones started during it wait for
    // the next pass, as their wait was set in this frame.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Entry& e = *entries_[i];
        if (!e.dead && !e.running && pred(e)) Resume(e);
    }
    --walking_;
    if (walking_ == 0) Compact();
}

void Scheduler::ResumeFrameWaits(double now, std::uint32_t frame) {
    using detail::WaitKind;
    ResumeWhere([&](Entry& e) {
        switch (e.wait.kind) {
            case WaitKind::Frame: return e.wait.afterFrame < frame;
            // A tiny tolerance: sums of 1/fps frame times land a hair under round times.
            case WaitKind::Seconds: return e.wait.afterFrame < frame && now + 1e-6 >= e.wait.resumeAt;
            case WaitKind::Until: return e.wait.afterFrame < frame && e.wait.until && e.wait.until();
            default: return false;
        }
    });
}

void Scheduler::ResumeFixedWaits() {
    ResumeWhere([](Entry& e) { return e.wait.kind == detail::WaitKind::FixedStep; });
}

void Scheduler::ResumeEndOfFrame() {
    ResumeWhere([](Entry& e) { return e.wait.kind == detail::WaitKind::EndOfFrame; });
}

bool Scheduler::Suspend(detail::SequenceCoro h, detail::WaitState wait, double now, std::uint32_t frame) {
    auto it = byId_.find(h.promise().id);
    if (it == byId_.end()) return false;
    Entry& e = *it->second;
    // Stopped from inside itself: whatever it waits for, it ends at this wait (Resume destroys it
    // once it has suspended), so nothing after the wait runs.
    if (e.stopRequested) return true;
    if (wait.kind == detail::WaitKind::Sequence && !IsRunning(wait.awaited)) return false;
    if (wait.kind == detail::WaitKind::Seconds) wait.resumeAt = now + wait.resumeAt;
    wait.afterFrame = frame;
    e.wait = std::move(wait);
    return true;
}

std::uint32_t Scheduler::StartChild(detail::SequenceCoro parent, detail::SequenceCoro child) {
    Component* owner = parent.promise().owner;
    const auto it = byId_.find(parent.promise().id);
    if (!owner || it == byId_.end() || it->second->stopRequested) {  // a stopped parent starts nothing
        child.destroy();
        return 0;
    }
    // Through StartSequence, so a parent whose object was deactivated meanwhile (from inside
    // itself) cannot leave a child running on an inactive object.
    return owner->StartSequence(Sequence(child)).id;
}

void Scheduler::Compact() {
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return e->dead; });
}

// --- the awaiters' entry points ---------------------------------------------------------------

namespace detail {
bool SequenceSuspend(SequenceCoro h, WaitState wait) {
    World* w = World::Current();
    if (!w) return false;
    return w->sequences.Suspend(h, std::move(wait), w->time.time, w->time.frameCount);
}
std::uint32_t SequenceStartChild(SequenceCoro parent, SequenceCoro child) {
    World* w = World::Current();
    if (!w) {
        child.destroy();
        return 0;
    }
    return w->sequences.StartChild(parent, child);
}
bool SequenceIsRunning(std::uint32_t id) {
    World* w = World::Current();
    return w && w->sequences.IsRunning(id);
}
}  // namespace detail

}  // namespace drelk

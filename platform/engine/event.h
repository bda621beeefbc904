#pragma once
/// Multicast callback lists (static events such as a store's purchase notice).
///
/// Subscribers join with `Subscribe` and keep the returned `EventConnection`; it leaves when
/// reset or destroyed, so a component that holds one as a member leaves on destruction by
/// itself (components join in OnEnable and `Reset` in OnDisable).
///
/// Safe to change during dispatch: a subscriber that leaves during an `Invoke` is not called
/// afterwards in that dispatch (it may be gone); one that joins during an `Invoke` is first
/// called by the next one. Invoking from inside a handler (re-entrantly) is allowed.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace drelk {

namespace detail {
struct EventStateBase {
    virtual ~EventStateBase() = default;
    virtual void Remove(std::uint64_t id) = 0;
};
}  // namespace detail

/// A subscription; move-only. Leaves its event when reset or destroyed.
class EventConnection {
public:
    EventConnection() = default;
    EventConnection(std::weak_ptr<detail::EventStateBase> state, std::uint64_t id) : state_(std::move(state)), id_(id) {}
    EventConnection(EventConnection&& o) noexcept : state_(std::move(o.state_)), id_(std::exchange(o.id_, 0)) {}
    EventConnection& operator=(EventConnection&& o) noexcept {
        if (this != &o) {
            Reset();
            state_ = std::move(o.state_);
            id_ = std::exchange(o.id_, 0);
        }
        return *this;
    }
    EventConnection(const EventConnection&) = delete;
    EventConnection& operator=(const EventConnection&) = delete;
    ~EventConnection() { Reset(); }

    /// Leaves the event (does nothing when not joined).
    void Reset() {
        if (id_ != 0) {
            if (auto s = state_.lock()) s->Remove(id_);
        }
        id_ = 0;
        state_.reset();
    }
    bool connected() const { return id_ != 0 && !state_.expired(); }

private:
    std::weak_ptr<detail::EventStateBase> state_;
    std::uint64_t id_ = 0;
};

template <class... Args>
class Event {
public:
    Event() : state_(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    /// Joins; the handler runs on every later Invoke until the connection is reset.
    [[nodiscard]] EventConnection Subscribe(std::function<void(Args...)> handler) {
        const std::uint64_t id = ++state_->nextId;
        state_->handlers.push_back({id, std::move(handler)});
        return EventConnection(state_, id);
    }

    /// Calls every current subscriber in the order they joined.
    void Invoke(Args... args) const {
        // Keep the state alive even if the event's owner goes away inside a handler.
        const std::shared_ptr<State> s = state_;
        ++s->dispatching;
        const std::size_t count = s->handlers.size();
        for (std::size_t i = 0; i < count && i < s->handlers.size(); ++i) {
            if (s->handlers[i].id == 0) continue;  // left during this dispatch
            // Copy: the handler may subscribe, which can grow (reallocate) the vector.
            const std::function<void(Args...)> h = s->handlers[i].fn;
            h(args...);
        }
        if (--s->dispatching == 0) s->Compact();
    }

    /// Forgets every subscriber, as a fresh event (their connections read as not connected).
    /// For the reset between two runs in one process; a dispatch under way finishes unchanged.
    void Clear() { state_ = std::make_shared<State>(); }

    std::size_t subscriberCount() const {
        std::size_t n = 0;
        for (const auto& h : state_->handlers) n += h.id != 0 ? 1 : 0;
        return n;
    }

private:
    struct Entry {
        std::uint64_t id;
        std::function<void(Args...)> fn;
    };
    struct State final : detail::EventStateBase {
        std::vector<Entry> handlers;
        std::uint64_t nextId = 0;
        int dispatching = 0;
        void Remove(std::uint64_t id) override {
            for (auto& e : handlers)
                if (e.id == id) {
                    e.id = 0;  // marked; erased once no dispatch is walking the list
                    e.fn = nullptr;
                }
            if (dispatching == 0) Compact();
        }
        void Compact() {
            std::erase_if(handlers, [](const Entry& e) { return e.id == 0; });
        }
    };
    std::shared_ptr<State> state_;
};

}  // namespace drelk

#pragma once
// Every static the game keeps across scene loads (flags, the score, the switches, the live
// singletons, the static events) is a `GameStatic`: it registers itself, with its first value,
// at construction, and `GameStatics::ResetAll()` puts every one back. The process reset between
// two runs in one process (tests, the level check) calls it, so a second run starts as a fresh
// app would and no static can be left out of that reset by forgetting to list it.
//
//   static inline GameStatic<bool> isSound = true;        // reads and writes like a bool
//   static inline GameStatic<Ref<UISound>> instance_;     // and like a Ref: instance_.get()
//   static inline GameStatic<Event<>> OnStoreInitialized; // back to no subscriber
//
// Scalars (numbers, bools, enums, pointers) are held and convert to their value; a class type
// is a base, so its members are used as before. A class type goes back by copying its first
// value, or, when it cannot be copied (an event), by its `Clear()`.
//
// A check run by the tests (tools/check_statics.py) refuses a mutable static in game/ that is
// not a GameStatic.
#include <type_traits>
#include <utility>

namespace drelk {

namespace GameStatics {
/// Puts every registered static back to its first value. Call between runs, never while a
/// scene is alive (a live singleton would lose its Instance, a live subscriber its event).
void ResetAll();
/// Registers `reset`, called with `self` by ResetAll (the statics' own constructors do this).
void Register(void* self, void (*reset)(void*));
}  // namespace GameStatics

template <class T, bool IsClass = std::is_class_v<T>>
class GameStatic;

/// A number, bool, enum or pointer.
template <class T>
class GameStatic<T, false> {
public:
    GameStatic() : GameStatic(T{}) {}
    GameStatic(T first) : value_(first), first_(first) {  // NOLINT: implicit, like the plain value
        GameStatics::Register(this, [](void* self) {
            auto* s = static_cast<GameStatic*>(self);
            s->value_ = s->first_;
        });
    }
    GameStatic(const GameStatic&) = delete;

    operator T&() { return value_; }  // NOLINT: reads and writes as the plain value
    operator const T&() const { return value_; }
    GameStatic& operator=(T v) {
        value_ = v;
        return *this;
    }
    GameStatic& operator=(const GameStatic& o) {
        value_ = o.value_;
        return *this;
    }
    template <class U>
    GameStatic& operator+=(const U& v) {
        value_ += v;
        return *this;
    }
    template <class U>
    GameStatic& operator-=(const U& v) {
        value_ -= v;
        return *this;
    }
    template <class U>
    GameStatic& operator*=(const U& v) {
        value_ *= v;
        return *this;
    }
    GameStatic& operator++() {
        ++value_;
        return *this;
    }
    T operator++(int) { return value_++; }
    GameStatic& operator--() {
        --value_;
        return *this;
    }
    T operator--(int) { return value_--; }
    /// For a pointer: the object pointed to.
    T operator->() const
        requires std::is_pointer_v<T>
    {
        return value_;
    }

private:
    T value_;
    T first_;
};

/// A class type (a Ref, a string, an event): used through its own members.
template <class T>
class GameStatic<T, true> : public T {
public:
    GameStatic() : T() { Register(); }
    template <class A, class... B>
    explicit GameStatic(A&& first, B&&... rest) : T(std::forward<A>(first), std::forward<B>(rest)...) {
        Register();
    }
    GameStatic(const GameStatic&) = delete;

    template <class U>
    GameStatic& operator=(U&& v) {
        static_cast<T&>(*this) = std::forward<U>(v);
        return *this;
    }

private:
    void Register() {
        if constexpr (std::is_copy_assignable_v<T>) {
            first_ = static_cast<const T&>(*this);
            GameStatics::Register(this, [](void* self) {
                auto* s = static_cast<GameStatic*>(self);
                static_cast<T&>(*s) = s->first_;
            });
        } else {
            GameStatics::Register(this, [](void* self) { static_cast<GameStatic*>(self)->Clear(); });
        }
    }

    struct None {};
    [[no_unique_address]] std::conditional_t<std::is_copy_assignable_v<T>, T, None> first_{};
};

}  // namespace drelk

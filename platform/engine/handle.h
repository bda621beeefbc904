#pragma once
/// Weak, generational handles.
///
/// Every engine object (scene object, transform, component) has a slot in one process-wide
/// handle table. A `Ref<T>` names the slot and the generation it saw; once the object is
/// destroyed the slot's generation moves on and every old `Ref` reads as none. Refs never own.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace drelk {

class Object;

/// The untyped part of every Ref: slot index and generation. Index 0 is never used, so a
/// value-initialised RefBase is none.
struct RefBase {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;

    /// The object, or nullptr once destroyed (or for none).
    Object* Resolve() const;
    bool operator==(const RefBase& o) const { return index == o.index && generation == o.generation; }
};

/// Base of everything a handle can name. Not copyable: identity is the slot.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// The handle of this object (valid while it lives).
    RefBase handle() const { return handle_; }
    /// True once Destroy was called on it (it still lives until the end of the frame).
    bool IsDestroyRequested() const { return destroyRequested_; }

protected:
    friend struct EngineAccess;
    RefBase handle_;
    bool destroyRequested_ = false;
};

/// A weak handle to a T (GameObject, Transform or a component type).
template <class T>
class Ref : public RefBase {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(const T* p) {  // NOLINT: implicit on purpose, like assigning a pointer
        if (p) static_cast<RefBase&>(*this) = static_cast<const Object*>(p)->handle();
    }
    /// Upcast: a Ref<Derived> reads as a Ref<Base>.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : RefBase(o) {}
    /// Adopts an untyped handle; the caller knows the slot holds a T (the loader checks it).
    static Ref FromBase(RefBase b) {
        Ref r;
        static_cast<RefBase&>(r) = b;
        return r;
    }

    /// The object, or nullptr when none or destroyed.
    T* get() const { return static_cast<T*>(Resolve()); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
};

static_assert(sizeof(Ref<Object>) == sizeof(RefBase), "Ref<T> adds no state to RefBase");

}  // namespace drelk

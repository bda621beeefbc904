#pragma once
/// The named-operations registry: every component type describes, in one place beside its
/// class, its content fields and its operations by name. One registry serves named messages,
/// content event lists, animation events, instantiation (reference remapping) and the loader.
///
///   class Spinner : public Component {
///       DRELK_COMPONENT(Spinner, Component)
///   public:
///       float speed = 90;
///       Ref<Transform> pivot;
///       void Flip();
///       static void Describe(TypeBuilder<Spinner>& t) {
///           t.Field("speed", &Spinner::speed).Field("pivot", &Spinner::pivot).Op("Flip", &Spinner::Flip);
///       }
///   };
///
/// Field types: bool, int (and int-sized enums), float, std::string, Vector2, Vector3,
/// Quaternion (content gives Euler degrees), Color, Ref<GameObject>, Ref<Transform>,
/// Ref<SomeComponent>, EventList, and std::vector of any of the value and Ref types.
/// Operations take up to four arguments (bool, int, float, string, object, Vector3); one
/// returning a Sequence starts it on the component. A Vector3 argument bound in content may be
/// "the position of that object", read when the binding runs (a blast hurts where it is).
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/engine/content_enum.h"
#include "platform/engine/handle.h"
#include "platform/engine/object.h"
#include "platform/math.h"

namespace drelk {

struct TypeInfo;

// ---------------------------------------------------------------------------------------------
// Arguments and event lists
// ---------------------------------------------------------------------------------------------

enum class ArgKind : std::uint8_t { None, Bool, Int, Float, String, Object, Vector3 };
const char* ArgKindName(ArgKind kind);

/// One argument of a named operation.
struct Arg {
    ArgKind kind = ArgKind::None;
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    /// The object argument, or for a Vector3 argument with `positionOf` the object whose world
    /// position is the value.
    Ref<GameObject> object;
    Vector3 v{};
    /// A Vector3 read from `object`'s world position when the operation runs.
    bool positionOf = false;

    static Arg None() { return {}; }
    static Arg Bool(bool v) { Arg a; a.kind = ArgKind::Bool; a.b = v; return a; }
    static Arg Int(int v) { Arg a; a.kind = ArgKind::Int; a.i = v; return a; }
    static Arg Float(float v) { Arg a; a.kind = ArgKind::Float; a.f = v; return a; }
    static Arg String(std::string v) { Arg a; a.kind = ArgKind::String; a.s = std::move(v); return a; }
    static Arg Object(GameObject* v) { Arg a; a.kind = ArgKind::Object; a.object = v; return a; }
    static Arg Vector(Vector3 v) { Arg a; a.kind = ArgKind::Vector3; a.v = v; return a; }
    static Arg PositionOf(GameObject* g) {
        Arg a;
        a.kind = ArgKind::Vector3;
        a.object = g;
        a.positionOf = true;
        return a;
    }
    /// The value of a Vector3 argument now (a position is read from its object; (0, 0, 0) when
    /// that object is gone).
    Vector3 VectorValue() const;
    /// A `positionOf` argument whose object has been destroyed: it has no value any more.
    bool lostItsObject() const { return positionOf && !object; }
};

struct OperationInfo {
    std::string name;
    /// The kind of the first (or only) argument; None for an operation without arguments.
    ArgKind argKind = ArgKind::None;
    /// Runs an operation of zero or one argument on `target` (which must be of the describing
    /// type). The argument must be of `argKind` (an int is accepted for a float); `Invoke` below
    /// checks that.
    std::function<void(Component& target, const Arg& arg)> run;
    /// The kinds of the second and later arguments (empty for zero or one argument).
    std::vector<ArgKind> moreArgKinds;
    /// Runs an operation of two or more arguments; `args` holds exactly `arity()` of them.
    std::function<void(Component& target, const std::vector<Arg>& args)> runWithArgs;

    std::size_t arity() const { return argKind == ArgKind::None ? 0 : 1 + moreArgKinds.size(); }
    /// The kind of argument `i` (None past the last).
    ArgKind ArgKindAt(std::size_t i) const;
    /// "bool" or "vector3, bool": the argument kinds, for messages.
    std::string ArgKindsText() const;

    /// Checks the argument and runs; a mismatch (also: one argument for an operation of more)
    /// logs an error line and runs nothing.
    bool Invoke(Component& target, const Arg& arg) const;
    /// Checks every argument and runs; a wrong count or kind logs an error line and runs
    /// nothing. A position argument whose object is gone runs nothing, silently, like a
    /// binding whose target is gone.
    bool Invoke(Component& target, const std::vector<Arg>& args) const;
};

/// One content binding of an event list: call `operation` on a component with its arguments.
struct EventBinding {
    Ref<Component> target;
    const OperationInfo* operation = nullptr;
    /// The first (or only) argument.
    Arg arg;
    /// The second and later arguments, for an operation that takes more than one.
    std::vector<Arg> moreArgs;
};

/// A parameterless event list: content bindings (set by the loader) plus listeners added by
/// code. Invoking calls the bindings in order, then the listeners; a destroyed target is skipped.
class EventList {
public:
    std::vector<EventBinding> bindings;

    EventList() = default;
    // A copy (instantiation) takes the content bindings only: listeners belong to the code
    // that added them to this particular list.
    EventList(const EventList& o) : bindings(o.bindings) {}
    EventList& operator=(const EventList& o) {
        bindings = o.bindings;
        return *this;
    }
    EventList(EventList&&) = default;
    EventList& operator=(EventList&&) = default;

    void AddListener(std::function<void()> listener) { listeners_.push_back(std::move(listener)); }
    void RemoveAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    void Invoke() const;

private:
    std::vector<std::function<void()>> listeners_;
};

// ---------------------------------------------------------------------------------------------
// Type descriptions
// ---------------------------------------------------------------------------------------------

enum class FieldKind : std::uint8_t {
    Bool, Int, Float, String, Vector2, Vector3, Quaternion, Color,
    ObjectRef, TransformRef, ComponentRef, EventList, List
};
const char* FieldKindName(FieldKind kind);

/// What a string field names on disk, so the loader checks the file when the content loads
/// (not when the scene first shows it).
enum class FieldFile : std::uint8_t { None, Image };

struct FieldInfo {
    std::string name;
    FieldKind kind = FieldKind::Int;
    FieldKind elementKind = FieldKind::Int;          ///< for List
    const TypeInfo* (*refType)() = nullptr;          ///< for ComponentRef (or a List of them)
    std::function<void*(Component&)> address;        ///< the member in a component
    std::function<void(Component& dst, const Component& src)> copy;
    /// Visits every handle the field holds (Ref, list of Refs, event-list targets and object
    /// arguments).
    std::function<void(Component&, const std::function<void(RefBase&)>&)> forEachRef;
    // List access (List kind only), on the member's address.
    std::function<std::size_t(void*)> listSize;
    std::function<void(void*, std::size_t)> listResize;
    std::function<void*(void*, std::size_t)> listAt;
    /// Content values outside [rangeMin, rangeMax] are refused by name (every number of the
    /// value: an int, a float, each part of a vector, each element of a list). Counts and sizes
    /// that the game allocates by carry one, so a typo of 2000000000 cannot take the memory.
    bool hasRange = false;
    double rangeMin = 0, rangeMax = 0;
    FieldFile file = FieldFile::None;  ///< a String field that names a file in the content folder
    /// The objects the field names are templates its component copies (a pool's prefabs): the
    /// loader refuses one that is the component's own object or holds it, which would copy
    /// itself into itself without end.
    bool makesCopies = false;
    /// The names of an enum field's values (DRELK_CONTENT_ENUM), or null: content may give a
    /// name instead of the number, and only these values are accepted.
    const std::vector<EnumName>* enumNames = nullptr;

    bool holdsRefs() const {
        const FieldKind k = kind == FieldKind::List ? elementKind : kind;
        return k == FieldKind::ObjectRef || k == FieldKind::TransformRef || k == FieldKind::ComponentRef ||
               k == FieldKind::EventList;
    }
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    /// Makes a default instance; empty for abstract types.
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;          ///< the base's first, in description order
    std::vector<OperationInfo> operations;  ///< the base's first; a later one of the same name wins
    std::vector<std::size_t> refFields;     ///< indices into `fields` of those that hold refs
    /// Components of this type are copied onto the pieces when their object is cut in two.
    bool travelsWithPieces = false;
    /// Copies what a copy needs beyond the content fields (shared asset data set by code, such
    /// as a mesh); runs after the fields are copied. Empty for most types.
    std::function<void(Component& dst, const Component& src)> copyExtra;

    const FieldInfo* FindField(std::string_view n) const;
    const OperationInfo* FindOperation(std::string_view n) const;
    bool IsA(const TypeInfo& other) const {
        for (const TypeInfo* t = this; t; t = t->base)
            if (t == &other) return true;
        return false;
    }
};

/// Every component type the loader can name. Types are added explicitly at start-up (a static
/// library would silently drop self-registering types).
class Registry {
public:
    static Registry& Global();
    void Add(const TypeInfo& type);
    template <class... T>
    void AddTypes() {
        (Add(T::StaticType()), ...);
    }
    const TypeInfo* Find(std::string_view name) const;
    const std::vector<const TypeInfo*>& types() const { return types_; }

private:
    std::vector<const TypeInfo*> types_;
};

// ---------------------------------------------------------------------------------------------
// Builder (header-only: it is where member pointers meet the type-erased description)
// ---------------------------------------------------------------------------------------------

namespace detail {
template <class M, class = void>
struct FieldTraits;
template <> struct FieldTraits<bool> { static constexpr FieldKind kind = FieldKind::Bool; };
template <> struct FieldTraits<int> { static constexpr FieldKind kind = FieldKind::Int; };
template <> struct FieldTraits<float> { static constexpr FieldKind kind = FieldKind::Float; };
template <> struct FieldTraits<std::string> { static constexpr FieldKind kind = FieldKind::String; };
template <> struct FieldTraits<Vector2> { static constexpr FieldKind kind = FieldKind::Vector2; };
template <> struct FieldTraits<Vector3> { static constexpr FieldKind kind = FieldKind::Vector3; };
template <> struct FieldTraits<Quaternion> { static constexpr FieldKind kind = FieldKind::Quaternion; };
template <> struct FieldTraits<Color> { static constexpr FieldKind kind = FieldKind::Color; };
template <> struct FieldTraits<EventList> { static constexpr FieldKind kind = FieldKind::EventList; };
template <> struct FieldTraits<Ref<GameObject>> { static constexpr FieldKind kind = FieldKind::ObjectRef; };
template <> struct FieldTraits<Ref<Transform>> { static constexpr FieldKind kind = FieldKind::TransformRef; };
template <class C>
struct FieldTraits<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static constexpr FieldKind kind = FieldKind::ComponentRef;
    static const TypeInfo* RefType() { return &C::StaticType(); }
};
template <class E>
struct FieldTraits<E, std::enable_if_t<std::is_enum_v<E>>> {
    static_assert(sizeof(E) == sizeof(int), "content enums are int-sized");
    static constexpr FieldKind kind = FieldKind::Int;
};

// The content names of an enum declared with DRELK_CONTENT_ENUM (null for anything else).
template <class M>
const std::vector<EnumName>* EnumNamesOf() {
    if constexpr (std::is_enum_v<M> && requires { DrelkContentEnumNames(M{}); }) return &DrelkContentEnumNames(M{});
    return nullptr;
}

template <class M>
const TypeInfo* (*RefTypeOf())() {
    if constexpr (requires { FieldTraits<M>::RefType(); }) return &FieldTraits<M>::RefType;
    return nullptr;
}

template <class M>
void VisitRefs(M& value, const std::function<void(RefBase&)>& visit) {
    if constexpr (std::is_base_of_v<RefBase, M>) {
        visit(value);
    } else if constexpr (std::is_same_v<M, EventList>) {
        for (EventBinding& b : value.bindings) {
            visit(b.target);
            // Object and position arguments are references too (none for the other kinds).
            visit(b.arg.object);
            for (Arg& a : b.moreArgs) visit(a.object);
        }
    }
}

template <class A>
ArgKind ArgKindOf() {
    using D = std::remove_cv_t<std::remove_reference_t<A>>;
    if constexpr (std::is_same_v<D, bool>) return ArgKind::Bool;
    else if constexpr (std::is_same_v<D, int>) return ArgKind::Int;
    else if constexpr (std::is_same_v<D, float>) return ArgKind::Float;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return ArgKind::String;
    else if constexpr (std::is_same_v<D, GameObject*> || std::is_same_v<D, Ref<GameObject>>) return ArgKind::Object;
    else if constexpr (std::is_same_v<D, Vector3>) return ArgKind::Vector3;
    else static_assert(sizeof(A) == 0, "operation argument must be bool, int, float, string, object or Vector3");
}

template <class A>
decltype(auto) ArgValue(const Arg& a) {
    using D = std::remove_cv_t<std::remove_reference_t<A>>;
    if constexpr (std::is_same_v<D, bool>) return a.b;
    else if constexpr (std::is_same_v<D, int>) return a.i;
    else if constexpr (std::is_same_v<D, float>) return a.kind == ArgKind::Int ? static_cast<float>(a.i) : a.f;
    else if constexpr (std::is_same_v<D, std::string>) return std::string(a.s);
    else if constexpr (std::is_same_v<D, std::string_view>) return std::string_view(a.s);
    else if constexpr (std::is_same_v<D, GameObject*>) return a.object.get();
    else if constexpr (std::is_same_v<D, Vector3>) return a.VectorValue();
    else return Ref<GameObject>(a.object);
}

/// Starts a returned Sequence on the component (defined in the engine).
void StartReturnedSequence(Component& c, Sequence s);
}  // namespace detail

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    /// A content field. The name is what content files use.
    template <class B, class M>
    TypeBuilder& Field(std::string_view name, M B::*member) {
        static_assert(std::is_base_of_v<B, T>);
        FieldInfo f;
        f.name = std::string(name);
        f.address = [member](Component& c) -> void* { return &(static_cast<T&>(c).*member); };
        f.copy = [member](Component& d, const Component& s) {
            static_cast<T&>(d).*member = static_cast<const T&>(s).*member;
        };
        if constexpr (requires { typename M::value_type; } && !std::is_same_v<M, std::string>) {
            using E = typename M::value_type;
            f.kind = FieldKind::List;
            f.elementKind = detail::FieldTraits<E>::kind;
            f.refType = detail::RefTypeOf<E>();
            f.enumNames = detail::EnumNamesOf<E>();
            f.listSize = [](void* p) { return static_cast<M*>(p)->size(); };
            f.listResize = [](void* p, std::size_t n) { static_cast<M*>(p)->resize(n); };
            f.listAt = [](void* p, std::size_t i) -> void* { return &(*static_cast<M*>(p))[i]; };
            f.forEachRef = [member](Component& c, const std::function<void(RefBase&)>& v) {
                for (E& e : static_cast<T&>(c).*member) detail::VisitRefs(e, v);
            };
        } else {
            f.kind = detail::FieldTraits<M>::kind;
            f.refType = detail::RefTypeOf<M>();
            f.enumNames = detail::EnumNamesOf<M>();
            f.forEachRef = [member](Component& c, const std::function<void(RefBase&)>& v) {
                detail::VisitRefs(static_cast<T&>(c).*member, v);
            };
        }
        info_.fields.push_back(std::move(f));
        return *this;
    }

    /// Limits the field described last to [min, max] in content (see FieldInfo::hasRange).
    TypeBuilder& Range(double min, double max) {
        FieldInfo& f = info_.fields.back();
        f.hasRange = true;
        f.rangeMin = min;
        f.rangeMax = max;
        return *this;
    }

    /// Marks the string field described last as an image path relative to the content folder,
    /// checked (readable, decodable, within the texture size limit) when the content loads.
    TypeBuilder& NamesImage() {
        info_.fields.back().file = FieldFile::Image;
        return *this;
    }

    /// Marks the object field described last as templates its component copies (see
    /// FieldInfo::makesCopies).
    TypeBuilder& MakesCopies() {
        info_.fields.back().makesCopies = true;
        return *this;
    }

    /// A named operation with up to four arguments.
    template <class B, class R, class... A>
    TypeBuilder& Op(std::string_view name, R (B::*fn)(A...)) {
        static_assert(std::is_base_of_v<B, T>);
        static_assert(sizeof...(A) <= 4, "operations take at most four arguments");
        OperationInfo op;
        op.name = std::string(name);
        if constexpr (sizeof...(A) >= 1) {
            const std::vector<ArgKind> kinds{detail::ArgKindOf<A>()...};
            op.argKind = kinds.front();
            op.moreArgKinds.assign(kinds.begin() + 1, kinds.end());
        }
        if constexpr (sizeof...(A) <= 1) {
            op.run = [fn](Component& c, const Arg& arg) {
                T& self = static_cast<T&>(c);
                if constexpr (std::is_same_v<R, Sequence>) {
                    if constexpr (sizeof...(A) == 0) detail::StartReturnedSequence(c, (self.*fn)());
                    else detail::StartReturnedSequence(c, (self.*fn)(detail::ArgValue<A>(arg)...));
                } else {
                    if constexpr (sizeof...(A) == 0) (void)(self.*fn)();
                    else (void)(self.*fn)(detail::ArgValue<A>(arg)...);
                }
            };
        } else {
            op.runWithArgs = [fn](Component& c, const std::vector<Arg>& args) {
                CallWith(static_cast<T&>(c), fn, args, std::index_sequence_for<A...>{});
            };
        }
        // A derived type's operation replaces a base's of the same name.
        for (OperationInfo& existing : info_.operations)
            if (existing.name == op.name) {
                existing = std::move(op);
                return *this;
            }
        info_.operations.push_back(std::move(op));
        return *this;
    }

    /// Also copies state that is not a content field when a component is copied.
    TypeBuilder& CopyAlso(void (*copy)(T& dst, const T& src)) {
        info_.copyExtra = [copy](Component& d, const Component& s) { copy(static_cast<T&>(d), static_cast<const T&>(s)); };
        return *this;
    }

    /// Marks the type as one whose components are copied onto both pieces of a cut object.
    TypeBuilder& TravelsWithPieces() {
        info_.travelsWithPieces = true;
        return *this;
    }

private:
    template <class B, class R, class... A, std::size_t... I>
    static void CallWith(T& self, R (B::*fn)(A...), const std::vector<Arg>& args, std::index_sequence<I...>) {
        if constexpr (std::is_same_v<R, Sequence>) detail::StartReturnedSequence(self, (self.*fn)(detail::ArgValue<A>(args[I])...));
        else (void)(self.*fn)(detail::ArgValue<A>(args[I])...);
    }

    TypeInfo& info_;
};

namespace detail {
void FinishTypeInfo(TypeInfo& info);  // engine: index the ref fields
template <class T>
TypeInfo BuildTypeInfo(const char* name, const TypeInfo* base) {
    TypeInfo info;
    info.name = name;
    info.base = base;
    if (base) {
        info.fields = base->fields;
        info.operations = base->operations;
    }
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        info.create = [] { return std::unique_ptr<Component>(new T()); };
    }
    if constexpr (requires(TypeBuilder<T>& b) { T::Describe(b); }) {
        TypeBuilder<T> builder(info);
        T::Describe(builder);
    }
    FinishTypeInfo(info);
    return info;
}
}  // namespace detail

/// Declares a component type inside its class body (Base: its registered base, or Component).
#define DRELK_COMPONENT(Self, Base)                                                              \
public:                                                                                          \
    static const ::drelk::TypeInfo& StaticType() {                                               \
        static const ::drelk::TypeInfo info = ::drelk::detail::BuildTypeInfo<Self>(#Self, &Base::StaticType()); \
        return info;                                                                             \
    }                                                                                            \
    const ::drelk::TypeInfo& Type() const override { return StaticType(); }                      \
                                                                                                 \
private:

}  // namespace drelk

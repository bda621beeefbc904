/*
 * Describes component types at run time: a registry finds a type by name, and the type finds its
 * fields and operations by name. An event passes its bindings to OperationInfo::Invoke, which
 * compares the argument count and kinds before it hands over to run or runWithArgs. A mismatch is
 * logged using the kind names and returns false; a lost object returns false without a log line.
 * FinishTypeInfo must run after the fields are filled in, because refFields is derived from them.
 */
#include "platform/engine/registry.h"

#include "platform/engine/log.h"

namespace drelk {

const char* ArgKindName(ArgKind kind) {
    switch (kind) {
        case ArgKind::None: return "none";
        case ArgKind::Bool: return "bool";
        case ArgKind::Int: return "int";
        case ArgKind::Float: return "float";
        case ArgKind::String: return "string";
        case ArgKind::Object: return "object";
        case ArgKind::Vector3: return "vector3";
    }
    return "?";
}

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool: return "a bool";
        case FieldKind::Int: return "an int";
        case FieldKind::Float: return "a number";
        case FieldKind::String: return "a string";
        case FieldKind::Vector2: return "a vector of 2 numbers";
        case FieldKind::Vector3: return "a vector of 3 numbers";
        case FieldKind::Quaternion: return "Euler angles (3 numbers)";
        case FieldKind::Color: return "a colour (3 or 4 numbers, or \"#rrggbb[aa]\")";
        case FieldKind::ObjectRef: return "an object reference";
        case FieldKind::TransformRef: return "a transform reference";
        case FieldKind::ComponentRef: return "a component reference";
        case FieldKind::EventList: return "an event list";
        case FieldKind::List: return "a list";
    }
    return "?";
}

// With positionOf set, the position is read at the time of the call, so an object that has moved
// gives its current place. If the object is gone, the result is the default Vector3.
Vector3 Arg::VectorValue() const {
    if (!positionOf) return v;
    const GameObject* g = object.get();
    return g ? g->transform()->position() : Vector3{};
}

// Index 0 is argKind and the rest are shifted by one: with two entries in moreArgKinds, index 2
// reads moreArgKinds[1] and index 3 gives None.
ArgKind OperationInfo::ArgKindAt(std::size_t i) const {
    if (i == 0) return argKind;
    return i - 1 < moreArgKinds.size() ? moreArgKinds[i - 1] : ArgKind::None;
}

std::string OperationInfo::ArgKindsText() const {
    std::string text;
    for (std::size_t i = 0; i < arity(); ++i) text += (i ? ", " : "") + std::string(ArgKindName(ArgKindAt(i)));
    return text.empty() ? "no argument" : text;
}

namespace {
// An int is accepted where a float is taken.
bool Fits(ArgKind taken, ArgKind given) { return given == taken || (taken == ArgKind::Float && given == ArgKind::Int); }
}  // namespace

bool OperationInfo::Invoke(Component& target, const Arg& arg) const {
    if (arity() > 1) {
        Debug::LogError("operation " + name + " of " + target.Type().name + " takes " + std::to_string(arity()) +
                        " arguments (" + ArgKindsText() + "), not one");
        return false;
    }
    // An operation that takes nothing accepts whatever it is given, so the kind check is skipped
    // for it.
    const bool ok = argKind == ArgKind::None || Fits(argKind, arg.kind);
    if (!ok) {
        Debug::LogError("operation " + name + " of " + target.Type().name + " takes " + ArgKindName(argKind) +
                        ", not " + ArgKindName(arg.kind));
        return false;
    }
    if (arg.lostItsObject() && argKind == ArgKind::Vector3) return false;
    run(target, arg);
    return true;
}

bool OperationInfo::Invoke(Component& target, const std::vector<Arg>& args) const {
    // An empty list becomes Arg::None(), which still fails the kind check if the operation takes
    // an argument. Only the first entry is used here.
    if (arity() <= 1) return Invoke(target, args.empty() ? Arg::None() : args.front());
    bool ok = args.size() == arity();
    // A wrong count leaves ok false, so the loop never starts; otherwise it stops at the first
    // kind that does not fit.
    for (std::size_t i = 0; ok && i < args.size(); ++i) ok = Fits(ArgKindAt(i), args[i].kind);
    if (!ok) {
        std::string given;
        for (std::size_t i = 0; i < args.size(); ++i) given += (i ? ", " : "") + std::string(ArgKindName(args[i].kind));
        Debug::LogError("operation " + name + " of " + target.Type().name + " takes " + ArgKindsText() + ", not " +
                        (given.empty() ? "no argument" : given));
        return false;
    }
    // One lost object cancels the whole call, before runWithArgs sees the other arguments.
    for (const Arg& a : args)
        if (a.lostItsObject()) return false;
    runWithArgs(target, args);
    return true;
}

void EventList::Invoke() const {
    // Copy the bindings: a handler may change the list it was called from.
    const std::vector<EventBinding> calls = bindings;
    for (const EventBinding& b : calls) {
        Component* c = b.target.get();
        // Tested right before each call, so a target that an earlier handler destroyed is skipped.
        if (!c || !b.operation || c->IsDestroyRequested()) continue;
        if (b.moreArgs.empty()) {
            b.operation->Invoke(*c, b.arg);
            continue;
        }
        std::vector<Arg> args;
        args.reserve(1 + b.moreArgs.size());
        // b.arg goes first because ArgKindAt(0) is checked against it.
        args.push_back(b.arg);
        args.insert(args.end(), b.moreArgs.begin(), b.moreArgs.end());
        b.operation->Invoke(*c, args);
    }
    // Copied only after the bindings have run: a listener added by a binding is called in this
    // same pass, one added by a listener waits for the next Invoke.
    const std::vector<std::function<void()>> listeners = listeners_;
    for (const auto& l : listeners) l();
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const FieldInfo& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const OperationInfo& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

namespace detail {
// Stores indices into fields, so it must run again if their order changes; clearing first makes a
// repeat harmless. If only fields 1 and 2 hold references, refFields is {1, 2}.
void FinishTypeInfo(TypeInfo& info) {
    info.refFields.clear();
    for (std::size_t i = 0; i < info.fields.size(); ++i)
        if (info.fields[i].holdsRefs()) info.refFields.push_back(i);
}
}  // namespace detail

Registry& Registry::Global() {
    // Built on first use, so types can be registered during static initialization in whatever
    // order that happens.
    static Registry registry;
    return registry;
}

// Keeps the address, not a copy, so the type must outlive its use through the registry. Adding the
// same object twice does nothing; for a different object with a taken name, the first one stays.
void Registry::Add(const TypeInfo& type) {
    for (const TypeInfo* t : types_)
        if (t == &type) return;
    if (const TypeInfo* same = Find(type.name)) {
        Debug::LogError("Registry: two component types are named " + same->name);
        return;
    }
    types_.push_back(&type);
}

const TypeInfo* Registry::Find(std::string_view name) const {
    for (const TypeInfo* t : types_)
        if (t->name == name) return t;
    return nullptr;
}

}  // namespace drelk

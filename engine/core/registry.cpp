/*
 * Looks up component types, fields and operations by name, and runs the operations that event
 * lists are bound to. The registry keeps pointers to TypeInfo objects it does not own, so a
 * registered type must outlive every lookup. An event passes each usable binding to its operation,
 * which checks the argument's kind before calling the stored function. Searches are linear and
 * give null when nothing matches.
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

bool OperationInfo::Invoke(Component& target, const Arg& arg) const {
    // A None operation accepts an argument of whatever kind. Int passes for Float, but Float does
    // not pass for Int.
    const bool ok = arg.kind == argKind || argKind == ArgKind::None ||
                    (argKind == ArgKind::Float && arg.kind == ArgKind::Int);
    if (!ok) {
        Debug::LogError("operation " + name + " of " + target.Type().name + " takes " + ArgKindName(argKind) +
                        ", not " + ArgKindName(arg.kind));
        return false;
    }
    // An Int given to a Float operation arrives here unconverted, still marked Int, so `run` must
    // cope with both kinds.
    run(target, arg);
    return true;
}

void EventList::Invoke() const {
    // Copy the bindings: a handler may change the list it was called from.
    const std::vector<EventBinding> calls = bindings;
    for (const EventBinding& b : calls) {
        Component* c = b.target.get();
        if (!c || !b.operation || c->IsDestroyRequested()) continue;
        // The result is ignored, so a refused argument does not stop the later bindings.
        b.operation->Invoke(*c, b.arg);
    }
    // Copied only after the bindings have run, so a listener one of them adds is still called in
    // this pass; one added by a listener waits for the next.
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
void FinishTypeInfo(TypeInfo& info) {
    // Clearing first makes a repeated call rebuild the list instead of doubling it. Positions are
    // stored, so with references in fields 0 and 2 it becomes {0, 2}; it must be rebuilt if the
    // fields change order.
    info.refFields.clear();
    for (std::size_t i = 0; i < info.fields.size(); ++i)
        if (info.fields[i].holdsRefs()) info.refFields.push_back(i);
}
}  // namespace detail

Registry& Registry::Global() {
    static Registry registry;
    return registry;
}

void Registry::Add(const TypeInfo& type) {
    // Adding the same object again is silently accepted; a different object with a taken name is
    // logged and dropped, and the first stays.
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

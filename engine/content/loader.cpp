// The content loader.
//
// Sections: JSON reading · limits · values · objects · templates · scenes · Content.
#include "engine/content/loader.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/content/json_read.h"
#include "engine/core/access.h"
#include "engine/core/file_read.h"
#include "engine/core/world.h"
#include "platform/engine/log.h"
#include "platform/engine/registry.h"

namespace drelk {

using json = nlohmann::ordered_json;
using A = EngineAccess;

std::string ContentError::Format() const { return FormatFault(file, objectPath, field, message); }

// --- JSON reading -----------------------------------------------------------------------------

namespace {

// is_number() is also true for integers, so the integer test has to come first for the message to
// tell the two apart.
std::string TypeOf(const json& v) {
    if (v.is_null()) return "null";
    if (v.is_boolean()) return "a bool";
    if (v.is_number_integer()) return "an integer";
    if (v.is_number()) return "a number";
    if (v.is_string()) return "a string";
    if (v.is_array()) return "a list";
    return "an object";
}

}  // namespace

// --- limits -----------------------------------------------------------------------------------

namespace {

// Objects nest at most this deep (templates' copies included): every walk over a tree of objects
// is recursive, and a file of 12,000 nested children would overflow the stack.
constexpr int kMaxObjectDepth = 64;
// A content folder is small; a walk that finds more than this is in the wrong folder ("/").
constexpr std::size_t kMaxFolderEntries = 20000;
constexpr std::size_t kMaxContentBytes = 128u << 20;

std::string Number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// A JSON number as a float, refused (not turned into infinity) beyond the float range.
bool FloatOf(const json& v, float& out) {
    if (!v.is_number()) return false;
    const double d = v.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > FLT_MAX) return false;
    out = static_cast<float>(d);
    return true;
}

// Why a value that should hold numbers was refused: a number beyond the float range is named,
// anything else gets `otherwise`.
std::string NumberProblem(const json& v, const std::string& otherwise) {
    const auto beyond = [](const json& n) {
        float f = 0;
        return n.is_number() && !FloatOf(n, f);
    };
    if (beyond(v)) return "the number " + v.dump() + " is beyond the float range";
    if (v.is_array())
        for (const json& e : v)
            if (beyond(e)) return "the number " + e.dump() + " is beyond the float range";
    return otherwise;
}

// The first control character of a name, or -1: names go into paths and messages, where a NUL
// would cut the text short.
int ControlCharIn(const std::string& s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return static_cast<unsigned char>(c);
    return -1;
}

std::string ControlCharProblem(int c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04x", c);
    return std::string("a name cannot hold control characters (it holds ") + buf + ")";
}

// Checks every number of `v` against a field's range. Refused values are named with the range.
bool InRange(const FieldInfo& f, const json& v, std::string& problem) {
    if (!f.hasRange) return true;
    if (v.is_number()) {
        const double d = v.get<double>();
        if (d >= f.rangeMin && d <= f.rangeMax) return true;
        problem = "must be from " + Number(f.rangeMin) + " to " + Number(f.rangeMax) + ", not " + v.dump();
        return false;
    }
    if (v.is_array())
        for (const json& e : v)
            if (!InRange(f, e, problem)) return false;
    return true;
}

// The height of an object's subtree (1 for a leaf).
int Height(const GameObject& g) {
    int h = 0;
    const Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) h = std::max(h, Height(*t->GetChild(i)->gameObject()));
    return h + 1;
}

int DepthOf(const Transform* parent) {
    int d = 0;
    for (const Transform* t = parent; t; t = t->parent()) ++d;
    return d;
}

std::map<FieldFile, FileCheck>& FileChecks() {
    static std::map<FieldFile, FileCheck> checks;
    return checks;
}

}  // namespace

void Content::SetFileCheck(FieldFile kind, FileCheck check) { FileChecks()[kind] = std::move(check); }

// --- the loader's state -----------------------------------------------------------------------

struct Content::Impl {
    struct TemplateEntry {
        std::string file;
        const json* desc = nullptr;
        RefBase root;
        bool instanceRooted = false;
        bool built = false;
        // Built when first copied or looked up: no other template copies it or points at it,
        // so nothing else needs its objects before then (the levels, most of the content).
        bool pending = false;
    };
    struct SceneEntry {
        std::string file;
        // The "objects" list inside the scene's document in `docs`, read again each time the scene
        // is built.
        const json* objects = nullptr;
    };
    std::map<std::string, json> docs;                // file -> document
    std::map<std::string, TemplateEntry> templates;  // name -> entry
    std::vector<std::string> templateOrder;          // build order
    std::map<int, SceneEntry> scenes;
    std::string folder;                          // files named by fields are read from here
    World* world = nullptr;                      // where the templates live
    bool buildOnFirstUse = false;
    // Roots of the templates still to be built, for the copy hook's look-up.
    std::unordered_map<const GameObject*, std::string> pendingRoots;
    std::map<std::string, std::string> checked;  // file -> problem ("" when good)
    // Component types by name, as found in the registry (a registry lookup walks every type;
    // content names a few dozen types tens of thousands of times).
    std::unordered_map<std::string, const TypeInfo*> types;

    const TypeInfo* FindType(const std::string& name) {
        const auto it = types.find(name);
        if (it != types.end()) return it->second;
        const TypeInfo* t = Registry::Global().Find(name);
        types.emplace(name, t);
        return t;
    }
};

namespace {

// One build of one file's objects (a template or a scene).
struct Build {
    Build(World& w, Content::Impl& i, std::string f, bool tmpl, std::vector<ContentError>* errs)
        : world(w), impl(i), file(std::move(f)), asTemplate(tmpl), errors(errs) {}
    World& world;
    Content::Impl& impl;
    std::string file;
    bool asTemplate = false;
    std::vector<ContentError>* errors = nullptr;  // null once content is known good

    std::unordered_map<std::string, GameObject*> paths;  // "Root/Child" -> object
    // One component whose fields are still to be assigned, with its JSON description and the
    // object path used in messages.
    struct FieldWork {
        const json* desc;
        RefBase component;
        std::string path;
    };
    // Filled while objects are created and worked off by ApplyFieldWork afterwards. The delay lets
    // a component on the first object refer to the last object of the file, whose path is not
    // known yet when the component is made.
    std::vector<FieldWork> work;

    bool failed = false;
    // Records the fault and returns, so the caller decides whether to go on; most go on, to report
    // several faults in one load. Paths come in as "Root/Child" and are reported as "/Root/Child".
    void Fail(const std::string& path, const std::string& field, const std::string& message) {
        failed = true;
        if (errors) errors->push_back({file, path.empty() ? "" : "/" + path, field, message});
    }

    // Only a parentless object of a template build is registered as a template. Its descendants
    // are ordinary objects that belong to the template through their parent.
    GameObject* NewObject(const std::string& name, Transform* parent) {
        return asTemplate && !parent ? world.NewTemplateObject(name, nullptr) : world.NewObject(name, parent);
    }
};

bool ReadVector(const json& v, int n, float* out) {
    if (!v.is_array() || static_cast<int>(v.size()) != n) return false;
    for (int i = 0; i < n; ++i)
        if (!FloatOf(v[static_cast<std::size_t>(i)], out[i])) return false;
    return true;
}

// Takes "#rrggbb", "#rrggbbaa", or a list of 3 or 4 numbers. Hex pairs are divided by 255, so
// "#ff8000" becomes about (1, 0.5, 0) with alpha 1, while list numbers are used as they stand,
// without scaling or clamping.
bool ReadColor(const json& v, Color& c) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        unsigned vals[4] = {0, 0, 0, 255};
        // The bound works out to one pass per hex pair: 7 characters give i < 3 and leave alpha at
        // 255, 9 characters give i < 4 and read alpha too.
        for (std::size_t i = 0; i + 1 < s.size() / 2 + 1 && i < 4; ++i) {
            if (1 + i * 2 + 2 > s.size()) break;
            const std::string hex = s.substr(1 + i * 2, 2);
            // std::stoul throws when it finds no digits and would accept a sign, as in "+f", so
            // the pair is checked before it is converted.
            if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
            vals[i] = static_cast<unsigned>(std::stoul(hex, nullptr, 16));
        }
        c = {vals[0] / 255.0f, vals[1] / 255.0f, vals[2] / 255.0f, vals[3] / 255.0f};
        return true;
    }
    // Alpha starts at 1 for the three-number form, which does not write the fourth element.
    float f[4] = {0, 0, 0, 1};
    if (v.is_array() && v.size() == 3 && ReadVector(v, 3, f)) {
        c = {f[0], f[1], f[2], 1};
        return true;
    }
    if (ReadVector(v, 4, f)) {
        c = {f[0], f[1], f[2], f[3]};
        return true;
    }
    return false;
}

// --- values -----------------------------------------------------------------------------------

GameObject* ResolveObject(Build& b, const json& v, const std::string& path, const std::string& field, bool& ok) {
    // Null is a legal value for a reference, so the returned pointer alone cannot signal a fault.
    // Callers must test `ok`: null with `ok` true means "refers to nothing", null with `ok` false
    // means a fault has already been reported.
    ok = true;
    if (v.is_null()) return nullptr;
    if (v.is_object() && v.contains("ref") && v["ref"].is_string()) {
        std::string p = v["ref"].get<std::string>();
        // "/Root/Child" and "Root/Child" name the same object, since the keys of `paths` carry no
        // leading slash.
        if (!p.empty() && p[0] == '/') p = p.substr(1);
        // The search covers this build's own file only, and only objects made so far, which is why
        // references are resolved after the nodes are built.
        auto it = b.paths.find(p);
        if (it == b.paths.end()) {
            b.Fail(path, field, "dangling reference '" + p + "': no object has that path in this file");
            ok = false;
            return nullptr;
        }
        return it->second;
    }
    if (v.is_object() && v.contains("template") && v["template"].is_string()) {
        const std::string name = v["template"].get<std::string>();
        auto it = b.impl.templates.find(name);
        // Pointing at a template needs just its root object, so unlike the copying in BuildNode
        // this does not ask whether the template is `built`.
        GameObject* root = it == b.impl.templates.end() ? nullptr : static_cast<GameObject*>(it->second.root.Resolve());
        if (!root) {
            b.Fail(path, field, "dangling reference: there is no template named '" + name + "'");
            ok = false;
        }
        return root;
    }
    b.Fail(path, field, "expected a reference (null, {\"ref\": path} or {\"template\": name}), got " + TypeOf(v));
    ok = false;
    return nullptr;
}

Component* ResolveComponent(Build& b, const json& v, const TypeInfo* fieldType, const std::string& path,
                            const std::string& field, bool& ok) {
    GameObject* obj = ResolveObject(b, v, path, field, ok);
    if (!ok || !obj) return nullptr;
    const TypeInfo* want = fieldType;
    if (v.contains("component")) {
        const json& c = v["component"];
        const TypeInfo* named = c.is_string() ? b.impl.FindType(c.get<std::string>()) : nullptr;
        if (!named) {
            b.Fail(path, field, "unknown component type " + (c.is_string() ? "'" + c.get<std::string>() + "'" : TypeOf(c)));
            ok = false;
            return nullptr;
        }
        if (fieldType && !named->IsA(*fieldType)) {
            b.Fail(path, field, "component " + named->name + " is not a " + fieldType->name);
            ok = false;
            return nullptr;
        }
        want = named;
    }
    Component* comp = want ? obj->GetComponent(*want) : nullptr;
    if (!comp) {
        b.Fail(path, field, "dangling reference: object '" + obj->name() + "' has no " + (want ? want->name : "component"));
        ok = false;
    }
    return comp;
}

// An integer of `v` within [lo, hi] (JSON integers can be far wider than an int: a value out of
// range is refused, never truncated).
bool IntIn(const json& v, long long lo, long long hi, int& out) {
    if (!v.is_number_integer()) return false;
    // Unsigned values are compared before the conversion below, which would wrap the largest ones.
    // 18446744073709551615 would turn into -1 and pass a range that allows negatives. The cast of
    // `hi` relies on callers passing an upper bound of 0 or more.
    if (v.is_number_unsigned() && v.get<unsigned long long>() > static_cast<unsigned long long>(hi)) return false;
    const long long n = v.get<long long>();
    if (n < lo || n > hi) return false;
    out = static_cast<int>(n);
    return true;
}

bool ReadArg(Build& b, const json& v, ArgKind kind, Arg& out, const std::string& path, const std::string& field) {
    switch (kind) {
        case ArgKind::None: return true;
        case ArgKind::Bool:
            if (!v.is_boolean()) break;
            out = Arg::Bool(v.get<bool>());
            return true;
        case ArgKind::Int: {
            int n = 0;
            if (!IntIn(v, INT32_MIN, INT32_MAX, n)) break;
            out = Arg::Int(n);
            return true;
        }
        case ArgKind::Float: {
            float f = 0;
            if (!FloatOf(v, f)) break;
            out = Arg::Float(f);
            return true;
        }
        case ArgKind::String:
            if (!v.is_string()) break;
            out = Arg::String(v.get<std::string>());
            return true;
        case ArgKind::Object: {
            bool ok = true;
            GameObject* g = ResolveObject(b, v, path, field, ok);
            if (!ok) return false;
            out = Arg::Object(g);
            return true;
        }
        case ArgKind::Vector3: {
            // [x, y, z], or {"positionOf": reference}: that object's position when the binding runs.
            if (v.is_array() && v.size() == 3 && v[0].is_number() && v[1].is_number() && v[2].is_number()) {
                out = Arg::Vector({v[0].get<float>(), v[1].get<float>(), v[2].get<float>()});
                return true;
            }
            if (v.is_object() && v.size() == 1 && v.contains("positionOf")) {
                bool ok = true;
                GameObject* g = ResolveObject(b, v["positionOf"], path, field + ".positionOf", ok);
                if (!ok) return false;
                if (!g) {
                    b.Fail(path, field + ".positionOf", "a position needs an object, not null");
                    return false;
                }
                out = Arg::PositionOf(g);
                return true;
            }
            b.Fail(path, field,
                   "the operation takes vector3 ([x, y, z] or {\"positionOf\": reference}), got " + TypeOf(v));
            return false;
        }
    }
    b.Fail(path, field, NumberProblem(v, std::string("the operation takes ") + ArgKindName(kind) + ", got " + TypeOf(v)));
    return false;
}

// The arguments of one binding: "arg" (an operation of one argument) or "args" (a list, one per
// argument, in order; any operation that takes arguments). An operation without arguments
// ignores "arg", as it always has.
bool ReadBindingArgs(Build& b, const json& e, const OperationInfo& info, EventBinding& binding,
                     const std::string& path, const std::string& f) {
    const std::size_t arity = info.arity();
    const std::string op = info.name;
    if (e.contains("arg") && e.contains("args")) {
        b.Fail(path, f, "a binding gives \"arg\" or \"args\", not both");
        return false;
    }
    if (arity == 0) {
        if (e.contains("args") && !(e["args"].is_array() && e["args"].empty())) {
            b.Fail(path, f + ".args", "operation " + op + " takes no argument");
            return false;
        }
        return true;
    }
    if (e.contains("args")) {
        const json& list = e["args"];
        if (!list.is_array() || list.size() != arity) {
            b.Fail(path, f + ".args",
                   "operation " + op + " takes " + std::to_string(arity) + (arity == 1 ? " argument (" : " arguments (") +
                       info.ArgKindsText() + "), got " + (list.is_array() ? std::to_string(list.size()) : TypeOf(list)));
            return false;
        }
        std::vector<Arg> args(arity);
        for (std::size_t i = 0; i < arity; ++i)
            if (!ReadArg(b, list[i], info.ArgKindAt(i), args[i], path, f + ".args[" + std::to_string(i) + "]"))
                return false;
        binding.arg = args.front();
        binding.moreArgs.assign(args.begin() + 1, args.end());
        return true;
    }
    if (!e.contains("arg")) {
        b.Fail(path, f + ".arg",
               "operation " + op + (arity == 1 ? " needs an argument (" : " needs its arguments as \"args\" (") +
                   info.ArgKindsText() + ")");
        return false;
    }
    if (arity > 1) {
        b.Fail(path, f + ".arg",
               "operation " + op + " takes " + std::to_string(arity) + " arguments (" + info.ArgKindsText() +
                   "): give them as \"args\": [...]");
        return false;
    }
    return ReadArg(b, e["arg"], info.argKind, binding.arg, path, f + ".arg");
}

bool ReadEventList(Build& b, const json& v, EventList& list, const std::string& path, const std::string& field) {
    if (!v.is_array()) {
        b.Fail(path, field, "expected an event list (a list of bindings), got " + TypeOf(v));
        return false;
    }
    list.bindings.clear();
    bool allOk = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
        const std::string f = field + "[" + std::to_string(i) + "]";
        const json& e = v[i];
        if (!e.is_object() || !e.contains("target") || !e.contains("op") || !e["op"].is_string()) {
            b.Fail(path, f, "a binding needs \"target\" and \"op\"");
            allOk = false;
            continue;
        }
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "op" && it.key() != "arg" &&
                it.key() != "args") {
                b.Fail(path, f, "unknown key '" + it.key() + "' in a binding");
                allOk = false;
            }
        bool ok = true;
        GameObject* target = ResolveObject(b, e["target"], path, f + ".target", ok);
        if (!ok) {
            allOk = false;
            continue;
        }
        if (!target) {
            b.Fail(path, f + ".target", "a binding's target cannot be null");
            allOk = false;
            continue;
        }
        const std::string op = e["op"].get<std::string>();
        Component* comp = nullptr;
        if (e.contains("component")) {
            const json& c = e["component"];
            const TypeInfo* t = c.is_string() ? b.impl.FindType(c.get<std::string>()) : nullptr;
            if (!t) {
                b.Fail(path, f + ".component", "unknown component type");
                allOk = false;
                continue;
            }
            comp = target->GetComponent(*t);
            if (!comp) {
                b.Fail(path, f + ".component", "object '" + target->name() + "' has no " + t->name);
                allOk = false;
                continue;
            }
        } else {
            for (const auto& c : target->components())
                if (c->Type().FindOperation(op)) {
                    comp = c.get();
                    break;
                }
        }
        const OperationInfo* info = comp ? comp->Type().FindOperation(op) : nullptr;
        if (!info) {
            b.Fail(path, f + ".op", "no component of '" + target->name() + "' has an operation named '" + op + "'");
            allOk = false;
            continue;
        }
        EventBinding binding;
        binding.target = comp;
        binding.operation = info;
        if (!ReadBindingArgs(b, e, *info, binding, path, f)) {
            allOk = false;
            continue;
        }
        list.bindings.push_back(std::move(binding));
    }
    return allOk;
}

// "A, B or C": an enum's names, for messages.
std::string NamesText(const std::vector<EnumName>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += i + 1 == names.size() ? " or " : ", ";
        out += names[i].name;
    }
    return out;
}

// An enum field's value: one of its names, or the number of one of them. Anything else is
// refused with the names, so a typo in content says what it could have been.
bool AssignEnum(Build& b, const std::vector<EnumName>& names, int& out, const json& v, const std::string& path,
                const std::string& field) {
    if (v.is_string()) {
        const std::string& name = v.get_ref<const std::string&>();
        for (const EnumName& n : names)
            if (name == n.name) {
                out = n.value;
                return true;
            }
        b.Fail(path, field, "unknown name '" + name + "': the names are " + NamesText(names));
        return false;
    }
    int n = 0;
    if (IntIn(v, INT32_MIN, INT32_MAX, n))
        for (const EnumName& e : names)
            if (e.value == n) {
                out = n;
                return true;
            }
    b.Fail(path, field,
           NumberProblem(v, "expected " + NamesText(names) + " (or its number), got " + (v.is_number() ? v.dump() : TypeOf(v))));
    return false;
}

bool AssignValue(Build& b, FieldKind kind, const TypeInfo* (*refType)(), const std::vector<EnumName>* names, void* at,
                 const json& v, const std::string& path, const std::string& field) {
    auto wrong = [&] {
        b.Fail(path, field, NumberProblem(v, std::string("expected ") + FieldKindName(kind) + ", got " + TypeOf(v)));
        return false;
    };
    switch (kind) {
        case FieldKind::Bool:
            if (!v.is_boolean()) return wrong();
            *static_cast<bool*>(at) = v.get<bool>();
            return true;
        case FieldKind::Int: {
            if (names) return AssignEnum(b, *names, *static_cast<int*>(at), v, path, field);
            if (!v.is_number_integer()) return wrong();
            const long long n = v.is_number_unsigned() && v.get<unsigned long long>() > 0x7fffffffULL
                                    ? (1LL << 40)
                                    : v.get<long long>();
            if (n < INT32_MIN || n > INT32_MAX) {
                b.Fail(path, field, "the integer " + v.dump() + " is out of range");
                return false;
            }
            *static_cast<int*>(at) = static_cast<int>(n);
            return true;
        }
        case FieldKind::Float:
            if (!FloatOf(v, *static_cast<float*>(at))) return wrong();
            return true;
        case FieldKind::String:
            if (!v.is_string()) return wrong();
            *static_cast<std::string*>(at) = v.get<std::string>();
            return true;
        case FieldKind::Vector2: {
            float f[2];
            if (!ReadVector(v, 2, f)) return wrong();
            *static_cast<Vector2*>(at) = {f[0], f[1]};
            return true;
        }
        case FieldKind::Vector3: {
            float f[3];
            if (!ReadVector(v, 3, f)) return wrong();
            *static_cast<Vector3*>(at) = {f[0], f[1], f[2]};
            return true;
        }
        case FieldKind::Quaternion: {
            float f[3];
            if (!ReadVector(v, 3, f)) return wrong();
            *static_cast<Quaternion*>(at) = Quaternion::Euler(f[0], f[1], f[2]);
            return true;
        }
        case FieldKind::Color: {
            Color c;
            if (!ReadColor(v, c)) return wrong();
            *static_cast<Color*>(at) = c;
            return true;
        }
        case FieldKind::ObjectRef: {
            bool ok = true;
            GameObject* g = ResolveObject(b, v, path, field, ok);
            if (ok) *static_cast<Ref<GameObject>*>(at) = g;
            return ok;
        }
        case FieldKind::TransformRef: {
            bool ok = true;
            GameObject* g = ResolveObject(b, v, path, field, ok);
            if (ok) *static_cast<Ref<Transform>*>(at) = g ? g->transform() : nullptr;
            return ok;
        }
        case FieldKind::ComponentRef: {
            bool ok = true;
            Component* c = ResolveComponent(b, v, refType ? refType() : nullptr, path, field, ok);
            if (ok) static_cast<RefBase&>(*static_cast<Ref<Component>*>(at)) = c ? c->handle() : RefBase{};
            return ok;
        }
        case FieldKind::EventList: return ReadEventList(b, v, *static_cast<EventList*>(at), path, field);
        case FieldKind::List: break;
    }
    return wrong();
}

bool AssignListField(Build& b, const FieldInfo& f, void* at, const json& v, const std::string& path,
                     const std::string& field);

// A file named by a field, checked once per load. Without a folder (content given as text, in
// tests) there is nothing on disk to check.
std::string CheckFile(Build& b, FieldFile kind, const std::string& name) {
    if (b.impl.folder.empty() || !b.errors) return "";
    const auto known = b.impl.checked.find(name);
    if (known != b.impl.checked.end()) return known->second;
    std::string problem;
    const auto check = FileChecks().find(kind);
    if (check != FileChecks().end() && check->second) {
        const std::string full = name.front() == '/' ? name : b.impl.folder + "/" + name;
        problem = check->second(full);
        if (!problem.empty()) problem = "'" + name + "' " + problem;
    }
    b.impl.checked[name] = problem;
    return problem;
}

bool AssignField(Build& b, Component& c, const FieldInfo& f, const json& v, const std::string& path) {
    const std::string field = c.Type().name + "." + f.name;
    void* at = f.address(c);
    if (std::string problem; !InRange(f, v, problem)) {
        b.Fail(path, field, problem);
        return false;
    }
    if (f.file != FieldFile::None && v.is_string() && !v.get_ref<const std::string&>().empty()) {
        if (const std::string problem = CheckFile(b, f.file, v.get<std::string>()); !problem.empty()) {
            b.Fail(path, field, problem);
            return false;
        }
    }
    if (f.makesCopies) {
        // A pool whose prefab is its own object (or one that holds it) copies the copy as soon as
        // the copy wakes, until the stack runs out.
        const bool ok = f.kind == FieldKind::List ? AssignListField(b, f, at, v, path, field)
                                                  : AssignValue(b, f.kind, f.refType, f.enumNames, at, v, path, field);
        if (!ok) return false;
        bool self = false;
        f.forEachRef(c, [&](RefBase& r) {
            const auto* g = dynamic_cast<const GameObject*>(r.Resolve());
            for (const Transform* t = c.transform(); g && t && !self; t = t->parent()) self = t->gameObject() == g;
        });
        if (self) b.Fail(path, field, "names its own object or one that holds it: each copy would copy itself again");
        return !self;
    }
    if (f.kind != FieldKind::List) return AssignValue(b, f.kind, f.refType, f.enumNames, at, v, path, field);
    return AssignListField(b, f, at, v, path, field);
}

bool AssignListField(Build& b, const FieldInfo& f, void* at, const json& v, const std::string& path,
                     const std::string& field) {
    if (!v.is_array()) {
        b.Fail(path, field, std::string("expected a list of ") + FieldKindName(f.elementKind) + ", got " + TypeOf(v));
        return false;
    }
    f.listResize(at, v.size());
    bool ok = true;
    for (std::size_t i = 0; i < v.size(); ++i)
        ok = AssignValue(b, f.elementKind, f.refType, f.enumNames, f.listAt(at, i), v[i], path,
                         field + "[" + std::to_string(i) + "]") &&
             ok;
    return ok;
}

// --- objects ----------------------------------------------------------------------------------

// The keys an object description may have (every object has a few: a short list beats a tree).
bool IsObjectKey(const std::string& key) {
    static constexpr std::string_view kKeys[] = {"name",  "components", "children", "position", "rotation", "scale",
                                                 "template", "tag",    "layer",    "active",   "edit",     "remove"};
    for (const std::string_view k : kKeys)
        if (key == k) return true;
    return false;
}

void BuildNode(Build& b, const json& d, Transform* parent, const std::string& parentPath, GameObject* precreated);
void BuildPendingTemplate(Content::Impl& im, const std::string& name, std::vector<ContentError>* errors);

void BuildChildren(Build& b, const json& list, Transform* parent, const std::string& parentPath, const std::string& where) {
    if (!list.is_array()) {
        b.Fail(parentPath, where, "expected a list of objects, got " + TypeOf(list));
        return;
    }
    for (const json& d : list) BuildNode(b, d, parent, parentPath, nullptr);
}

// Creates the component objects of a node (fields come later, once every path exists).
void CreateComponents(Build& b, const json& d, GameObject& obj, const std::string& path, bool instance,
                      bool componentsExist) {
    if (!d.contains("components")) return;
    const json& list = d["components"];
    if (!list.is_array()) {
        b.Fail(path, "components", "expected a list of components, got " + TypeOf(list));
        return;
    }
    std::size_t ordinal = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const json& cd = list[i];
        const std::string where = "components[" + std::to_string(i) + "]";
        if (!cd.is_object() || !cd.contains("type") || !cd["type"].is_string()) {
            b.Fail(path, where, "a component needs a \"type\" name");
            continue;
        }
        const std::string typeName = cd["type"].get<std::string>();
        const TypeInfo* type = b.impl.FindType(typeName);
        if (!type) {
            b.Fail(path, where + ".type", "unknown component type '" + typeName + "'");
            continue;
        }
        if (!type->create) {
            b.Fail(path, where + ".type", "component type '" + typeName + "' cannot be created from content");
            continue;
        }
        Component* c = nullptr;
        if (componentsExist) {
            const auto& comps = obj.components();
            c = ordinal < comps.size() ? comps[ordinal].get() : nullptr;
            ++ordinal;
        } else if (instance) {
            // The n-th entry of a type changes the copy's n-th component of that type; past the
            // copy's own, it adds one.
            std::size_t before = 0;
            for (std::size_t j = 0; j < i; ++j)
                if (list[j].is_object() && list[j].contains("type") && list[j]["type"] == cd["type"]) ++before;
            for (const auto& existing : obj.components())
                if (&existing->Type() == type && before-- == 0) {
                    c = existing.get();
                    break;
                }
        }
        if (!c) c = b.world.AddComponentTo(obj, *type);
        if (!c) continue;
        if (cd.contains("enabled")) {
            if (!cd["enabled"].is_boolean()) b.Fail(path, typeName + ".enabled", "expected a bool, got " + TypeOf(cd["enabled"]));
            else A::Enabled(*c) = cd["enabled"].get<bool>();
        }
        b.work.push_back({&cd, c->handle(), path});
    }
}

void ApplyObjectProps(Build& b, const json& d, GameObject& obj, const std::string& path) {
    if (d.contains("tag")) {
        if (d["tag"].is_string()) obj.SetTag(d["tag"].get<std::string>());
        else b.Fail(path, "tag", "expected a string, got " + TypeOf(d["tag"]));
    }
    if (d.contains("layer")) {
        const json& l = d["layer"];
        int layer = 0;
        if (IntIn(l, 0, 31, layer)) obj.SetLayer(layer);
        else b.Fail(path, "layer", "expected a layer number 0-31, got " + (l.is_number() ? l.dump() : TypeOf(l)));
    }
    if (d.contains("active")) {
        if (d["active"].is_boolean()) A::ActiveSelf(obj) = d["active"].get<bool>();
        else b.Fail(path, "active", "expected a bool, got " + TypeOf(d["active"]));
    }
    float f[3];
    if (d.contains("position")) {
        if (ReadVector(d["position"], 3, f)) obj.transform()->SetLocalPosition({f[0], f[1], f[2]});
        else b.Fail(path, "position", NumberProblem(d["position"], "expected 3 numbers, got " + TypeOf(d["position"])));
    }
    if (d.contains("rotation")) {
        if (ReadVector(d["rotation"], 3, f)) obj.transform()->SetLocalRotation(Quaternion::Euler(f[0], f[1], f[2]));
        else b.Fail(path, "rotation", NumberProblem(d["rotation"], "expected 3 Euler angles in degrees, got " + TypeOf(d["rotation"])));
    }
    if (d.contains("scale")) {
        if (ReadVector(d["scale"], 3, f)) obj.transform()->SetLocalScale({f[0], f[1], f[2]});
        else b.Fail(path, "scale", NumberProblem(d["scale"], "expected 3 numbers, got " + TypeOf(d["scale"])));
    }
}

// The first child of `obj` named `name`, or null.
GameObject* ChildNamed(GameObject& obj, const std::string& name) {
    const Transform* t = obj.transform();
    for (int i = 0; i < t->childCount(); ++i)
        if (t->GetChild(i)->gameObject()->name() == name) return t->GetChild(i)->gameObject();
    return nullptr;
}

void ChangeCopy(Build& b, const json& d, GameObject& obj, const std::string& path);

// One entry of "edit": a child the copy brought along, changed in place (where it stands among
// its siblings, with its own components and children kept unless the entry changes them). Its
// "name" may be a path ("Body/Hips/Chest") to reach a child further down in one entry.
void EditCopiedChild(Build& b, const json& e, GameObject& obj, const std::string& path, const std::string& where) {
    if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get_ref<const std::string&>().empty()) {
        b.Fail(path, where, "an edit names the copied child it changes (\"name\")");
        return;
    }
    const std::string& name = e["name"].get_ref<const std::string&>();
    if (e.contains("template")) {
        b.Fail(path, where + ".template", "an edit changes a copied child; a new copy goes under \"children\"");
        return;
    }
    GameObject* child = &obj;
    for (std::size_t from = 0; child && from <= name.size();) {
        const std::size_t to = std::min(name.find('/', from), name.size());
        child = ChildNamed(*child, name.substr(from, to - from));
        from = to + 1;
    }
    if (!child) {
        b.Fail(path, where + ".name", "the copy has no child '" + name + "' to edit");
        return;
    }
    const std::string childPath = path + "/" + name;
    for (auto it = e.begin(); it != e.end(); ++it)
        if (!IsObjectKey(it.key())) b.Fail(childPath, it.key(), "unknown key '" + it.key() + "'");
    ApplyObjectProps(b, e, *child, childPath);
    CreateComponents(b, e, *child, childPath, true, false);
    ChangeCopy(b, e, *child, childPath);
    if (e.contains("children")) BuildChildren(b, e["children"], child->transform(), childPath, "children");
}

// What an object that came from a copy changes in the copy's own children: "remove" drops
// them by name (first), "edit" changes them by name; "children" (elsewhere) adds new ones.
void ChangeCopy(Build& b, const json& d, GameObject& obj, const std::string& path) {
    if (d.contains("remove")) {
        const json& list = d["remove"];
        if (!list.is_array()) b.Fail(path, "remove", "expected a list of child names, got " + TypeOf(list));
        for (std::size_t i = 0; list.is_array() && i < list.size(); ++i) {
            const std::string where = "remove[" + std::to_string(i) + "]";
            GameObject* child = list[i].is_string() ? ChildNamed(obj, list[i].get<std::string>()) : nullptr;
            if (!child) {
                b.Fail(path, where,
                       list[i].is_string() ? "the copy has no child named '" + list[i].get<std::string>() + "' to remove"
                                           : "expected a child's name, got " + TypeOf(list[i]));
                continue;
            }
            // Its paths go with it, so a child added under the same name takes them.
            const std::string gone = path + "/" + child->name();
            for (auto it = b.paths.begin(); it != b.paths.end();) {
                const std::string& p = it->first;
                const bool under = p.compare(0, gone.size(), gone) == 0 && (p.size() == gone.size() || p[gone.size()] == '/');
                it = under ? b.paths.erase(it) : std::next(it);
            }
            DestroyImmediate(child);
        }
    }
    if (d.contains("edit")) {
        const json& list = d["edit"];
        if (!list.is_array()) b.Fail(path, "edit", "expected a list of edits to copied children, got " + TypeOf(list));
        for (std::size_t i = 0; list.is_array() && i < list.size(); ++i)
            EditCopiedChild(b, list[i], obj, path, "edit[" + std::to_string(i) + "]");
    }
}

// Records the path of every object under `g` (whose own path is `path`; restored on return),
// depth first in child order; a path already taken keeps its first object.
void IndexCopy(Build& b, GameObject& g, std::string& path) {
    const std::size_t mark = path.size();
    const Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) {
        GameObject& c = *t->GetChild(i)->gameObject();
        path.append(1, '/').append(c.name());
        b.paths.emplace(path, &c);
        IndexCopy(b, c, path);
        path.resize(mark);
    }
}

void BuildNode(Build& b, const json& d, Transform* parent, const std::string& parentPath, GameObject* precreated) {
    if (!d.is_object()) {
        b.Fail(parentPath, "", "expected an object description, got " + TypeOf(d));
        return;
    }
    const bool instance = d.contains("template");
    std::string name;
    if (d.contains("name")) {
        if (!d["name"].is_string() || d["name"].get<std::string>().empty()) {
            b.Fail(parentPath, "name", "expected a non-empty string");
            return;
        }
        name = d["name"].get<std::string>();
    } else if (instance && d["template"].is_string()) {
        name = d["template"].get<std::string>();
    } else {
        b.Fail(parentPath, "name", "an object needs a \"name\"");
        return;
    }
    if (const int c = ControlCharIn(name); c >= 0) {
        b.Fail(parentPath, d.contains("name") ? "name" : "template", ControlCharProblem(c));
        return;
    }
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const int depth = DepthOf(parent) + 1;
    if (depth > kMaxObjectDepth) {
        b.Fail(parentPath, "children", "objects nest more than " + std::to_string(kMaxObjectDepth) + " deep");
        return;
    }
    for (auto it = d.begin(); it != d.end(); ++it)
        if (!IsObjectKey(it.key())) b.Fail(path, it.key(), "unknown key '" + it.key() + "'");

    GameObject* obj = precreated;
    if (!obj && instance) {
        const json& t = d["template"];
        auto it = t.is_string() ? b.impl.templates.find(t.get<std::string>()) : b.impl.templates.end();
        if (it != b.impl.templates.end() && it->second.pending) BuildPendingTemplate(b.impl, it->first, b.errors);
        GameObject* root = it == b.impl.templates.end() ? nullptr : static_cast<GameObject*>(it->second.root.Resolve());
        if (!root || !it->second.built) {
            b.Fail(path, "template", "there is no template named " + (t.is_string() ? "'" + t.get<std::string>() + "'" : TypeOf(t)));
            return;
        }
        if (depth - 1 + Height(*root) > kMaxObjectDepth) {
            b.Fail(path, "template", "a copy of '" + t.get<std::string>() + "' here nests objects more than " +
                                         std::to_string(kMaxObjectDepth) + " deep");
            return;
        }
        obj = b.world.Clone(*root, parent, b.asTemplate && !parent);
        obj->SetName(name);
    } else if (!obj) {
        obj = b.NewObject(name, parent);
    }
    b.paths.emplace(path, obj);
    if (instance) {
        // Paths into the copy's subtree, so content can point inside it.
        std::string p = path;
        IndexCopy(b, *obj, p);
    }
    ApplyObjectProps(b, d, *obj, path);
    CreateComponents(b, d, *obj, path, instance, precreated != nullptr);
    if (instance) {
        ChangeCopy(b, d, *obj, path);
    } else {
        for (const char* key : {"edit", "remove"})
            if (d.contains(key)) b.Fail(path, key, "only a copy of a template has children to change");
    }
    if (d.contains("children")) BuildChildren(b, d["children"], obj->transform(), path, "children");
}

void ApplyFieldWork(Build& b) {
    // Second half of a build, to be run once all nodes of the file exist, because assigning a
    // field may look up any path in it.
    for (const Build::FieldWork& w : b.work) {
        auto* c = static_cast<Component*>(w.component.Resolve());
        // The handle no longer resolves if the component has been destroyed since it was queued.
        if (!c) continue;
        const json& cd = *w.desc;
        for (auto it = cd.begin(); it != cd.end(); ++it) {
            // CreateComponents has dealt with both keys, and they are not fields of the component.
            if (it.key() == "type" || it.key() == "enabled") continue;
            const FieldInfo* f = c->Type().FindField(it.key());
            if (!f) {
                b.Fail(w.path, c->Type().name + "." + it.key(), "component " + c->Type().name + " has no field '" + it.key() + "'");
                continue;
            }
            AssignField(b, *c, *f, it.value(), w.path);
        }
    }
}

/// Builds the objects of a non-derived template whose root (with its components) exists: its
/// subtree and every field, exactly as a build at load would.
void BuildTemplateBody(Content::Impl& im, const std::string& name, std::vector<ContentError>* errors) {
    Content::Impl::TemplateEntry& e = im.templates[name];
    Build b{*im.world, im, e.file, true, errors};
    GameObject* root = static_cast<GameObject*>(e.root.Resolve());
    b.paths[name] = root;
    // The root's components exist already: BuildNode matches them up in order and records
    // their field work.
    BuildNode(b, *e.desc, nullptr, "", root);
    ApplyFieldWork(b);
    e.built = true;
}

void BuildPendingTemplate(Content::Impl& im, const std::string& name, std::vector<ContentError>* errors) {
    Content::Impl::TemplateEntry& e = im.templates[name];
    if (!e.pending) return;
    e.pending = false;
    im.pendingRoots.erase(static_cast<GameObject*>(e.root.Resolve()));
    World* previous = World::Current();
    im.world->MakeCurrent();
    std::vector<ContentError> found;
    BuildTemplateBody(im, name, errors ? errors : &found);
    // Content that reached the game unchecked: say what is wrong rather than play on quietly.
    for (const ContentError& f : found) Debug::LogError("content: " + f.Format());
    if (previous) previous->MakeCurrent();
}

// --- templates --------------------------------------------------------------------------------

// A template reference found in a template's description: where it is and what it names.
struct TemplateMention {
    std::string target;
    std::string objectPath;  // "/Root/Child"
    std::string field;       // "Type.field" or "template" for a copy
};

// Every {"template": name} value inside a component's field value (of component `type`, field
// `key`).
void CollectValueMentions(const json& v, const std::string& objectPath, const std::string& type, const std::string& key,
                          std::vector<TemplateMention>& out) {
    if (v.is_object()) {
        if (const auto t = v.find("template"); t != v.end() && t->is_string())
            out.push_back({t->get<std::string>(), objectPath, type + "." + key});
        for (auto it = v.begin(); it != v.end(); ++it) CollectValueMentions(it.value(), objectPath, type, key, out);
    } else if (v.is_array()) {
        for (const json& e : v) CollectValueMentions(e, objectPath, type, key, out);
    }
}

// Every template a node's subtree copies or refers to; `path` is the parent's path (restored
// on return).
void CollectMentions(const json& d, std::string& path, std::vector<TemplateMention>& out) {
    if (!d.is_object()) return;
    const std::size_t mark = path.size();
    const auto name = d.find("name");
    const auto copied = d.find("template");
    const bool copy = copied != d.end() && copied->is_string();
    path += '/';
    if (name != d.end() && name->is_string()) path += name->get_ref<const std::string&>();
    else if (copy) path += copied->get_ref<const std::string&>();
    if (copy) out.push_back({copied->get<std::string>(), path, "template"});
    if (const auto list = d.find("components"); list != d.end() && list->is_array())
        for (const json& c : *list) {
            if (!c.is_object()) continue;
            std::string type;
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (!it->is_structured() || it.key() == "type" || it.key() == "enabled") continue;
                if (type.empty()) type = c.contains("type") && c["type"].is_string() ? c["type"].get<std::string>() : "?";
                CollectValueMentions(it.value(), path, type, it.key(), out);
            }
        }
    for (const char* key : {"children", "edit"})
        if (const auto list = d.find(key); list != d.end() && list->is_array())
            for (const json& c : *list) CollectMentions(c, path, out);
    path.resize(mark);
}

}  // namespace

// --- loading phases ---------------------------------------------------------------------------
//
// A load runs read -> parse -> sort -> derive -> build -> check, each phase below. A phase runs
// only when every phase before it found nothing wrong, so each can trust what it is given.

namespace {

using Errors = std::vector<ContentError>;

/// Read: the text of every .json file under `dir`, keyed by its name relative to `dir`. Refuses
/// a folder that is not content, too many entries, too much JSON and files that cannot be read.
/// No call here may throw: links in loops, unreadable folders and odd files are named faults.
/// Links to folders are not followed (a loop of them would never end); a link to a file is read
/// wherever it points.
void ReadContentFolder(const std::string& dir, std::map<std::string, std::string>& files, Errors& errors) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        errors.push_back({dir, "", "", "the content folder does not exist"});
        return;
    }
    if (!fs::is_directory(fs::path(dir) / "scenes", ec) && !fs::is_directory(fs::path(dir) / "templates", ec)) {
        errors.push_back({dir, "", "", "not a content folder: it has neither scenes/ nor templates/"});
        return;
    }
    const fs::path base = fs::path(dir).lexically_normal();
    std::size_t entries = 0, bytes = 0;
    for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (++entries > kMaxFolderEntries) {
            errors.push_back({dir, "", "", "holds more than " + std::to_string(kMaxFolderEntries) + " entries: not a content folder"});
            break;
        }
        const fs::path& p = it->path();
        if (p.extension() != ".json") continue;
        std::error_code sec;
        if (it->symlink_status(sec).type() == fs::file_type::directory) continue;
        const std::string name = p.lexically_normal().lexically_relative(base).generic_string();
        std::string text, problem;
        if (ReadRegularFile(p.string(), kMaxJsonFileBytes, text, problem) != FileReadResult::Ok) {
            errors.push_back({name, "", "", problem});
            continue;
        }
        bytes += text.size();
        if (bytes > kMaxContentBytes) {
            errors.push_back({dir, "", "", "holds more than " + ByteSizeText(kMaxContentBytes) + " of JSON"});
            break;
        }
        files[name] = std::move(text);
    }
    if (ec) errors.push_back({dir, "", "", "cannot list the content folder: " + ec.message()});
}

/// Parse: a file into a JSON document (configuration files too: they must be well-formed).
void ParseDocument(const std::string& name, const std::string& text, Content::Impl& im, Errors& errors) {
    json doc;
    std::string err;
    if (!ParseJson(text, doc, err)) {
        errors.push_back({name, "", "", err});
        return;
    }
    im.docs.emplace(name, std::move(doc));
}

/// Sort: the scenes by index and the templates by name, each from its file's top-level list;
/// refuses unknown top-level keys, a scene index given twice and a template name given twice.
void SortDocuments(Content::Impl& im, Errors& errors) {
    for (auto& [name, doc] : im.docs) {
        const bool isScene = name.rfind("scenes/", 0) == 0;
        const bool isTemplate = name.rfind("templates/", 0) == 0;
        if (!isScene && !isTemplate) continue;  // configuration: well-formed is enough here
        if (!doc.is_object()) {
            errors.push_back({name, "", "", "expected a JSON object at the top"});
            continue;
        }
        for (auto it = doc.begin(); it != doc.end(); ++it) {
            const bool known = isScene ? (it.key() == "index" || it.key() == "objects") : it.key() == "templates";
            if (!known) errors.push_back({name, "", it.key(), "unknown key '" + it.key() + "'"});
        }
        if (isScene) {
            int index = 0;
            if (!doc.contains("index") || !IntIn(doc["index"], 0, INT32_MAX, index)) {
                errors.push_back({name, "", "index", "a scene needs an \"index\" (0 or more)"});
                continue;
            }
            if (!doc.contains("objects") || !doc["objects"].is_array()) {
                errors.push_back({name, "", "objects", "a scene needs a list of \"objects\""});
                continue;
            }
            if (im.scenes.count(index)) {
                errors.push_back({name, "", "index", "scene " + std::to_string(index) + " is also defined in " + im.scenes[index].file});
                continue;
            }
            im.scenes[index] = {name, &doc["objects"]};
            continue;
        }
        if (!doc.contains("templates") || !doc["templates"].is_array()) {
            errors.push_back({name, "", "templates", "a template file needs a list of \"templates\""});
            continue;
        }
        for (const json& t : doc["templates"]) {
            std::string tname;
            if (t.is_object() && t.contains("name") && t["name"].is_string()) tname = t["name"].get<std::string>();
            else if (t.is_object() && t.contains("template") && t["template"].is_string()) tname = t["template"].get<std::string>();
            if (tname.empty()) {
                errors.push_back({name, "", "name", "a template needs a \"name\""});
                continue;
            }
            if (const int c = ControlCharIn(tname); c >= 0) {
                errors.push_back({name, "", "name", ControlCharProblem(c)});
                continue;
            }
            if (im.templates.count(tname)) {
                errors.push_back({name, "/" + tname, "name", "template '" + tname + "' is also defined in " + im.templates[tname].file});
                continue;
            }
            Content::Impl::TemplateEntry e;
            e.file = name;
            e.desc = &t;
            e.instanceRooted = t.contains("template");
            im.templates[tname] = e;
        }
    }
}

/// Every template's mentions of other templates (copies and {"template": ...} values), those
/// naming no template left out (building names them as dangling).
using Mentions = std::map<std::string, std::vector<TemplateMention>>;
Mentions CollectTemplateMentions(const Content::Impl& im) {
    Mentions mentions;
    for (const auto& [n, e] : im.templates) {
        std::vector<TemplateMention>& m = mentions[n];
        std::string path;
        CollectMentions(*e.desc, path, m);
        m.erase(std::remove_if(m.begin(), m.end(), [&](const TemplateMention& t) { return !im.templates.count(t.target); }),
                m.end());
    }
    return mentions;
}

/// Derive, first: no template may reach itself through what it copies or points at (a pool in
/// template A that makes copies of A would copy forever once the game starts). The error names
/// the loop, "A -> B -> A", and where it starts.
void CheckTemplateLoops(Content::Impl& im, const Mentions& mentions, Errors& errors) {
    std::map<std::string, int> state;  // 0 new, 1 on the current path, 2 done
    std::vector<const TemplateMention*> trail;
    std::vector<std::string> names;
    std::function<bool(const std::string&)> visit = [&](const std::string& n) -> bool {
        int& s = state[n];
        if (s == 2) return true;
        if (s == 1) {
            // The loop runs from where `n` first stands on the trail back to `n`.
            const auto from = std::find(names.begin(), names.end(), n) - names.begin();
            std::string loop = n;
            for (std::size_t i = static_cast<std::size_t>(from); i < trail.size(); ++i) loop += " -> " + trail[i]->target;
            const TemplateMention& first = *trail[static_cast<std::size_t>(from)];
            errors.push_back({im.templates[n].file, first.objectPath, first.field,
                              "template '" + n + "' leads back to itself (" + loop + "): copying it would never end"});
            return false;
        }
        s = 1;
        names.push_back(n);
        for (const TemplateMention& m : mentions.at(n)) {
            trail.push_back(&m);
            if (!visit(m.target)) return false;
            trail.pop_back();
        }
        names.pop_back();
        state[n] = 2;
        return true;
    };
    for (const auto& [n, e] : im.templates)
        if (!visit(n)) break;
}

/// Derive, second: the order templates are built in, every template after those it copies (its
/// base, for a template derived from another, and the copies among its children), so a copy
/// always copies a finished template, and after the derived templates it points at (their roots
/// are made when they are built). CheckTemplateLoops has refused every loop among these.
void OrderTemplates(Content::Impl& im, const Mentions& mentions) {
    std::map<std::string, int> state;  // 0 new, 1 visiting, 2 done
    std::function<void(const std::string&)> visit = [&](const std::string& n) {
        int& s = state[n];
        if (s != 0) return;
        s = 1;
        for (const TemplateMention& m : mentions.at(n))
            if (m.field == "template" || im.templates[m.target].instanceRooted) visit(m.target);
        state[n] = 2;
        im.templateOrder.push_back(n);
    };
    for (const auto& [n, e] : im.templates) visit(n);
}

/// Build, first: the roots of templates written out in full (with their components), so any
/// template can point at any other; then, in build order, each template's subtree and fields (a
/// derived template is a copy of its finished base, changed).
void BuildTemplateRoots(World& world, Content::Impl& im, Errors& errors) {
    for (auto& [n, e] : im.templates) {
        if (e.instanceRooted) continue;
        GameObject* root = world.NewTemplateObject(n);
        e.root = root->handle();
    }
    for (auto& [n, e] : im.templates) {
        if (e.instanceRooted) continue;
        Build b{world, im, e.file, true, &errors};
        GameObject* root = static_cast<GameObject*>(e.root.Resolve());
        b.paths[n] = root;
        CreateComponents(b, *e.desc, *root, n, false, false);
    }
}

/// Build, then: one template (in build order), or, for one that waits for its first use, only
/// noting its root.
void BuildTemplate(World& world, Content::Impl& im, const std::string& n, Errors& errors) {
    Content::Impl::TemplateEntry& e = im.templates[n];
    if (e.instanceRooted) {
        Build b{world, im, e.file, true, &errors};
        BuildNode(b, *e.desc, nullptr, "", nullptr);
        if (auto it = b.paths.find(n); it != b.paths.end()) e.root = it->second->handle();
        ApplyFieldWork(b);
        e.built = true;
    } else if (e.pending) {
        im.pendingRoots.emplace(static_cast<GameObject*>(e.root.Resolve()), n);
    } else {
        BuildTemplateBody(im, n, &errors);
    }
}

/// Which templates wait for their first use: those written out in full that no template copies
/// or points at (a template that another one needs is built with the load, as is everything
/// when building on first use is off).
void MarkPendingTemplates(Content::Impl& im, const Mentions& mentions) {
    if (!im.buildOnFirstUse) return;
    std::map<std::string, bool> needed;
    for (const auto& [n, list] : mentions)
        for (const TemplateMention& m : list) needed[m.target] = true;
    for (auto& [n, e] : im.templates) e.pending = !e.instanceRooted && !needed.count(n);
}

/// Check: each scene, by building it once as a template copy and throwing that away, so that
/// building it for real cannot fail.
void CheckScene(World& world, Content::Impl& im, const Content::Impl::SceneEntry& s, Errors& errors) {
    Build b{world, im, s.file, true, &errors};
    const std::size_t firstTemplate = world.templates().size();
    for (const json& d : *s.objects) BuildNode(b, d, nullptr, "", nullptr);
    ApplyFieldWork(b);
    std::vector<GameObject*> made(world.templates().begin() + static_cast<long>(firstTemplate), world.templates().end());
    for (GameObject* g : made) DestroyImmediate(g);
}

/// After a refused load: takes away every template this load made. Templates that were there
/// before (another loader's, or made by code) are not this load's to take away.
void DiscardLoad(World& world, const std::vector<GameObject*>& existing) {
    std::vector<GameObject*> made;
    for (GameObject* g : world.templates())
        if (std::find(existing.begin(), existing.end(), g) == existing.end()) made.push_back(g);
    for (GameObject* g : made) DestroyImmediate(g);
}

}  // namespace

// --- Content ----------------------------------------------------------------------------------

Content::Content() : impl_(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl, which only this source
// file has.
Content::~Content() = default;

// One load, phase by phase and within a phase item by item (a file parsed, a template built, a
// scene checked). Within a phase every item runs, so a load reports all the faults of its first
// faulty phase, then stops.
struct Content::Loader::State {
    enum Phase { Read, Parse, Derive, Roots, Build, Check, Finished };
    Content& content;
    World& world;
    std::string folder;
    bool fromFolder = false;
    std::map<std::string, std::string> files;
    Phase phase = Read;
    std::map<std::string, std::string>::const_iterator nextFile;
    std::size_t nextTemplate = 0;
    std::map<int, Content::Impl::SceneEntry>::const_iterator nextScene;
    std::vector<GameObject*> existing;
    bool ok = false;

    State(Content& c, World& w) : content(c), world(w) {}

    // Moves on when the phase found nothing wrong, else ends the load refused.
    void Then(Phase next) {
        if (!content.errors_.empty()) {
            // Nothing half-loaded stays behind.
            DiscardLoad(world, existing);
            content.impl_ = std::make_unique<Impl>();
            phase = Finished;
            return;
        }
        phase = next;
        if (phase == Finished) ok = true;
    }

    void Begin() {
        existing = world.templates();
        content.impl_ = std::make_unique<Impl>();
        Impl& im = *content.impl_;
        im.world = &world;
        im.buildOnFirstUse = content.buildOnFirstUse_;
        im.folder = folder;
        while (im.folder.size() > 1 && im.folder.back() == '/') im.folder.pop_back();
        nextFile = files.begin();
        phase = Parse;
    }

    void Step() {
        Impl& im = *content.impl_;
        Errors& errors = content.errors_;
        switch (phase) {
            case Read:
                if (fromFolder) {
                    ReadContentFolder(folder, files, errors);
                    if (!errors.empty()) {
                        phase = Finished;  // nothing was touched: an earlier load stays as it was
                        return;
                    }
                }
                Begin();
                return;
            case Parse:
                if (nextFile != files.end()) {
                    ParseDocument(nextFile->first, nextFile->second, im, errors);
                    ++nextFile;
                    return;
                }
                files.clear();  // the documents hold it all now
                Then(Derive);
                return;
            case Derive: {
                SortDocuments(im, errors);
                if (errors.empty()) {
                    const Mentions mentions = CollectTemplateMentions(im);
                    CheckTemplateLoops(im, mentions, errors);
                    if (errors.empty()) OrderTemplates(im, mentions);
                    if (errors.empty()) MarkPendingTemplates(im, mentions);
                }
                Then(Roots);
                return;
            }
            case Roots:
                BuildTemplateRoots(world, im, errors);
                nextTemplate = 0;
                Then(Build);
                return;
            case Build:
                if (nextTemplate < im.templateOrder.size()) {
                    BuildTemplate(world, im, im.templateOrder[nextTemplate++], errors);
                    return;
                }
                nextScene = im.scenes.begin();
                Then(Check);
                return;
            case Check:
                if (nextScene != im.scenes.end()) {
                    CheckScene(world, im, nextScene->second, errors);
                    ++nextScene;
                    return;
                }
                Then(Finished);
                return;
            case Finished:
                return;
        }
    }
};

Content::Loader::Loader(Content& content, World& world, const std::string& dir)
    : state_(std::make_unique<State>(content, world)) {
    content.errors_.clear();
    state_->folder = dir;
    state_->fromFolder = true;
}

Content::Loader::Loader(Content& content, World& world, std::map<std::string, std::string> files)
    : state_(std::make_unique<State>(content, world)) {
    content.errors_.clear();
    state_->files = std::move(files);
}

Content::Loader::~Loader() = default;

Content::Loader::Progress Content::Loader::Step() {
    State& st = *state_;
    if (st.phase != State::Finished) {
        World* previous = World::Current();
        st.world.MakeCurrent();
        st.Step();
        if (previous) previous->MakeCurrent();
    }
    if (st.phase != State::Finished) return More;
    return st.ok ? Done : Failed;
}

bool Content::Loader::Run() {
    Progress p = More;
    while (p == More) p = Step();
    return p == Done;
}

bool Content::Load(World& world, const std::string& dir) { return Loader(*this, world, dir).Run(); }

bool Content::LoadFiles(World& world, const std::map<std::string, std::string>& files) {
    return Loader(*this, world, files).Run();
}

void Content::InstallSceneBuilder(World& world) {
    world.SetTemplateUse([self = std::weak_ptr<Content*>(self_)](const GameObject& original) {
        const std::shared_ptr<Content*> alive = self.lock();
        if (!alive) return;
        Impl* im = (*alive)->impl_.get();
        if (im->pendingRoots.empty()) return;
        const Transform* t = original.transform();
        while (t->parent()) t = t->parent();
        if (auto it = im->pendingRoots.find(t->gameObject()); it != im->pendingRoots.end()) {
            const std::string name = it->second;
            BuildPendingTemplate(*im, name, nullptr);
        }
    });
    // Looks the state up at build time: a later load on this Content replaces impl_.
    world.SetSceneBuilder([this](World& w, int index) {
        Impl* im = impl_.get();
        auto it = im->scenes.find(index);
        if (it == im->scenes.end()) {
            Debug::LogError("LoadScene: there is no scene " + std::to_string(index));
            return;
        }
        Build b{w, *im, it->second.file, false, nullptr};
        for (const json& d : *it->second.objects) BuildNode(b, d, nullptr, "", nullptr);
        ApplyFieldWork(b);
    });
}

bool Content::HasScene(int index) const { return impl_->scenes.count(index) != 0; }

GameObject* Content::Template(const std::string& name) const {
    auto it = impl_->templates.find(name);
    if (it == impl_->templates.end()) return nullptr;
    if (it->second.pending) BuildPendingTemplate(*impl_, name, nullptr);
    return static_cast<GameObject*>(it->second.root.Resolve());
}

bool Content::BuildPendingTemplates() {
    errors_.clear();
    std::vector<std::string> names;
    for (const auto& [n, e] : impl_->templates)
        if (e.pending) names.push_back(n);
    for (const std::string& n : names) BuildPendingTemplate(*impl_, n, &errors_);
    return errors_.empty();
}

std::size_t Content::pendingTemplates() const { return impl_->pendingRoots.size(); }

std::vector<std::string> Content::files() const {
    // Names come out sorted, in the map's order, and include configuration files, which are parsed
    // but otherwise not interpreted here.
    std::vector<std::string> out;
    for (const auto& [n, d] : impl_->docs) out.push_back(n);
    return out;
}

}  // namespace drelk

// The animation library's loader (format in anim_library.h).
//
// Sections: JSON reading · clips · controllers · library.
#include "engine/anim/anim_library.h"

#include "engine/content/json_read.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/world.h"
#include "platform/animation.h"

namespace drelk {

using json = nlohmann::json;

// Turns JSON texts into clips and controllers and adds them to the library's two maps. LoadDir
// reads a folder into a map of file name to text and passes it to LoadFiles, which parses the
// batch, reads the clips, then the controllers that point at them, and moves the results into the
// library once no file has a fault. The reading functions return false at the first fault, which a
// Reader has by then appended to the shared error list, so one file yields at most one error per
// load. CheckAnimators is a separate pass for after loading: it walks a world's objects and
// reports animators whose controller name the library does not know.
std::string AnimError::Format() const { return FormatFault(file, objectPath, field, message); }

// --- JSON reading -----------------------------------------------------------------------------

namespace {

// The pointer leads into obj, so it lasts only as long as that document is left alone. A key whose
// value is null is still found; nullptr means the key is absent.
const json* Member(const json& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

// The length must match exactly, which lets callers try 3 and then 4 numbers without ambiguity.
// Elements are written as they are read, so a failure can leave out partly filled: [1, 2, "x"]
// stores 1 and 2 before returning false.
bool ReadNumbers(const json& v, std::size_t n, float* out) {
    if (!v.is_array() || v.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (!v[i].is_number()) return false;
        out[i] = v[i].get<float>();
    }
    return true;
}

// Returns -1 for anything that is not a hex digit, which ReadColor tests before it combines two
// digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Accepts "#rrggbb", "#rrggbbaa", or a list of 3 or 4 numbers. Text channels are scaled from
// 0..255 to 0..1, while listed numbers are stored as they stand.
bool ReadColor(const json& v, float* out) {
    if (v.is_string()) {
        const std::string s = v.get<std::string>();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
        // Alpha is set first because the 7-character form has no fourth pair to write it; the
        // 9-character form overwrites it in the loop.
        out[3] = 1;
        // Pair i sits at characters 1 + 2i and 2 + 2i, and the condition keeps the second of them
        // inside the string. "#ff8000" has 7 characters, so i runs 0 to 2 and gives 1, 128 / 255 =
        // 0.502 and 0, with alpha left at 1.
        for (std::size_t i = 0; 1 + 2 * i + 1 < s.size(); ++i) {
            const int hi = HexDigit(s[1 + 2 * i]), lo = HexDigit(s[2 + 2 * i]);
            if (hi < 0 || lo < 0) return false;
            out[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        return true;
    }
    // Stands as the alpha when the list has 3 numbers; a list of 4 replaces it.
    out[3] = 1;
    return ReadNumbers(v, 3, out) || ReadNumbers(v, 4, out);
}

// One file's reading: the file name for errors, and the first fault.
struct Reader {
    std::string file;
    // Refers to the list of whoever makes the reader, so that list must outlive it. LoadFiles
    // gives every reader the library's own list, which is how faults from several files end up
    // together.
    std::vector<AnimError>& errors;
    bool failed = false;

    // The result is false in every case, so a caller can record the fault and leave in one
    // statement, as in return r.Fail(...). The object path stays empty, since a fault here lies in
    // a file and not in a world.
    bool Fail(const std::string& field, const std::string& message) {
        failed = true;
        errors.push_back({file, "", field, message});
        return false;
    }
    // Refuses keys outside `allowed` ("comment" is always allowed).
    bool OnlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> allowed) {
        // Catches misspelt optional keys, which would otherwise be passed over and leave a default
        // in place. The scan ends at the first stranger.
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (it.key() == "comment") continue;
            bool known = false;
            for (const char* a : allowed) known = known || it.key() == a;
            if (!known) return Fail(where.empty() ? it.key() : where + "." + it.key(), "unknown key");
        }
        return true;
    }
    // An absent optional key leaves out untouched, so the default the struct was built with
    // stands. A value below min is already in out when the call fails, so the caller must drop the
    // object and not use it.
    bool Number(const json& obj, const std::string& where, const char* key, float& out, bool required, float min) {
        const json* v = Member(obj, key);
        const std::string name = where.empty() ? key : where + "." + key;
        if (!v) return required ? Fail(name, "missing") : true;
        if (!v->is_number()) return Fail(name, "must be a number");
        out = v->get<float>();
        // The finite test is made after the conversion to float: 1e39 is a valid JSON number but
        // too large for a float, and is refused here.
        if (!std::isfinite(out) || out < min) return Fail(name, min == 0 ? "must be 0 or more" : "out of range");
        return true;
    }
    // An absent key keeps the caller's value. The numbers 0 and 1 are not taken for booleans.
    bool Bool(const json& obj, const std::string& where, const char* key, bool& out) {
        const json* v = Member(obj, key);
        if (!v) return true;
        if (!v->is_boolean()) return Fail(where.empty() ? key : where + "." + key, "must be true or false");
        out = v->get<bool>();
        return true;
    }
    // "Required" means present, not filled: an empty string passes, so callers that need text test
    // for emptiness themselves.
    bool String(const json& obj, const std::string& where, const char* key, std::string& out, bool required) {
        const json* v = Member(obj, key);
        const std::string name = where.empty() ? key : where + "." + key;
        if (!v) return required ? Fail(name, "missing") : true;
        if (!v->is_string()) return Fail(name, "must be a string");
        out = v->get<std::string>();
        return true;
    }
};

// Builds the place names used in errors, such as "tracks[2]"; joined with dots they give
// "tracks[2].keys[0].t". Indices count from 0.
std::string Indexed(const char* list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// --- clips ------------------------------------------------------------------------------------

bool ReadKeyValue(const AnimTrack& track, const json& v, AnimValue& out, bool& euler) {
    float* f = out.v;
    // The track's target must be settled before this runs, as the same JSON value is read
    // differently for each property. ReadTrack therefore reads the keys last.
    switch (track.property) {
        case AnimProperty::LocalPosition:
        case AnimProperty::LocalScale:
            return ReadNumbers(v, 3, f);
        case AnimProperty::LocalRotation:
            // Three numbers are kept as degrees and not turned into a quaternion, because the
            // track interpolates them as angles. The flag tells ReadTrack which form this key
            // used.
            if (ReadNumbers(v, 3, f)) {
                euler = true;
                return true;
            }
            if (ReadNumbers(v, 4, f)) {
                // Scaled to unit length, so a quaternion written with rounded digits still stands
                // for a pure rotation.
                const Quaternion q = Quaternion(f[0], f[1], f[2], f[3]).normalized();
                f[0] = q.x, f[1] = q.y, f[2] = q.z, f[3] = q.w;
                euler = false;
                return true;
            }
            return false;
        case AnimProperty::Active:
            if (!v.is_boolean()) return false;
            f[0] = v.get<bool>() ? 1.0f : 0.0f;
            return true;
        case AnimProperty::Field:
            break;
    }
    // Reached only for Field tracks. ReadTrack has by then checked that the field exists and is of
    // an animatable kind, so the pointer is not null.
    switch (track.field->kind) {
        case FieldKind::Float:
            if (!v.is_number()) return false;
            f[0] = v.get<float>();
            return true;
        case FieldKind::Vector2:
            return ReadNumbers(v, 2, f);
        case FieldKind::Vector3:
            return ReadNumbers(v, 3, f);
        case FieldKind::Color:
            return ReadColor(v, f);
        case FieldKind::Bool:
            if (!v.is_boolean()) return false;
            f[0] = v.get<bool>() ? 1.0f : 0.0f;
            return true;
        default:
            return false;
    }
}

// Gives the wording that follows "must be" in a key's error. Its cases mirror ReadKeyValue's, so a
// change to the accepted forms has to be made in both.
const char* ValueForm(const AnimTrack& track) {
    switch (track.property) {
        case AnimProperty::LocalPosition:
        case AnimProperty::LocalScale:
            return "3 numbers";
        case AnimProperty::LocalRotation:
            return "Euler angles (3 numbers) or a quaternion (4 numbers)";
        case AnimProperty::Active:
            return "true or false";
        case AnimProperty::Field:
            break;
    }
    switch (track.field->kind) {
        case FieldKind::Float:
            return "a number";
        case FieldKind::Vector2:
            return "2 numbers";
        case FieldKind::Vector3:
            return "3 numbers";
        case FieldKind::Color:
            return "a colour (3 or 4 numbers, or \"#rrggbb[aa]\")";
        // Bool is the one animatable kind left at this point; ReadTrack has turned the others
        // away.
        default:
            return "true or false";
    }
}

// Must agree with the kinds ReadKeyValue handles: a kind added here alone would pass the field
// check and then have every key refused.
bool AnimatableKind(FieldKind k) {
    return k == FieldKind::Float || k == FieldKind::Color || k == FieldKind::Vector2 || k == FieldKind::Vector3 ||
           k == FieldKind::Bool;
}

// Types and fields are compared by address, as both come from the registry. For tracks that are
// not Field both pointers are null, so path and property decide.
bool SameTarget(const AnimTrack& a, const AnimTrack& b) {
    return a.path == b.path && a.property == b.property && a.componentType == b.componentType && a.field == b.field;
}

// Works from the target to the keys: the path, then what is animated, then the interpolation, then
// the key values, whose form depends on the target. The caller passes a fresh track, and on
// failure it may be half filled.
bool ReadTrack(Reader& r, const json& j, const std::string& where, AnimTrack& t) {
    if (!j.is_object()) return r.Fail(where, "must be an object");
    if (!r.OnlyKeys(j, where, {"path", "property", "component", "field", "interpolation", "keys"})) return false;
    if (!r.String(j, where, "path", t.path, false)) return false;
    // "Arm/Hand" passes, while "/Arm", "Arm/" and "Arm//Hand" are refused because they would hold
    // an empty name.
    if (!t.path.empty() && (t.path.front() == '/' || t.path.back() == '/' || t.path.find("//") != std::string::npos))
        return r.Fail(where + ".path", "names joined by single '/', with none at either end");
    const json* property = Member(j, "property");
    const json* component = Member(j, "component");
    // A track has one target, so the two ways to name it exclude each other; having neither is
    // refused in the last branch below.
    if (property && component) return r.Fail(where, "has both \"property\" and \"component\"");
    if (property) {
        if (!property->is_string()) return r.Fail(where + ".property", "must be a string");
        const std::string p = property->get<std::string>();
        if (p == "localPosition")
            t.property = AnimProperty::LocalPosition;
        else if (p == "localRotation")
            t.property = AnimProperty::LocalRotation;
        else if (p == "localScale")
            t.property = AnimProperty::LocalScale;
        else if (p == "active")
            t.property = AnimProperty::Active;
        else
            return r.Fail(where + ".property",
                          "unknown property '" + p + "' (localPosition, localRotation, localScale, active)");
        if (Member(j, "field")) return r.Fail(where + ".field", "only with \"component\"");
    } else if (component) {
        if (!component->is_string()) return r.Fail(where + ".component", "must be a string");
        const std::string typeName = component->get<std::string>();
        t.property = AnimProperty::Field;
        // The track keeps this pointer, and the field pointer found through it, without owning
        // them. The registered type must stay in place as long as the clip is used.
        t.componentType = Registry::Global().Find(typeName);
        if (!t.componentType) return r.Fail(where + ".component", "no component type '" + typeName + "'");
        std::string fieldName;
        if (!r.String(j, where, "field", fieldName, true)) return false;
        t.field = t.componentType->FindField(fieldName);
        if (!t.field) return r.Fail(where + ".field", typeName + " has no field '" + fieldName + "'");
        if (!AnimatableKind(t.field->kind))
            return r.Fail(where + ".field", typeName + "." + fieldName + " is " + FieldKindName(t.field->kind) +
                                                ", which is not animated (a number, colour, vector or bool is)");
    } else {
        return r.Fail(where, "needs \"property\" or \"component\" and \"field\"");
    }
    std::string interpolation = "linear";
    if (!r.String(j, where, "interpolation", interpolation, false)) return false;
    if (interpolation != "linear" && interpolation != "step")
        return r.Fail(where + ".interpolation", "must be \"linear\" or \"step\"");
    // The test of the field's kind relies on the Field check before it, since field is null for
    // the other properties.
    const bool boolValued =
        t.property == AnimProperty::Active || (t.property == AnimProperty::Field && t.field->kind == FieldKind::Bool);
    // A bool has no values between its two states, so such a track steps even if the file asks for
    // "linear".
    t.step = interpolation == "step" || boolValued;

    const json* keys = Member(j, "keys");
    if (!keys) return r.Fail(where + ".keys", "missing");
    // ReadClip takes the last key of every track without checking for one, so an empty list has to
    // be refused here.
    if (!keys->is_array() || keys->empty()) return r.Fail(where + ".keys", "must be a list of at least one key");
    for (std::size_t i = 0; i < keys->size(); ++i) {
        const json& k = (*keys)[i];
        const std::string kw = where + "." + Indexed("keys", i);
        if (!k.is_object()) return r.Fail(kw, "must be an object {\"t\": seconds, \"v\": value}");
        if (!r.OnlyKeys(k, kw, {"t", "v"})) return false;
        AnimKey key;
        if (!r.Number(k, kw, "t", key.time, true, 0)) return false;
        // Equal times are allowed, smaller ones are not: 0, 1, 1, 2 passes and 0, 2, 1 fails at
        // keys[2]. Keys are checked and not sorted, so file order is play order.
        if (!t.keys.empty() && key.time < t.keys.back().time) return r.Fail(kw + ".t", "key times must not decrease");
        const json* v = Member(k, "v");
        if (!v) return r.Fail(kw + ".v", "missing");
        bool euler = false;
        if (!ReadKeyValue(t, *v, key.value, euler)) return r.Fail(kw + ".v", std::string("must be ") + ValueForm(t));
        // The first key decides the form for the track and later ones must match it, because the
        // one eulerKeys flag says how to read them all.
        if (t.property == AnimProperty::LocalRotation) {
            if (i > 0 && euler != t.eulerKeys)
                return r.Fail(kw + ".v",
                              "every key of a rotation track has the same form (Euler angles or a quaternion)");
            t.eulerKeys = euler;
        }
        t.keys.push_back(key);
    }
    return true;
}

// The operation's name is only checked for being there; whether anything answers to it is not
// known at load time.
bool ReadEvent(Reader& r, const json& j, const std::string& where, AnimEvent& e) {
    if (!j.is_object()) return r.Fail(where, "must be an object");
    if (!r.OnlyKeys(j, where, {"t", "op", "arg"})) return false;
    if (!r.Number(j, where, "t", e.time, true, 0)) return false;
    if (!r.String(j, where, "op", e.op, true)) return false;
    if (e.op.empty()) return r.Fail(where + ".op", "must name an operation");
    if (const json* a = Member(j, "arg")) {
        // Integers are tested before numbers in general, since is_number is also true for them: 2
        // becomes an Int argument and 2.0 a Float. A null, list or object is refused, and a
        // missing "arg" keeps the default argument.
        if (a->is_boolean())
            e.arg = Arg::Bool(a->get<bool>());
        else if (a->is_number_integer())
            e.arg = Arg::Int(a->get<int>());
        else if (a->is_number())
            e.arg = Arg::Float(a->get<float>());
        else if (a->is_string())
            e.arg = Arg::String(a->get<std::string>());
        else
            return r.Fail(where + ".arg", "must be a bool, a number or a string");
    }
    return true;
}

// Reads tracks and events first, then settles the length from them, then sorts the events. The
// clip's name is set by the caller from the file name.
bool ReadClip(Reader& r, const json& j, AnimClip& clip) {
    if (!j.is_object()) return r.Fail("clip", "must be an object");
    if (!r.OnlyKeys(j, "clip", {"length", "loop", "tracks", "events"})) return false;
    if (!r.Bool(j, "clip", "loop", clip.loop)) return false;
    if (const json* tracks = Member(j, "tracks")) {
        if (!tracks->is_array()) return r.Fail("tracks", "must be a list");
        for (std::size_t i = 0; i < tracks->size(); ++i) {
            AnimTrack t;
            if (!ReadTrack(r, (*tracks)[i], Indexed("tracks", i), t)) return false;
            // Two tracks writing one property would contest its value, so the second is refused.
            // As a result a clip's tracks have distinct bindings in MakeBindings.
            for (std::size_t k = 0; k < clip.tracks.size(); ++k)
                if (SameTarget(clip.tracks[k], t))
                    return r.Fail(Indexed("tracks", i), "animates the same property as " + Indexed("tracks", k));
            clip.tracks.push_back(std::move(t));
        }
    }
    if (const json* events = Member(j, "events")) {
        if (!events->is_array()) return r.Fail("events", "must be a list");
        for (std::size_t i = 0; i < events->size(); ++i) {
            AnimEvent e;
            if (!ReadEvent(r, (*events)[i], Indexed("events", i), e)) return false;
            clip.events.push_back(std::move(e));
        }
    }
    // Without a "length" the clip ends at its last key or event: keys up to 1.5 and an event at 2
    // give 2. With neither tracks nor events it is 0.
    float last = 0;
    for (const AnimTrack& t : clip.tracks) last = std::max(last, t.keys.back().time);
    for (const AnimEvent& e : clip.events) last = std::max(last, e.time);
    clip.length = last;
    // A written length replaces the derived one. It may cut off keys but not events: with length
    // 1, a key at 1.5 is accepted and an event at 1.5 is refused.
    if (Member(j, "length")) {
        if (!r.Number(j, "clip", "length", clip.length, true, 0)) return false;
        for (std::size_t i = 0; i < clip.events.size(); ++i)
            if (clip.events[i].time > clip.length) return r.Fail(Indexed("events", i) + ".t", "past the clip's length");
    }
    // Applies to the derived length as well, so a looping clip whose only keys are at 0 needs a
    // written "length".
    if (clip.loop && clip.length < 1e-3f) return r.Fail("length", "a looping clip lasts at least 0.001 s");
    // The sort is stable so that events at the same time keep their file order. It comes after the
    // length check, whose errors name events by their index in the file.
    std::stable_sort(clip.events.begin(), clip.events.end(),
                     [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    return true;
}

// --- controllers ------------------------------------------------------------------------------

using ClipLookup = std::function<const AnimClip*(const std::string&)>;

// Exact match on the name. The -1 for "not found" is also the mark for "any state" in a
// transition, so callers must tell the two apart before storing it.
int StateIndex(const AnimController& c, const std::string& name) {
    for (std::size_t i = 0; i < c.states.size(); ++i)
        if (c.states[i].name == name) return static_cast<int>(i);
    return -1;
}

// Finds only parameters already added to the controller, so the parameters have to be read before
// any condition.
int ParamIndex(const AnimController& c, const std::string& name) {
    for (std::size_t i = 0; i < c.params.size(); ++i)
        if (c.params[i].name == name) return static_cast<int>(i);
    return -1;
}

bool ReadParam(Reader& r, const json& j, const std::string& where, AnimParam& p) {
    if (!j.is_object()) return r.Fail(where, "must be an object");
    if (!r.OnlyKeys(j, where, {"name", "type", "default"})) return false;
    if (!r.String(j, where, "name", p.name, true)) return false;
    if (p.name.empty()) return r.Fail(where + ".name", "must not be empty");
    std::string type;
    if (!r.String(j, where, "type", type, true)) return false;
    if (type == "bool")
        p.type = AnimParamType::Bool;
    else if (type == "int")
        p.type = AnimParamType::Int;
    else if (type == "float")
        p.type = AnimParamType::Float;
    else if (type == "trigger")
        p.type = AnimParamType::Trigger;
    else
        return r.Fail(where + ".type", "must be \"bool\", \"int\", \"float\" or \"trigger\"");
    // Names are hashed once here; ReadController then compares the hashes, since two names sharing
    // one could not be told apart by it.
    p.hash = Animator::StringToHash(p.name);
    const json* d = Member(j, "default");
    // With no "default" the parameter starts at 0, false or unset.
    if (!d) return true;
    // The JSON type must fit the declared one. An int refuses 1.0, while a float takes both 1 and
    // 1.0.
    switch (p.type) {
        case AnimParamType::Bool:
            if (!d->is_boolean()) return r.Fail(where + ".default", "must be true or false");
            p.b = d->get<bool>();
            return true;
        case AnimParamType::Int:
            if (!d->is_number_integer()) return r.Fail(where + ".default", "must be a whole number");
            p.i = d->get<int>();
            return true;
        case AnimParamType::Float:
            if (!d->is_number()) return r.Fail(where + ".default", "must be a number");
            p.f = d->get<float>();
            return true;
        case AnimParamType::Trigger:
            return r.Fail(where + ".default", "a trigger starts unset");
    }
    return true;
}

// Resolves the parameter to an index first, because its type decides which modes and what kind of
// value are allowed.
bool ReadCondition(Reader& r, const json& j, const std::string& where, const AnimController& c, AnimCondition& cond) {
    if (!j.is_object()) return r.Fail(where, "must be an object");
    if (!r.OnlyKeys(j, where, {"param", "mode", "value"})) return false;
    std::string param, mode;
    if (!r.String(j, where, "param", param, true) || !r.String(j, where, "mode", mode, true)) return false;
    cond.param = ParamIndex(c, param);
    if (cond.param < 0) return r.Fail(where + ".param", "no parameter '" + param + "'");
    const AnimParamType type = c.params[static_cast<std::size_t>(cond.param)].type;
    const bool flag = type == AnimParamType::Bool || type == AnimParamType::Trigger;
    if (mode == "if")
        cond.mode = AnimConditionMode::If;
    else if (mode == "ifNot")
        cond.mode = AnimConditionMode::IfNot;
    else if (mode == "greater")
        cond.mode = AnimConditionMode::Greater;
    else if (mode == "less")
        cond.mode = AnimConditionMode::Less;
    else if (mode == "equals")
        cond.mode = AnimConditionMode::Equals;
    else if (mode == "notEqual")
        cond.mode = AnimConditionMode::NotEqual;
    else
        return r.Fail(where + ".mode", "must be \"if\", \"ifNot\", \"greater\", \"less\", \"equals\" or \"notEqual\"");
    // "if" goes with bools and triggers, "ifNot" with bools alone, "greater" and "less" with ints
    // and floats, "equals" and "notEqual" with ints alone. A float parameter with "equals" is
    // therefore a load error.
    const bool ok = (cond.mode == AnimConditionMode::If && flag) ||
                    (cond.mode == AnimConditionMode::IfNot && type == AnimParamType::Bool) ||
                    ((cond.mode == AnimConditionMode::Greater || cond.mode == AnimConditionMode::Less) && !flag) ||
                    ((cond.mode == AnimConditionMode::Equals || cond.mode == AnimConditionMode::NotEqual) &&
                     type == AnimParamType::Int);
    if (!ok) return r.Fail(where + ".mode", "'" + mode + "' does not apply to the parameter '" + param + "'");
    const json* v = Member(j, "value");
    // The mode alone states the test for a flag, so a value is refused instead of being ignored,
    // and the threshold stays 0.
    if (flag) {
        if (v) return r.Fail(where + ".value", "a bool or trigger condition takes no value");
        return true;
    }
    if (!v) return r.Fail(where + ".value", "missing");
    if (type == AnimParamType::Int ? !v->is_number_integer() : !v->is_number())
        return r.Fail(where + ".value", type == AnimParamType::Int ? "must be a whole number" : "must be a number");
    cond.threshold = v->get<float>();
    return true;
}

// Needs the controller's parameters and states in place, as both ends and the conditions are
// turned into indices here. It only fills t; the caller files it under its source state.
bool ReadTransition(Reader& r, const json& j, const std::string& where, AnimController& c, AnimTransition& t) {
    if (!j.is_object()) return r.Fail(where, "must be an object");
    if (!r.OnlyKeys(j, where, {"from", "to", "conditions", "exitTime", "duration", "toSelf"})) return false;
    std::string from, to;
    if (!r.String(j, where, "from", from, true) || !r.String(j, where, "to", to, true)) return false;
    t.from = from == "*" ? -1 : StateIndex(c, from);
    // Both "*" and an unknown name give -1, so the text is looked at again; otherwise a misspelt
    // state would become a transition from any state.
    if (from != "*" && t.from < 0) return r.Fail(where + ".from", "no state '" + from + "'");
    t.to = StateIndex(c, to);
    if (t.to < 0) return r.Fail(where + ".to", "no state '" + to + "'");
    // The key's presence is what turns the exit time on, so an exit time of 0 counts. There is no
    // upper bound: 2.5 is accepted.
    if (Member(j, "exitTime")) {
        t.hasExitTime = true;
        if (!r.Number(j, where, "exitTime", t.exitTime, true, 0)) return false;
    }
    if (!r.Number(j, where, "duration", t.duration, false, 0)) return false;
    if (!r.Bool(j, where, "toSelf", t.toSelf)) return false;
    // Writing false here is accepted for an ordinary transition, since it matches the default.
    if (t.toSelf && t.from >= 0) return r.Fail(where + ".toSelf", "only for a transition from any state (\"*\")");
    if (const json* conds = Member(j, "conditions")) {
        if (!conds->is_array()) return r.Fail(where + ".conditions", "must be a list");
        for (std::size_t i = 0; i < conds->size(); ++i) {
            AnimCondition cond;
            if (!ReadCondition(r, (*conds)[i], where + "." + Indexed("conditions", i), c, cond)) return false;
            t.conditions.push_back(cond);
        }
    }
    // With neither, nothing would say when the transition is due. An empty "conditions" list
    // counts as none.
    if (t.conditions.empty() && !t.hasExitTime) return r.Fail(where, "needs conditions or an exit time");
    return true;
}

// Gives every state's tracks their binding: one per distinct animated property.
void MakeBindings(AnimController& c) {
    // If "walk" has a track for the rotation of "Arm", and "run" has that one plus the position of
    // "Hips", the bindings are Arm = 0 and Hips = 1, walk gets {0} and run {0, 1}.
    for (AnimState& s : c.states) {
        // An empty state has no tracks, so its binding list stays empty too.
        if (!s.clip) continue;
        for (const AnimTrack& t : s.clip->tracks) {
            int index = -1;
            for (std::size_t b = 0; b < c.bindings.size(); ++b) {
                const AnimBindingKey& k = c.bindings[b];
                if (k.path == t.path && k.property == t.property && k.componentType == t.componentType &&
                    k.field == t.field) {
                    index = static_cast<int>(b);
                    break;
                }
            }
            if (index < 0) {
                c.bindings.push_back({t.path, t.property, t.componentType, t.field});
                index = static_cast<int>(c.bindings.size()) - 1;
            }
            // One entry per track, in track order, so trackBinding[n] belongs to clip->tracks[n].
            // Skipping a track here would shift the ones after it.
            s.trackBinding.push_back(index);
        }
    }
}

// The order matters: conditions look up parameters, transitions look up states, and bindings need
// the states' clips. Lists are only appended to, so the indices stored along the way stay right.
bool ReadController(Reader& r, const json& j, const ClipLookup& clips, AnimController& c) {
    if (!j.is_object()) return r.Fail("controller", "must be an object");
    if (!r.OnlyKeys(j, "controller", {"parameters", "states", "default", "transitions"})) return false;
    if (const json* params = Member(j, "parameters")) {
        if (!params->is_array()) return r.Fail("parameters", "must be a list");
        for (std::size_t i = 0; i < params->size(); ++i) {
            AnimParam p;
            if (!ReadParam(r, (*params)[i], Indexed("parameters", i), p)) return false;
            // Both the name and its hash must be new, as a parameter is found by either. The name
            // is compared first so that a plain repeat gets the clearer message.
            for (const AnimParam& other : c.params) {
                if (other.name == p.name)
                    return r.Fail(Indexed("parameters", i) + ".name", "'" + p.name + "' is named twice");
                if (other.hash == p.hash)
                    return r.Fail(Indexed("parameters", i) + ".name",
                                  "'" + p.name + "' has the id of '" + other.name + "'");
            }
            c.params.push_back(std::move(p));
        }
    }
    const json* states = Member(j, "states");
    if (!states) return r.Fail("states", "missing");
    if (!states->is_array() || states->empty()) return r.Fail("states", "must be a list of at least one state");
    for (std::size_t i = 0; i < states->size(); ++i) {
        const json& sj = (*states)[i];
        const std::string where = Indexed("states", i);
        if (!sj.is_object()) return r.Fail(where, "must be an object");
        if (!r.OnlyKeys(sj, where, {"name", "clip", "speed"})) return false;
        AnimState s;
        if (!r.String(sj, where, "name", s.name, true)) return false;
        if (s.name.empty()) return r.Fail(where + ".name", "must not be empty");
        if (StateIndex(c, s.name) >= 0) return r.Fail(where + ".name", "'" + s.name + "' is named twice");
        s.hash = Animator::StringToHash(s.name);
        std::string clip;
        if (!r.String(sj, where, "clip", clip, false)) return false;
        // A missing or empty "clip" makes an empty state, which is allowed; only a name that leads
        // nowhere is an error.
        if (!clip.empty()) {
            // The state keeps this pointer without owning the clip, which belongs to the batch or
            // to the library.
            s.clip = clips(clip);
            if (!s.clip) return r.Fail(where + ".clip", "no clip '" + clip + "' in anim/");
        }
        // The lower bound of 0 allows a frozen state and refuses backward play.
        if (!r.Number(sj, where, "speed", s.speed, false, 0)) return false;
        c.states.push_back(std::move(s));
    }
    std::string def;
    if (!r.String(j, "", "default", def, false)) return false;
    // With no "default", or an empty one, the index stays 0 and the first state listed is the
    // start.
    if (!def.empty()) {
        c.defaultState = StateIndex(c, def);
        if (c.defaultState < 0) return r.Fail("default", "no state '" + def + "'");
    }
    if (const json* transitions = Member(j, "transitions")) {
        if (!transitions->is_array()) return r.Fail("transitions", "must be a list");
        for (std::size_t i = 0; i < transitions->size(); ++i) {
            AnimTransition t;
            if (!ReadTransition(r, (*transitions)[i], Indexed("transitions", i), c, t)) return false;
            // Taken before the transition is appended, so it is the position the transition is
            // about to get. Going through the file in order also keeps the index lists in file
            // order.
            const int index = static_cast<int>(c.transitions.size());
            if (t.from < 0)
                c.anyStateTransitions.push_back(index);
            else
                c.states[static_cast<std::size_t>(t.from)].transitions.push_back(index);
            c.transitions.push_back(std::move(t));
        }
    }
    MakeBindings(c);
    return true;
}

// "a/walk.json" gives "walk". The name leaves out the folders, so files with equal names in two
// folders collide in LoadFiles. A base name of just ".json" is kept whole, as cutting it would
// leave nothing.
std::string StemOf(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
    if (base.size() > 5 && base.compare(base.size() - 5, 5, ".json") == 0) base.resize(base.size() - 5);
    return base;
}

// Visits the object before its children and builds the path on the way down, starting with a
// slash: an "Arm" below the root "Hero" is reported as "/Hero/Arm".
void CheckTree(const AnimationLibrary& lib, const GameObject& g, const std::string& parentPath,
               std::vector<AnimError>& out) {
    const std::string path = parentPath + "/" + g.name();
    for (const auto& c : g.components()) {
        const auto* a = dynamic_cast<const Animator*>(c.get());
        // An animator with no controller name is left alone; only a name the library lacks is
        // reported. The file field is blank because the fault lies in an object.
        if (a && !a->controller.empty() && !lib.FindController(a->controller))
            out.push_back({"", path, "Animator.controller", "no controller '" + a->controller + "' in anim/"});
    }
    const Transform* t = g.transform();
    for (int i = 0; i < t->childCount(); ++i) CheckTree(lib, *t->GetChild(i)->gameObject(), path, out);
}

}  // namespace

// --- library ----------------------------------------------------------------------------------

AnimationLibrary::AnimationLibrary() = default;
// The clips and controllers go with the library, so pointers handed out by FindClip and
// FindController must not be used after this.
AnimationLibrary::~AnimationLibrary() = default;

// If the folder has any problem, nothing of it is loaded and the problems become the error list.
// Otherwise the result is that of LoadFiles.
bool AnimationLibrary::LoadDir(const std::string& dir) {
    errors_.clear();
    std::map<std::string, std::string> files;
    std::vector<JsonFolderProblem> problems;
    if (!ReadJsonFolder(dir, true, files, problems)) {
        for (const JsonFolderProblem& p : problems) errors_.push_back({p.file, "", "", p.message});
        return false;
    }
    return LoadFiles(files);
}

// All or nothing: a fault in any file leaves the library's clips and controllers as they were.
// Files are checked in stages, and a stage goes through its whole batch before stopping, so
// several files' faults show at once. Earlier loads stay, and a new file cannot replace one of
// them.
bool AnimationLibrary::LoadFiles(const std::map<std::string, std::string>& files) {
    errors_.clear();
    // Parse everything first: controllers may name clips of any file of the batch.
    std::map<std::string, json> docs;
    std::map<std::string, std::string> fileOf;  // name -> file
    for (const auto& [file, text] : files) {
        Reader r{file, errors_};
        json doc;
        std::string error;
        if (!ParseJson(text, doc, error)) {
            r.Fail("", error);
            continue;
        }
        // The two tests are equal when the object has both keys or neither, and both cases are
        // refused.
        if (!doc.is_object() || doc.contains("clip") == doc.contains("controller")) {
            r.Fail("", "must be an object with \"clip\" or \"controller\"");
            continue;
        }
        if (!r.OnlyKeys(doc, "", {"clip", "controller"})) continue;
        const std::string name = StemOf(file);
        // Clips and controllers share one set of names, checked against earlier loads and this
        // batch. "walk" cannot be both a clip and a controller.
        if (clips_.count(name) || controllers_.count(name) || fileOf.count(name)) {
            r.Fail("", "the name '" + name + "' is already taken");
            continue;
        }
        fileOf[name] = file;
        docs[file] = std::move(doc);
    }
    if (!errors_.empty()) return false;

    std::map<std::string, std::unique_ptr<AnimClip>> newClips;
    for (const auto& [file, doc] : docs) {
        const json* clip = Member(doc, "clip");
        if (!clip) continue;
        Reader r{file, errors_};
        // Allocated on its own so that its address stays the same when the owning pointer moves
        // into the library; the states of the new controllers point at it.
        auto c = std::make_unique<AnimClip>();
        c->name = StemOf(file);
        if (ReadClip(r, *clip, *c)) newClips[c->name] = std::move(c);
    }
    // Stops before the controllers, which would otherwise report a missing clip for every use of
    // one that merely failed to read.
    if (!errors_.empty()) return false;

    // Looks in this batch first, as its clips are not in the library yet, then among those loaded
    // earlier. A name is in at most one of the two, since taken names were refused above.
    const ClipLookup findClip = [&](const std::string& name) -> const AnimClip* {
        if (auto it = newClips.find(name); it != newClips.end()) return it->second.get();
        return FindClip(name);
    };
    std::map<std::string, std::unique_ptr<AnimController>> newControllers;
    for (const auto& [file, doc] : docs) {
        const json* controller = Member(doc, "controller");
        if (!controller) continue;
        Reader r{file, errors_};
        auto c = std::make_unique<AnimController>();
        c->name = StemOf(file);
        if (ReadController(r, *controller, findClip, *c)) newControllers[c->name] = std::move(c);
    }
    if (!errors_.empty()) return false;

    // Reached only without errors. Moving the owning pointers does not move the clips, so the clip
    // pointers inside the new controllers remain valid.
    for (auto& [name, c] : newClips) clips_[name] = std::move(c);
    for (auto& [name, c] : newControllers) controllers_[name] = std::move(c);
    return true;
}

// Returns nullptr for an unknown name. The library keeps ownership, and later loads only add
// clips, so the pointer holds for the library's lifetime.
const AnimClip* AnimationLibrary::FindClip(std::string_view name) const {
    const auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second.get();
}

// Same terms as FindClip: nullptr when unknown, and the result stays owned by the library.
const AnimController* AnimationLibrary::FindController(std::string_view name) const {
    const auto it = controllers_.find(name);
    return it == controllers_.end() ? nullptr : it->second.get();
}

// Returns copies of the names, so the list is unaffected by later loads.
std::vector<std::string> AnimationLibrary::clipNames() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : clips_) out.push_back(name);
    return out;
}

std::vector<std::string> AnimationLibrary::controllerNames() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : controllers_) out.push_back(name);
    return out;
}

// Meant for after the controllers are loaded, since before that every named controller counts as
// missing. The faults are returned and not added to the library's own error list. Templates are
// walked as well as roots, so a wrong name in a template is reported too.
std::vector<AnimError> AnimationLibrary::CheckAnimators(const World& world) const {
    std::vector<AnimError> out;
    for (const GameObject* g : world.templates()) CheckTree(*this, *g, "", out);
    for (const GameObject* g : world.roots()) CheckTree(*this, *g, "", out);
    return out;
}

}  // namespace drelk

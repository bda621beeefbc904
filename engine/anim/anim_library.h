#pragma once
// The animation library: every clip and controller of the game, from content/anim/*.json.
//
// A file `anim/<name>.json` holds one clip or one controller named <name>:
//
//   {"clip": {
//      "length": 1.0,          seconds; default: the last key's or event's time
//      "loop": false,
//      "tracks": [track, ...],
//      "events": [{"t": 0.5, "op": "Footstep", "arg": 1}, ...]   arg optional: bool, int,
//   }}                                                            float or string
//   track: {"path": "Body/ArmL",   a descendant by names joined with '/'; "" (default): the object
//           "property": "localPosition" | "localRotation" | "localScale" | "active",
//           or instead "component": "TypeName", "field": "fieldName"  (a Float, Color, Vector2,
//                                   Vector3 or Bool content field of that registered type),
//           "interpolation": "linear" (default) | "step",   bools always step
//           "keys": [{"t": 0, "v": value}, ...]}            times in seconds, never decreasing
//     values: position and scale [x, y, z]; rotation [ex, ey, ez] Euler degrees (the angles are
//     interpolated, so 0 to 360 is a full turn) or [x, y, z, w] a quaternion (shorter arc; every
//     key of a track has the same form); active true/false; fields by kind: a number, [x, y],
//     [x, y, z], a colour ([r, g, b], [r, g, b, a] in 0..1, or "#rrggbb[aa]"), true/false.
//
//   {"controller": {
//      "parameters": [{"name": "Run", "type": "bool" | "int" | "float" | "trigger",
//                      "default": value}, ...],
//      "states": [{"name": "Idle", "clip": "hero_idle", "speed": 1}, ...],   clip optional
//      "default": "Idle",       default: the first state
//      "transitions": [{"from": "Idle" | "*" (any state), "to": "Run",
//                       "conditions": [{"param": "Run", "mode": "if"}, ...],
//                       "exitTime": 0.9,     optional: normalized time of "from" to wait for
//                       "duration": 0.1,     blend seconds (default 0: a cut)
//                       "toSelf": false}]    any-state only: may restart its own destination
//   }}
//   condition modes: "if" / "ifNot" (a bool, or a trigger for "if"), "greater" / "less" (an int
//   or float against "value"), "equals" / "notEqual" (an int against "value"). A transition
//   needs conditions or an exit time. Once its exit time is reached a transition stays eligible
//   (a looping state does not wait for the next loop).
//
// Loading is all or nothing; a fault is refused as "anim/<name>.json: field 'tracks[2].field':
// problem". Component types must be registered before loading.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/anim_data.h"

namespace drelk {

class World;

struct AnimError {
    std::string file;        ///< "anim/<name>.json"; "" for CheckAnimators
    std::string objectPath;  ///< CheckAnimators only: "/Root/Child"
    std::string field;       ///< "states[1].clip", "Animator.controller", "" for file faults
    std::string message;
    /// "file: object 'path': field 'f': message" (the content loader's form).
    std::string Format() const;
};

class AnimationLibrary {
public:
    AnimationLibrary();
    ~AnimationLibrary();
    AnimationLibrary(const AnimationLibrary&) = delete;
    AnimationLibrary& operator=(const AnimationLibrary&) = delete;

    /// Loads every `*.json` in `dir` (not below it), naming files "<dir's own name>/<file>". A
    /// missing folder is an empty library. On any fault nothing is added and `errors()` says why.
    [[nodiscard]] bool LoadDir(const std::string& dir);
    /// The same from in-memory files: "anim/<name>.json" -> text (tests). Names already in the
    /// library are faults: what animators point to is never replaced.
    [[nodiscard]] bool LoadFiles(const std::map<std::string, std::string>& files);

    /// nullptr when absent. Pointers stay valid while the library lives.
    const AnimClip* FindClip(std::string_view name) const;
    const AnimController* FindController(std::string_view name) const;
    std::vector<std::string> clipNames() const;
    std::vector<std::string> controllerNames() const;
    const std::vector<AnimError>& errors() const { return errors_; }

    /// Every Animator in `world` (templates and scene) whose `controller` is not in this
    /// library, as errors naming the object path and the field.
    std::vector<AnimError> CheckAnimators(const World& world) const;

private:
    std::map<std::string, std::unique_ptr<AnimClip>, std::less<>> clips_;
    std::map<std::string, std::unique_ptr<AnimController>, std::less<>> controllers_;
    std::vector<AnimError> errors_;
};

}  // namespace drelk

#pragma once
// Clips and controllers as the loader leaves them: immutable, owned by the world's animation
// library, pointed to (never owned) by the animators that play them.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/registry.h"
#include "platform/math.h"

namespace drelk {

/// What a track animates on its target object.
enum class AnimProperty : std::uint8_t { LocalPosition, LocalRotation, LocalScale, Active, Field };

/// One sampled value: up to four floats (a bool is 0 or 1, a rotation a quaternion x, y, z, w).
struct AnimValue {
    float v[4] = {0, 0, 0, 0};
};

struct AnimKey {
    float time = 0;  // seconds
    AnimValue value;
};

struct AnimTrack {
    std::string path;  // below the animated object; "" is the object itself
    AnimProperty property = AnimProperty::LocalPosition;
    const TypeInfo* componentType = nullptr;  // Field only
    const FieldInfo* field = nullptr;         // Field only (Float, Color, Vector2, Vector3, Bool)
    bool step = false;                        // hold each key until the next (bools always)
    bool eulerKeys = false;                   // rotation keys are Euler degrees, interpolated as angles
    std::vector<AnimKey> keys;                // at least one, times never decreasing
};

struct AnimEvent {
    float time = 0;
    std::string op;
    Arg arg;
};

struct AnimClip {
    std::string name;
    float length = 0;  // seconds; 0 for a single pose
    bool loop = false;
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;  // by time
};

enum class AnimParamType : std::uint8_t { Float, Int, Bool, Trigger };

struct AnimParam {
    std::string name;
    int hash = 0;
    AnimParamType type = AnimParamType::Float;
    float f = 0;  // default values
    int i = 0;
    bool b = false;
};

enum class AnimConditionMode : std::uint8_t { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimCondition {
    int param = 0;  // index into the controller's parameters
    AnimConditionMode mode = AnimConditionMode::If;
    float threshold = 0;
};

struct AnimTransition {
    int from = -1;  // state index; -1: any state
    int to = 0;
    bool hasExitTime = false;
    float exitTime = 1;   // normalized time of `from`
    float duration = 0;   // blend seconds
    bool toSelf = false;  // an any-state transition may restart the state it leads to
    std::vector<AnimCondition> conditions;
};

/// One animated property of the controller's objects: what every clip track writing it shares.
struct AnimBindingKey {
    std::string path;
    AnimProperty property = AnimProperty::LocalPosition;
    const TypeInfo* componentType = nullptr;
    const FieldInfo* field = nullptr;
};

struct AnimState {
    std::string name;
    int hash = 0;
    const AnimClip* clip = nullptr;  // nullptr: an empty state
    float speed = 1;
    std::vector<int> trackBinding;  // per clip track: index into the controller's bindings
    std::vector<int> transitions;   // indices into the controller's transitions, in file order
};

struct AnimController {
    std::string name;
    std::vector<AnimParam> params;
    std::vector<AnimState> states;
    std::vector<AnimTransition> transitions;
    std::vector<int> anyStateTransitions;  // tried before the current state's own
    int defaultState = 0;
    std::vector<AnimBindingKey> bindings;
};

}  // namespace drelk

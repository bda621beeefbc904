#pragma once
/// Animation: an Animator plays the clips of a controller on its object and the object's
/// descendants (rigid segmented characters: one object per limb, no skinning).
///
/// Content: `content/anim/<name>.json` holds one clip or one controller, named by the file
/// (format at the top of `engine/anim/anim_library.h`). A controller has parameters (bool, int,
/// float, trigger), states that each play a clip, and transitions between them (from one state or
/// from any state) with conditions on the parameters, an optional exit time and a blend duration.
/// A clip has keyframed tracks on descendants found by path (local position, rotation, scale,
/// the active flag, or any Float, Color, Vector2, Vector3 or Bool content field of a component)
/// and events that run a named operation on the animated object's components.
///
/// Frame: animators advance in frame step 7, after tweens, by the scaled frame time times
/// `speed`. An animator on an inactive object, or a disabled one, does nothing. In each frame an
/// animator (1) advances its state (and, during a blend, the state it leaves) and fires the
/// events passed, (2) takes at most one transition, (3) writes the pose. Tracks write only what
/// they animate: a property no playing clip animates keeps its value.
///
/// Events fire once per pass of their time: in the frame whose advance reaches or passes it,
/// also when one frame jumps over it, once per loop of a looping clip; events at 0 fire when the
/// state is entered. They are sent with `GameObject::SendMessage` (no receiver required) to the
/// Animator's own object.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/registry.h"

namespace drelk {

namespace detail {
struct AnimatorRuntime;
}

/// Plays the controller named by `controller`. The controller is looked up when the component
/// wakes (an unknown name logs an error and the animator stays idle); parameters, states and
/// bindings come from it. Disabling or deactivating stops it; when it runs again it starts over
/// in the default state (parameters keep their values).
class Animator : public Component {
    DRELK_COMPONENT(Animator, Component)
public:
    Animator();
    ~Animator() override;

    /// Content: the controller's file name under anim/, without ".json".
    std::string controller;
    /// Multiplies the frame time (0 holds the pose; negative values count as 0).
    float speed = 1;

    /// The id of a parameter or state name (the same for equal names in every run), for calls
    /// made every frame without hashing the name each time.
    static int StringToHash(std::string_view name);

    // Parameters. Unknown names and mismatched kinds log a warning and change nothing; reads of
    // them give false / 0. One exception: SetBool on an int parameter stores 1 or 0 (an int
    // that doubles as a flag, such as a pose number where 0 means none). A trigger stays set until a transition that tests it is taken (which
    // consumes it) or ResetTrigger.
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value); }
    void SetInteger(std::string_view name, int value) { SetInteger(StringToHash(name), value); }
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value); }
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name)); }
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name)); }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name)); }
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name)); }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name)); }
    void SetBool(int id, bool value);
    void SetInteger(int id, int value);
    void SetFloat(int id, float value);
    void SetTrigger(int id);
    void ResetTrigger(int id);
    bool GetBool(int id) const;
    int GetInteger(int id) const;
    float GetFloat(int id) const;

    /// Switches to `stateName` at once, from its start, without a blend (a blend in progress is
    /// dropped). Its pose shows in the next animator step. An unknown state logs a warning.
    void Play(std::string_view stateName);
    /// Blends into `stateName` from its start over `seconds` (as a transition would).
    void CrossFade(std::string_view stateName, float seconds);

    /// The state playing (the destination during a blend); "" before the first step or without
    /// a controller.
    std::string_view currentStateName() const;
    /// Time in the current state over its clip's length: 0.5 halfway through the first pass,
    /// 1.5 halfway through the second loop. A state with an empty clip reads 1.
    float normalizedTime() const;
    bool IsInTransition() const;
    /// True once a controller was found for `controller`.
    bool hasController() const;

    /// Finds the animated objects and fields again (after the hierarchy changed). Bindings are
    /// otherwise made at the first step after the animator is enabled.
    void Rebind();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Describe(TypeBuilder<Animator>& t) {
        t.Field("controller", &Animator::controller)
            .Field("speed", &Animator::speed)
            .Op("SetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::SetTrigger))
            .Op("ResetTrigger", static_cast<void (Animator::*)(std::string_view)>(&Animator::ResetTrigger))
            .Op("Play", &Animator::Play);
    }

private:
    friend struct AnimatorAccess;
    std::unique_ptr<detail::AnimatorRuntime> rt_;
};

}  // namespace drelk

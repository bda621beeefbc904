#pragma once
// The world's animation system: the library of clips and controllers, and the animators that
// run. Made on first use (`world.System<AnimationSystem>()`); it joins the frame in step 7 after
// the tweens (FramePhase::Animators) and advances every enabled animator on an active object by
// the scaled frame time.
//
// The app loads the library from content/anim/ before the first scene is built:
//   world.System<AnimationSystem>().library().LoadDir(contentDir + "/anim")
// and may refuse content whose animators name missing controllers (`CheckAnimators`).
#include <cstddef>
#include <vector>

#include "engine/anim/anim_library.h"
#include "engine/core/world.h"
#include "platform/animation.h"

namespace drelk {

/// The system's way into an animator (defined with the Animator).
struct AnimatorAccess {
    /// One animator step of `deltaTime` scaled seconds (before the animator's own speed).
    static void Step(Animator& animator, float deltaTime);
};

class AnimationSystem final : public World::SystemBase {
public:
    explicit AnimationSystem(World& world);
    ~AnimationSystem() override;

    AnimationLibrary& library() { return library_; }
    const AnimationLibrary& library() const { return library_; }

    /// An animator joins on OnEnable and leaves on OnDisable (its own calls).
    void Add(Animator& animator);
    void Remove(Animator& animator);
    std::size_t runningCount() const;

    /// One animator step for each running animator (the Animators hook calls it with the
    /// frame's scaled delta time). Animators that join during the step run from the next one.
    void Advance(float deltaTime);

private:
    World& world_;
    AnimationLibrary library_;
    // Non-owning: an animator removes itself before it goes (OnDisable always precedes
    // destruction); entries removed during a step are nulled and swept after it.
    std::vector<Animator*> running_;
    bool walking_ = false;
    bool holes_ = false;
};

}  // namespace drelk

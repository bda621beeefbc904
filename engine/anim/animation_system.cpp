/*
 * Keeps the list of animators that run and steps it from one world hook per frame. Animators may
 * join or leave while the walk is under way, so indexes stay fixed until it ends.
 */
#include "engine/anim/animation_system.h"

#include <algorithm>

namespace drelk {

AnimationSystem::AnimationSystem(World& world) : world_(world) {
    world_.AddHook(FramePhase::Animators, [this] { Advance(world_.time.deltaTime); });
}

AnimationSystem::~AnimationSystem() = default;

void AnimationSystem::Add(Animator& animator) {
    if (std::find(running_.begin(), running_.end(), &animator) == running_.end()) running_.push_back(&animator);
}

void AnimationSystem::Remove(Animator& animator) {
    const auto it = std::find(running_.begin(), running_.end(), &animator);
    if (it == running_.end()) return;
    if (walking_) {
        *it = nullptr;
        holes_ = true;
    } else {
        running_.erase(it);
    }
}

std::size_t AnimationSystem::runningCount() const {
    return static_cast<std::size_t>(
        std::count_if(running_.begin(), running_.end(), [](const Animator* a) { return a; }));
}

void AnimationSystem::Advance(float deltaTime) {
    walking_ = true;
    // Taken once, and entries are read by index, because an Add during a step may reallocate the
    // vector and would break iterators.
    const std::size_t count = running_.size();
    for (std::size_t i = 0; i < count; ++i) {
        Animator* a = running_[i];
        if (a && a->isActiveAndEnabled()) AnimatorAccess::Step(*a, deltaTime);
    }
    walking_ = false;
    if (holes_) {
        // Slots could not shift during the walk without making it skip an animator.
        std::erase(running_, nullptr);
        holes_ = false;
    }
}

}  // namespace drelk

/*
 * Turns the touching pairs of each step into enter and exit events. Add gathers raw pairs in
 * seen_; Finish sorts and merges them, then walks seen_ and touching_ side by side, which works
 * because both are in key order. The pairs that still touch become touching_ for the next
 * comparison.
 */
#include "engine/physics/contacts.h"

#include <algorithm>

namespace drelk {

void ContactTracker::Add(int slotA, std::uint32_t serialA, int slotB, std::uint32_t serialB, bool trigger, bool begins,
                         Vector3 point) {
    // Order by serial, so that (7, 3) and (3, 7) share one key.
    if (serialB < serialA) {
        std::swap(slotA, slotB);
        std::swap(serialA, serialB);
    }
    const std::uint64_t key = (static_cast<std::uint64_t>(serialA) << 32) | serialB;
    seen_.push_back({key, slotA, slotB, trigger, begins, point});
}

void ContactTracker::Finish(std::vector<ContactEvent>& events) {
    std::sort(seen_.begin(), seen_.end(), [](const Pair& a, const Pair& b) { return a.key < b.key; });
    // One pair can come from several manifolds (compound children): merge them.
    std::size_t n = 0;
    for (std::size_t i = 0; i < seen_.size(); ++i) {
        if (n > 0 && seen_[n - 1].key == seen_[i].key) {
            // The merged pair begins if one of its manifolds does; slots and point stay those of
            // the first entry.
            seen_[n - 1].begins = seen_[n - 1].begins || seen_[i].begins;
            continue;
        }
        seen_[n++] = seen_[i];
    }
    seen_.resize(n);

    next_.clear();
    auto event = [&events](ContactEvent::Kind kind, const Pair& p) {
        events.push_back({kind, p.slotA, p.slotB, static_cast<std::uint32_t>(p.key >> 32),
                          static_cast<std::uint32_t>(p.key), p.point});
    };
    std::size_t i = 0, j = 0;
    while (i < seen_.size() || j < touching_.size()) {
        if (j == touching_.size() || (i < seen_.size() && seen_[i].key < touching_[j].key)) {
            const Pair& p = seen_[i++];
            // Left out of next_, so it can still enter in a later step.
            if (!p.begins) continue;  // near, not touching yet
            event(p.trigger ? ContactEvent::Kind::TriggerEnter : ContactEvent::Kind::CollisionEnter, p);
            next_.push_back(p);
        } else if (i == seen_.size() || touching_[j].key < seen_[i].key) {
            const Pair& p = touching_[j++];
            // Solid pairs end without an event.
            if (p.trigger) event(ContactEvent::Kind::TriggerExit, p);
        } else {
            next_.push_back(seen_[i++]);
            ++j;
        }
    }
    std::swap(touching_, next_);
}

}  // namespace drelk

#pragma once
// Which collider pairs touch, step to step, and which of them began or ended touching.
//
// Each step the physics world reports every pair that has contact points (`Add`); `Finish`
// compares them with the pairs that touched after the last step and lists the changes. Pairs
// are named by collider serials (unique per join), so a slot reused by a new collider is never
// taken for the old one. The buffers keep their capacity: no allocation per step once warm.
#include <cstdint>
#include <vector>

#include "platform/math.h"

namespace drelk {

struct ContactEvent {
    enum class Kind : std::uint8_t { TriggerEnter, TriggerExit, CollisionEnter };
    Kind kind = Kind::TriggerEnter;
    int slotA = -1, slotB = -1;  // collider slots
    std::uint32_t serialA = 0, serialB = 0;
    Vector3 point{};
};

class ContactTracker {
public:
    /// Starts a step's report.
    void Begin() { seen_.clear(); }
    /// A pair with contact points. `begins`: close enough for a new contact to count (a pair
    /// that already touches stays touching while it has points at all).
    void Add(int slotA, std::uint32_t serialA, int slotB, std::uint32_t serialB, bool trigger, bool begins,
             Vector3 point);
    /// Appends the pairs that began touching (trigger enter, collision enter) and the trigger
    /// pairs that stopped, in a stable order (by serials), and keeps this step's pairs.
    void Finish(std::vector<ContactEvent>& events);
    /// Forgets every pair (no events).
    void Clear() {
        seen_.clear();
        touching_.clear();
    }
    std::size_t touchingCount() const { return touching_.size(); }

private:
    struct Pair {
        std::uint64_t key;  // lower serial in the high half
        int slotA, slotB;   // slotA has the lower serial
        bool trigger, begins;
        Vector3 point;
    };
    std::vector<Pair> seen_, touching_, next_;
};

}  // namespace drelk

/*
 * Queues callbacks per world and runs them from a PreUpdate hook. Later hands a call to the
 * current world's LaterCalls, which stamps it with the frame number, and RunDue runs those stamped
 * earlier.
 */
#include "engine/services/service_calls.h"

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/world.h"

namespace drelk {

namespace {

class LaterCalls final : public World::SystemBase {
public:
    explicit LaterCalls(World& world) : world_(world) {
        world.AddHook(FramePhase::PreUpdate, [this] { RunDue(); });
    }
    void Post(std::function<void()> fn) { pending_.push_back({world_.time.frameCount, std::move(fn)}); }

private:
    struct Pending {
        std::uint32_t postedInFrame = 0;
        std::function<void()> fn;
    };
    void RunDue() {
        if (pending_.empty()) return;
        // A call may post another; that one waits for a later frame.
        std::vector<Pending> due, later;
        // Posted in frame 7, a call stays queued during 7 and runs in 8.
        for (Pending& p : pending_) (p.postedInFrame < world_.time.frameCount ? due : later).push_back(std::move(p));
        // Replaced before any call runs, because a call that posts again appends to pending_ while
        // the loop below walks due.
        pending_ = std::move(later);
        for (Pending& p : due) p.fn();
    }

    World& world_;
    std::vector<Pending> pending_;
};

}  // namespace

namespace ServiceCalls {
void Later(std::function<void()> call) {
    if (!call) return;
    if (World* w = World::Current()) w->System<LaterCalls>().Post(std::move(call));
    else call();
}
}  // namespace ServiceCalls

}  // namespace drelk

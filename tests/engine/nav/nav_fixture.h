#pragma once
// What the navigation tests share: a world with boxes for floor and walls (static colliders on
// layer 0), agents and obstacles, and a way to run frames until something happens.
#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <vector>

#include "engine/engine_fixture.h"
#include "platform/navigation.h"
#include "platform/physics.h"

namespace drelk::test {

/// An axis-aligned box in world space, for "never inside this wall" checks.
struct WorldBox {
    Vector3 center, size;
    bool Contains(Vector3 p, float margin = 0) const {
        const Vector3 d = p - center;
        return std::fabs(d.x) < size.x * 0.5f + margin && std::fabs(d.z) < size.z * 0.5f + margin &&
               p.y > center.y - size.y * 0.5f - 0.5f && p.y < center.y + size.y * 0.5f;
    }
};

class NavTest : public EngineTest {
protected:
    static constexpr float kFrame = 1.0f / 60;

    /// A static box collider (no body) on `layer`.
    GameObject* Box(std::string_view name, WorldBox box, int layer = 0) {
        GameObject* g = CreateGameObject(name);
        g->SetLayer(layer);
        g->transform()->SetPosition(box.center);
        g->AddComponent<BoxCollider>()->size = box.size;
        return g;
    }
    /// A floor whose top is at y = 0, centred on the origin.
    GameObject* Floor(float sizeX, float sizeZ) { return Box("floor", {{0, -0.5f, 0}, {sizeX, 1, sizeZ}}); }

    NavMeshAgent* MakeAgent(Vector3 at) {
        GameObject* g = CreateGameObject("agent");
        g->transform()->SetPosition(at);
        return g->AddComponent<NavMeshAgent>();
    }

    /// A prop like the game's cuttable ones: a collider that the build leaves out because the
    /// object carries an obstacle, which carves the mesh instead.
    NavMeshObstacle* MakeObstacle(WorldBox box) {
        GameObject* g = Box("prop", box);
        auto* o = g->AddComponent<NavMeshObstacle>();
        o->size = box.size;
        return o;
    }

    /// Runs frames of the current world until `done` (checked after each frame) or `maxSeconds`
    /// of game time; calls `each` after every frame. Returns the game time taken, or maxSeconds
    /// if never done.
    float RunUntil(const std::function<bool()>& done, float maxSeconds, const std::function<void()>& each = {}) {
        float t = 0;
        while (t < maxSeconds) {
            World::Current()->Frame(kFrame);
            t += kFrame;
            if (each) each();
            if (done()) return t;
        }
        return maxSeconds;
    }

    static float Flat(Vector3 a, Vector3 b) {
        a.y = b.y = 0;
        return Vector3::Distance(a, b);
    }
    static float PathLength(const std::vector<Vector3>& corners) {
        float sum = 0;
        for (std::size_t i = 1; i < corners.size(); ++i) sum += Vector3::Distance(corners[i - 1], corners[i]);
        return sum;
    }
};

}  // namespace drelk::test

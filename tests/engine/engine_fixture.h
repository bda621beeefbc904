#pragma once
// What the engine contract tests share: a world per test, a record of callbacks in the order
// they happened ("Object.Callback"), a probe component that writes to it, and an RAII marker that
// says when a sequence's locals were released.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/world.h"
#include "platform/engine.h"

namespace drelk::test {

/// Every recorded event of the running test, oldest first.
inline std::vector<std::string>& Calls() {
    static std::vector<std::string> calls;
    return calls;
}
inline void Note(std::string text) { Calls().push_back(std::move(text)); }

/// The record without the per-frame callbacks (for tests about the lifecycle, not the frame).
inline std::vector<std::string> LifecycleCalls() {
    std::vector<std::string> out;
    for (const std::string& c : Calls()) {
        const std::string_view cb = std::string_view(c).substr(c.find('.') + 1);
        if (cb != "FixedUpdate" && cb != "Update" && cb != "LateUpdate") out.push_back(c);
    }
    return out;
}

/// How many times `entry` was recorded.
inline int CountOf(std::string_view entry) {
    return static_cast<int>(std::count(Calls().begin(), Calls().end(), entry));
}

/// Records every lifecycle and frame callback of its object as "<label>.<Callback>" (the label
/// defaults to the object's name). `hook` runs after the record, so a test can act from inside
/// any callback.
class Probe : public Component {
    DRELK_COMPONENT(Probe, Component)
public:
    std::string label;
    std::function<void(Probe& self, std::string_view callback)> hook;

    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void FixedUpdate() override { Record("FixedUpdate"); }
    void Update() override { Record("Update"); }
    void LateUpdate() override { Record("LateUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }

    std::string Label() const { return label.empty() ? name() : label; }

private:
    void Record(std::string_view callback) {
        Note(Label() + "." + std::string(callback));
        if (hook) hook(*this, callback);
    }
};

/// Records "<name>.released" when destroyed: put one in a sequence to see its frame destroyed.
struct Marker {
    std::string name;
    explicit Marker(std::string n) : name(std::move(n)) {}
    Marker(const Marker&) = delete;
    Marker& operator=(const Marker&) = delete;
    ~Marker() { Note(name + ".released"); }
};

/// A fresh world per test, current, with an empty record and log.
class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        world.MakeCurrent();
        Calls().clear();
        LogRing::Clear();
        Random::InitState(1);
    }
    ~EngineTest() override { Clock::SetSource(nullptr); }

    /// An active object with a probe whose hook is set before its Awake runs.
    Probe* MakeProbe(std::string_view name, Transform* parent = nullptr,
                     std::function<void(Probe&, std::string_view)> hook = nullptr) {
        GameObject* g = world.NewObject(name, parent);
        auto* p = g->AddComponent<Probe>();
        p->hook = std::move(hook);
        const Transform* up = g->transform()->parent();
        if (!up || up->gameObject()->activeInHierarchy()) world.Activate(*g);
        return p;
    }

    /// Runs `n` frames of `seconds` each.
    void Frames(int n, float seconds = 1.0f / 60) {
        for (int i = 0; i < n; ++i) world.Frame(seconds);
    }

    /// True when the log ring holds an error line containing `text`.
    static bool LoggedError(std::string_view text) {
        for (const LogLine& l : LogRing::Lines())
            if (l.level == LogLevel::Error && l.text.find(text) != std::string::npos) return true;
        return false;
    }
    static int ErrorCount() {
        int n = 0;
        for (const LogLine& l : LogRing::Lines()) n += l.level == LogLevel::Error ? 1 : 0;
        return n;
    }

    World world;
};

}  // namespace drelk::test

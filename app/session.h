#pragma once
// A running game without a backend: the world, the loaded content, the settings store and the
// game's types. The app's backends drive it frame by frame; end-to-end tests and benchmarks use
// it directly.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/loader.h"
#include "engine/core/world.h"
#include "platform/settings.h"

namespace drelk {

class Session {
public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    /// Registers the engine's and the game's types and loads the content folder. False with
    /// `errors` filled when the content is refused (nothing is loaded then).
    [[nodiscard]] bool LoadContent(const std::string& dir, std::vector<std::string>& errors);
    /// The content as the game plays it, the one load path of the game and the content checker
    /// (so the two never disagree): LoadContent, then scene 0 must exist and the folder's
    /// config.json, when present, must be a JSON object; it is merged into the configuration.
    [[nodiscard]] bool LoadGameContent(const std::string& dir, std::vector<std::string>& errors);
    /// LoadGameContent in bounded steps (the browser's start-up, a step or a few per animation
    /// frame): Begin, then Step until it is no longer More; Failed fills `errors`.
    void BeginGameContent(const std::string& dir);
    [[nodiscard]] Content::Loader::Progress StepGameContent(std::vector<std::string>& errors);
    /// True: every sound is rendered while loading, so one too loud or silent refuses the
    /// content (the content check). False (the game): sounds are parsed at load and rendered in
    /// the background or when first played.
    void SetSoundsRenderedAtLoad(bool on) { soundsAtLoad_ = on; }
    /// True: every template's objects are built while loading, so a faulty field in any of them
    /// refuses the content (the content check). False (the game): a level's objects are built
    /// when it is first played, so start-up does not pay for all of them.
    void SetTemplatesBuiltAtLoad(bool on) { templatesAtLoad_ = on; }
    /// Uses `store` (not owned) as the settings store.
    void UseSettings(SettingsStore* store) {
        settings_ = store;
        world_.SetSettings(store);
    }
    /// Names that the built scene uses but the content lacks (an audio source's sound, ...).
    std::vector<std::string> CheckSceneReferences();
    /// Builds scene 0 (before the first frame).
    void StartScene();
    /// One frame of `seconds` real time (input for it set first through `input()`), then one more
    /// try for settings writes still waiting for the disk.
    void Frame(float seconds) {
        world_.Frame(seconds);
        if (settings_) settings_->RetryPending();
    }

    /// A built-in input source run before every frame after the script (--autoplay); none: off.
    void SetInputSource(std::function<void(double elapsed, InputState&)> source) { inputSource_ = std::move(source); }
    void ApplyInputSource(double elapsed) {
        if (inputSource_) inputSource_(elapsed, world_.input);
    }

    World& world() { return world_; }
    InputState& input() { return world_.input; }
    const Content& content() const { return content_; }

private:
    // What a content load does once its templates and scenes are in: the scene builder, images,
    // sounds and clips; then, for the game, scene 0 and config.json.
    bool AfterContent(const std::string& dir, std::vector<std::string>& errors);
    bool AfterGameContent(const std::string& dir, std::vector<std::string>& errors);
    World world_;
    SettingsStore* settings_ = nullptr;
    Content content_;
    std::function<void(double, InputState&)> inputSource_;
    bool soundsAtLoad_ = false;
    bool templatesAtLoad_ = false;
    std::unique_ptr<Content::Loader> loader_;  // a load in steps, while it runs
    std::string contentDir_;
};

/// The shipped content folder: beside the executable (packaged builds), else the source tree's.
std::string DefaultContentDir(const char* argv0);
/// Registers every component type the content may name (engine and game).
void RegisterAllTypes();
/// Appends the bytes of the file at `path` to `out`; false when it cannot be read. Only a regular
/// file of at most 4 MB is read (never a FIFO or a device, which would block or never end).
bool ReadWholeFile(const std::string& path, std::string& out);
/// Resets what outlives a scene in this process (every game static, see
/// game/foundation/GameStatic.h; the time scale and the quit request) and seeds the random
/// state, so a run that follows another starts as a fresh app would. Call before the run's
/// scene is built and before anything subscribes to the game's static events (they are
/// emptied). Needs the run's world current (the time scale is the world's).
void ResetGameProcess(std::uint64_t seed);

}  // namespace drelk

/*
 * Loads a content folder into the session's world, in one call or in steps, and builds scene 0
 * from it. Both paths register the component types and make the world current, then read the
 * content and end in the same follow-up checks, so they accept and refuse the same folders.
 * Failures are appended as text to the caller's list, which is not cleared first. The free
 * functions locate the content folder, read small files and reset process-wide state between runs.
 */
#include "app/session.h"

#include <cstdio>
#include <filesystem>

#include "engine/content/json_read.h"
#include "engine/core/file_read.h"
#include "game/foundation/GameStatic.h"
#include "game/register.h"
#include "platform/application.h"
#include "platform/config.h"
#include "platform/engine.h"
#include "platform/engine/registry.h"
#include "platform/mesh.h"

// Engine modules register their component types when they are part of the build.
#if __has_include("engine/physics/register_physics.h")
#include "engine/physics/register_physics.h"
#define DRELK_HAS_PHYSICS 1
#endif
#if __has_include("engine/nav/register_nav.h")
#include "engine/nav/register_nav.h"
#define DRELK_HAS_NAV 1
#endif
#if __has_include("engine/slicer/register_slicer.h")
#include "engine/slicer/register_slicer.h"
#define DRELK_HAS_SLICER 1
#endif
#if __has_include("engine/render/register_render.h")
#include "engine/render/image.h"
#include "engine/render/register_render.h"
#define DRELK_HAS_RENDER 1
#endif
#if __has_include("engine/anim/register_anim.h")
#include "engine/anim/animation_system.h"
#include "engine/anim/register_anim.h"
#define DRELK_HAS_ANIM 1
#endif
#if __has_include("engine/audio/register_audio.h")
#include "engine/audio/audio_system.h"
#include "engine/audio/register_audio.h"
#define DRELK_HAS_AUDIO 1
#endif

#if __has_include("engine/ui/register_ui.h")
#include "engine/ui/register_ui.h"
#define DRELK_HAS_UI 1
#endif
#if defined(DRELK_HAS_UI) && defined(DRELK_HAS_RENDER) && __has_include("engine/render/ui_pass.h")
#include "engine/render/ui_pass.h"
// Needs both modules and the pass's own header; without it the renderer is not hooked up for
// measuring UI text.
#define DRELK_HAS_UI_PASS 1
#endif

#ifndef DRELK_SOURCE_CONTENT_DIR
// A relative fallback, so it is resolved against the working directory.
#define DRELK_SOURCE_CONTENT_DIR "content"
#endif

namespace drelk {

// Runs at the start of each load, before content is parsed, because content refers to component
// types by name. A second session in the process calls it again on the same global registry.
void RegisterAllTypes() {
    Registry& r = Registry::Global();
    r.AddTypes<MeshFilter>();
#ifdef DRELK_HAS_PHYSICS
    RegisterPhysicsTypes(r);
#endif
#ifdef DRELK_HAS_NAV
    RegisterNavTypes(r);
#endif
#ifdef DRELK_HAS_SLICER
    RegisterSlicerTypes(r);
#endif
#ifdef DRELK_HAS_RENDER
    RegisterRenderTypes(r);
#endif
#ifdef DRELK_HAS_AUDIO
    RegisterAudioTypes(r);
#endif
#ifdef DRELK_HAS_ANIM
    RegisterAnimationTypes(r);
#endif
#ifdef DRELK_HAS_UI
    RegisterUiTypes(r);
#endif
#ifdef DRELK_HAS_UI_PASS
    // Text is measured with the renderer's glyph atlas even where nothing is drawn.
    UseRendererForUi();
#endif
    RegisterGameTypes(r);
}

// Current from construction on, since ResetGameProcess may run before a load and sets the time
// scale of the current world.
Session::Session() { world_.MakeCurrent(); }
Session::~Session() = default;

bool Session::LoadContent(const std::string& dir, std::vector<std::string>& errors) {
    RegisterAllTypes();
    world_.MakeCurrent();
    // Passed on just before loading, so SetTemplatesBuiltAtLoad has to be called earlier to affect
    // this load.
    content_.SetBuildOnFirstUse(!templatesAtLoad_);
    if (!content_.Load(world_, dir)) {
        for (const ContentError& e : content_.errors()) errors.push_back(e.Format());
        return false;
    }
    return AfterContent(dir, errors);
}

void Session::BeginGameContent(const std::string& dir) {
    RegisterAllTypes();
    world_.MakeCurrent();
    content_.SetBuildOnFirstUse(!templatesAtLoad_);
    contentDir_ = dir;
    // Calling this again during a load in steps replaces that loader.
    loader_ = std::make_unique<Content::Loader>(content_, world_, dir);
}

Content::Loader::Progress Session::StepGameContent(std::vector<std::string>& errors) {
    // Failed with no error text before Begin, and again after a load has ended: a caller must stop
    // stepping at Done.
    if (!loader_) return Content::Loader::Failed;
    const Content::Loader::Progress p = loader_->Step();
    if (p == Content::Loader::More) return p;
    // The loader goes as soon as it ends, whatever the outcome; the errors below are read from the
    // content, not from it.
    loader_.reset();
    if (p == Content::Loader::Failed) {
        for (const ContentError& e : content_.errors()) errors.push_back(e.Format());
        return p;
    }
    // The follow-up work runs whole inside this last step, and a refusal there turns a finished
    // load into Failed. The second part is skipped when the first one fails.
    return AfterContent(contentDir_, errors) && AfterGameContent(contentDir_, errors) ? Content::Loader::Done
                                                                                     : Content::Loader::Failed;
}

bool Session::AfterContent(const std::string& dir, std::vector<std::string>& errors) {
    content_.InstallSceneBuilder(world_);
#ifdef DRELK_HAS_RENDER
    // Images named in content (materials, environments, sprites) live under the content folder.
    SetTextureFolder(dir);
#endif
#ifdef DRELK_HAS_AUDIO
    // A bad sound file refuses the content like any other. Rendering waits (start-up does not
    // pay for sound) unless the content check wants loudness faults found now.
    std::error_code ec;
    // The error code keeps a missing folder from throwing: content without sounds is accepted.
    if (std::filesystem::is_directory(dir + "/sounds", ec)) {
        SoundBank& bank = world_.System<AudioSystem>().bank();
        // Parse faults refuse the content in both modes.
        if (!bank.LoadDir(dir + "/sounds", soundsAtLoad_ ? Synthesis::AtLoad : Synthesis::WhenNeeded)) {
            for (const SoundError& e : bank.errors()) errors.push_back(e.Format());
            return false;
        }
        bank.SynthesizeInBackground();
    }
#endif
#ifdef DRELK_HAS_ANIM
    // Clips and controllers, before any scene builds an animator that names them.
    AnimationLibrary& library = world_.System<AnimationSystem>().library();
    if (!library.LoadDir(dir + "/anim")) {
        for (const AnimError& e : library.errors()) errors.push_back(e.Format());
        return false;
    }
#endif
    return true;
}

bool Session::LoadGameContent(const std::string& dir, std::vector<std::string>& errors) {
    return LoadContent(dir, errors) && AfterGameContent(dir, errors);
}

bool Session::AfterGameContent(const std::string& dir, std::vector<std::string>& errors) {
    // Checked here because StartScene loads index 0 without looking.
    if (!content_.HasScene(0)) {
        errors.push_back(FormatFault("scenes", "", "index", "there is no scene 0 (the game's one scene)"));
        return false;
    }
    std::string text, problem;
    const FileReadResult read = ReadRegularFile(dir + "/config.json", kMaxJsonFileBytes, text, problem);
    // The file is optional, so its absence leaves the configuration as it is.
    if (read == FileReadResult::Missing) return true;
    std::string why;
    // An empty reason means success below, so a merge that fails without giving one gets
    // "refused".
    if (read != FileReadResult::Ok) why = problem;
    else if (!Config::Merge(text, &why) && why.empty()) why = "refused";
    if (why.empty()) return true;
    errors.push_back(FormatFault("config.json", "", "", why));
    return false;
}

std::vector<std::string> Session::CheckSceneReferences() {
    std::vector<std::string> problems;
#ifdef DRELK_HAS_AUDIO
    // Looks the system up without requiring it; a world that has none adds no problems.
    if (const AudioSystem* audio = world_.FindSystem<AudioSystem>())
        for (const SoundError& e : audio->bank().CheckSources(world_)) problems.push_back(e.Format());
#endif
#ifdef DRELK_HAS_ANIM
    if (const AnimationSystem* anim = world_.FindSystem<AnimationSystem>())
        for (const AnimError& e : anim->library().CheckAnimators(world_)) problems.push_back(e.Format());
#endif
    return problems;
}

void Session::StartScene() { world_.LoadNow(0); }

std::string DefaultContentDir(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (argv0) {
        // Links are resolved first: started through /usr/bin/game pointing to /opt/game/game, the
        // folder tried is /opt/game/content.
        const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
        const fs::path beside = exe.parent_path() / "content";
        // The first test must precede is_directory, which overwrites the code. After a failed
        // resolve the path is empty, and "beside" would mean the working directory's own content
        // folder.
        if (!ec && fs::is_directory(beside, ec)) return beside.string();
    }
    return DRELK_SOURCE_CONTENT_DIR;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
    std::string text, problem;
    // The limit is 4 x 1,048,576 = 4,194,304 bytes. Reading into a local text leaves the caller's
    // string untouched on failure.
    if (ReadRegularFile(path, 4u << 20, text, problem) != FileReadResult::Ok) return false;
    out += text;
    return true;
}

void ResetGameProcess(std::uint64_t seed) {
    // Every static of the game (flags, progress, score, switches, live singletons, static
    // events) registered itself with its first value.
    GameStatics::ResetAll();
    Application::ResetForTests();
    Time::SetTimeScale(1);
    Random::InitState(seed);
}

}  // namespace drelk

#include "app/session.h"

#include <filesystem>

#include "game/register.h"
#include "platform/engine/registry.h"

#ifndef DRELK_SOURCE_CONTENT_DIR
#define DRELK_SOURCE_CONTENT_DIR "content"
#endif

namespace drelk {

void RegisterAllTypes() { RegisterGameTypes(Registry::Global()); }

Session::Session() { world_.MakeCurrent(); }
Session::~Session() = default;

bool Session::LoadContent(const std::string& dir, std::vector<std::string>& errors) {
    RegisterAllTypes();
    world_.MakeCurrent();
    if (!content_.Load(world_, dir)) {
        for (const ContentError& e : content_.errors()) errors.push_back(e.Format());
        return false;
    }
    content_.InstallSceneBuilder(world_);
    return true;
}

void Session::StartScene() { world_.LoadNow(0); }

std::string DefaultContentDir(const char* argv0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (argv0) {
        const fs::path exe = fs::weakly_canonical(fs::path(argv0), ec);
        const fs::path beside = exe.parent_path() / "content";
        if (!ec && fs::is_directory(beside, ec)) return beside.string();
    }
    return DRELK_SOURCE_CONTENT_DIR;
}

}  // namespace drelk

/*
 * Keeps application-wide settings in one static State that the free functions read and write
 * without locking. Quit only raises a flag, so a caller has to poll isQuitRequested and act on it.
 * OpenURL hands the address to the installed handler, or just logs it when there is none.
 */
#include "platform/application.h"

#include <string>
#include <utility>

#include "platform/config.h"
#include "platform/engine/log.h"

namespace drelk::Application {
namespace {

struct State {
    bool quit = false;
    int fps = 60;
    int vsync = 1;
    std::string platform =
#if defined(__EMSCRIPTEN__)
        "WebGLPlayer";
#else
        "LinuxPlayer";
#endif
    std::function<void(std::string_view)> openUrl;
};

State& S() {
    static State s;
    return s;
}

}  // namespace

void Quit() { S().quit = true; }
bool isQuitRequested() { return S().quit; }
void SetTargetFrameRate(int fps) { S().fps = fps; }
int targetFrameRate() { return S().fps; }
void SetVSyncCount(int count) { S().vsync = count; }
int vSyncCount() { return S().vsync; }

std::string identifier() { return Config::GetString("app.identifier", "com.example.drelk"); }
std::string platformName() { return S().platform; }

void OpenURL(std::string_view url) {
    if (S().openUrl) {
        S().openUrl(url);
        return;
    }
    Debug::Log("open url: " + std::string(url));
}

void SetOpenUrlHandler(std::function<void(std::string_view)> handler) { S().openUrl = std::move(handler); }
void SetPlatformName(std::string name) { S().platform = std::move(name); }

// Drops the quit flag and the URL handler too. The platform name is saved first because a fresh
// State would bring back the built-in one.
void ResetForTests() {
    const std::string platform = S().platform;
    S() = State{};
    S().platform = platform;
}

}  // namespace drelk::Application

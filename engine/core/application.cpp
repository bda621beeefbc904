/*
 * Keeps process-wide application settings (quit flag, frame pacing numbers, platform name) in one
 * lazily built state object and screens outgoing links. A link given to OpenURL is checked against
 * https and the schemes added through AllowUrlScheme, then goes to the installed handler, or just
 * to the log when there is none. Quit merely raises a flag, so whoever drives the frames has to
 * poll it. The state has no lock, so callers must keep to one thread.
 */
#include "platform/application.h"

#include <cctype>
#include <string>
#include <utility>
#include <vector>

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
    std::vector<std::string> extraSchemes;
};

// Built on first use, so a call from another file's static initialiser still finds a constructed
// State.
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

namespace {
// The scheme of `url` in lower case ("" when it has none): letters, digits, + - . before a ':'.
std::string SchemeOf(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return "";
    std::string scheme;
    for (const char c : url.substr(0, colon)) {
        const auto u = static_cast<unsigned char>(c);
        // One foreign character before the colon means no scheme at all: "a/b:c" gives "".
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return "";
        scheme += static_cast<char>(std::tolower(u));
    }
    // Non-empty here, since a colon at 0 returned above; "1a:x" gives "" for its leading digit.
    return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : "";
}

bool Allowed(std::string_view url) {
    // Control characters or spaces have no place in a link, and a desktop opener may read them
    // as a second argument.
    for (const char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;
    const std::string scheme = SchemeOf(url);
    if (scheme == "https") return url.size() > 8 && url.substr(0, 8).find("//") == 6;
    for (const std::string& s : S().extraSchemes)
        if (scheme == s) return true;
    return false;
}
}  // namespace

void AllowUrlScheme(std::string scheme) {
    // Lower-cased because Allowed compares exactly with what SchemeOf returns, which is lower case
    // and without the colon.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme.empty() || scheme == "file" || scheme == "javascript" || scheme == "data") return;  // never local
    S().extraSchemes.push_back(std::move(scheme));
}

void OpenURL(std::string_view url) {
    if (!Allowed(url)) {
        std::string shown;
        // Masked so that a refused link cannot split the log line.
        for (const char c : url) shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
        Debug::LogWarning("open url: refused '" + shown + "': only https links are opened");
        return;
    }
    if (S().openUrl) {
        S().openUrl(url);
        return;
    }
    Debug::Log("open url: " + std::string(url));
}

void SetOpenUrlHandler(std::function<void(std::string_view)> handler) { S().openUrl = std::move(handler); }
void SetPlatformName(std::string name) { S().platform = std::move(name); }

void ResetForTests() {
    // The platform name outlives the reset; the handler and extra schemes do not.
    const std::string platform = S().platform;
    S() = State{};
    S().platform = platform;
}

}  // namespace drelk::Application

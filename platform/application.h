#pragma once
/// The application: quitting, the frame-rate request, the app's identity and opening links.
/// The backend reads the requests each frame and installs the handlers it has. Main thread only.
#include <functional>
#include <string>
#include <string_view>

namespace drelk::Application {

/// Asks the app to quit at the end of this frame.
void Quit();
bool isQuitRequested();

/// The frame rate the game asks for (default 60) and the vertical-sync count (default 1;
/// 0 = off). Headless runs keep their fixed frame time and only record the request.
void SetTargetFrameRate(int fps);
int targetFrameRate();
void SetVSyncCount(int count);
int vSyncCount();

/// The app's package identifier (config "app.identifier") and the platform name the stores
/// and SDKs know it by: "Android", "IPhonePlayer", "LinuxPlayer", "WebGLPlayer".
std::string identifier();
std::string platformName();

/// Hands `url` to the platform (browser or store app). With no handler installed (headless),
/// the link is written to the debug log as "open url: <url>" and nothing else happens.
/// Links come from configuration, which a user's file can override, so only https links (and
/// schemes allowed below) go anywhere; any other is refused with the log line
/// "open url: refused '<url>': only https links are opened".
void OpenURL(std::string_view url);
/// Also opens links of `scheme` ("market"), for the store's own scheme named by the shipped
/// configuration. The app calls this before the user's configuration is read.
void AllowUrlScheme(std::string scheme);

/// Backend side: the handler that really opens links (none: the log line above).
void SetOpenUrlHandler(std::function<void(std::string_view)> handler);
void SetPlatformName(std::string name);
/// Clears the quit request and restores the defaults (tests, a fresh session).
void ResetForTests();

}  // namespace drelk::Application

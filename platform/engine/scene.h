#pragma once
/// The game's scenes. Scene 0 is built from content.
#include "platform/engine/event.h"

namespace drelk::SceneManager {

/// Requests a (re)load of scene `index`; it happens at the start of the next frame: every root
/// object not kept across loads is destroyed, the scene is built again, then `sceneLoaded` is
/// raised (after the new objects' Awake/OnEnable, before their Start). A second request in the
/// same frame replaces the first.
void LoadScene(int index);
/// The scene last built (0 before any).
int activeSceneIndex();
/// True between a LoadScene request and the build that serves it.
bool isLoadPending();
/// Raised after each build of a scene, with its index.
Event<int>& sceneLoaded();
/// Raised when a build of a scene begins (the old objects are gone, no new one exists yet).
Event<int>& sceneBuilding();

}  // namespace drelk::SceneManager

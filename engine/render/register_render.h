#pragma once
// Adds the render component types of platform/render.h to a registry (the app calls it at
// start-up with Registry::Global(), beside RegisterGameTypes).
namespace drelk {

class Registry;

void RegisterRenderTypes(Registry& registry);

}  // namespace drelk

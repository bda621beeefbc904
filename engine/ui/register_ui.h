#pragma once
// Registers the UI component types (platform/ui.h) with the loader's registry.
namespace drelk {
class Registry;
void RegisterUiTypes(Registry& registry);
}  // namespace drelk

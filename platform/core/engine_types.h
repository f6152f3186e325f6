#pragma once
// Registers the engine's own component classes (cameras, ...) for data files.
namespace ty {
class Registry;
void registerEngineTypes(Registry& r);
}  // namespace ty

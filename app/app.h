#pragma once
// The game's entry point, shared by the game and by test builds that add
// their own behaviour classes and scenes.
#include <functional>
#include <string>

namespace ty {

class Registry;

struct AppConfig {
    std::string programName = "truckyard";
    std::string assetDir;  // default folder of scenes and templates
    std::function<void(Registry&)> registerTypes;
};

int runApp(int argc, char** argv, const AppConfig& config);

// Registers every engine type a scene may name (core, input, UI, sound,
// rendering, physics), as the game does before its own behaviours; for
// benchmarks and tests that load real scenes too.
void registerPlatformTypes(Registry& r);

}  // namespace ty

/*
 * Builds the one headless game that the scene benchmarks share. The first call registers the
 * platform, shell and game types, puts in-memory preferences in place and opens the scene
 * catalogue, then gives the world that catalogue as its scene source together with the input, UI,
 * physics and ads subsystems. Later calls just return the same catalogue, so a benchmark can call
 * it before every load.
 */
#include "bench/bench_game.h"

#include <cstdlib>
#include <string>

#include "app/app.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/engine_types.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/shell.h"

namespace bench {

ty::data::SceneCatalogue& headlessGame(const std::function<void(ty::Registry&)>& registerGame) {
    // The initialiser of the static runs on the first call only, so a registerGame passed by a
    // later call is not run.
    static ty::data::SceneCatalogue* catalogue = [&] {
        // TRUCKYARD_BENCH_ASSETS=DIR measures another copy of the assets with
        // the same program (the scenes before and after a change).
        const char* other = std::getenv("TRUCKYARD_BENCH_ASSETS");
        const std::string assets = other && *other ? other : TRUCKYARD_ASSET_DIR;
        ty::log::setEcho(false);
        ty::Registry& r = ty::Registry::instance();
        ty::registerPlatformTypes(r);
        truckyard::registerShellTypes(r);
        if (registerGame) registerGame(r);
        ty::ads::declareSettings();
        ty::setPreferences(ty::makeMemoryPreferences());
        auto* c = new ty::data::SceneCatalogue(assets);
        std::string error;
        // If the open fails, the caller still gets the catalogue, but the world is given no scene
        // source or subsystems here.
        if (!c->open(error)) return c;
        ty::physics::loadProjectSettings(assets + "/physics.txt", error);
        ty::render::loadAssetLibrary(assets, error);
        ty::data::useTemplateLibrary(&c->templates());
        ty::World& w = ty::world();
        w.setSceneSource(c);
        w.addSubsystem(&ty::input::subsystem());
        w.addSubsystem(&ty::ui::subsystem());
        w.addSubsystem(&ty::physics::subsystem());
        w.addSubsystem(&ty::ads::subsystem());
        ty::audio::start(ty::audio::AudioMode::Headless, error);
        return c;
    }();
    return *catalogue;
}

}  // namespace bench

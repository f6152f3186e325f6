#pragma once
// The number-triples game for unit tests, on the real assets: every engine
// type, the shell's and the game's behaviours, the real scene catalogue and
// templates, and the services a headless run has (input, UI, physics,
// advertising, silent audio). Each test starts with a clean world and an
// empty preference store, and loads the real level scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "game_fixture.h"
#include "games/triples/triples.h"
#include "games/triples/triples_level.h"
#include "games/triples/triples_piece.h"
#include "games/triples/triples_row.h"
#include "platform/ads/ads.h"
#include "platform/audio/audio.h"
#include "platform/core/camera.h"
#include "platform/core/engine_types.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/prefs.h"
#include "platform/render/window.h"
#include "platform/ui/ui.h"
#include "shell/catalogue.h"
#include "shell/shell.h"

namespace triplestest {

class TriplesGame : public gametest::RealAssetsGame<truckyard::registerTriplesTypes> {
protected:
    // Loads the level scene with `level` stored and runs its first frame.
    void loadLevel(int level) {
        ty::preferences().setInt(truckyard::keys::Game4MatchTriple, level);
        open(truckyard::scenes::Game4_MatchTriple);
    }
    static truckyard::StatusPositionX& row() { return *ty::world().findObjectOfType<truckyard::StatusPositionX>(); }
    static truckyard::GameManagerMTGame4& manager() {
        return *ty::world().findObjectOfType<truckyard::GameManagerMTGame4>();
    }
    static std::vector<truckyard::NumberClick*> pieces() {
        return ty::world().findObjectsOfType<truckyard::NumberClick>();
    }
};

}  // namespace triplestest

/*
 * Starts the game by handing runApp the command line, the asset folder fixed at build time and a
 * function that registers the game's own types.
 */
#include "app/app.h"
#include "games/assembly/assembly.h"
#include "games/course/course.h"
#include "games/parking/parking.h"
#include "games/quiz/quiz.h"
#include "games/runner/runner.h"
#include "games/triples/triples.h"
#include "props/props.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    ty::AppConfig config;
    config.assetDir = TRUCKYARD_ASSET_DIR;
    // runApp calls this once the platform's types are registered, before it loads a scene.
    config.registerTypes = [](ty::Registry& r) {
        truckyard::registerShellTypes(r);
        truckyard::registerRunnerTypes(r);
        truckyard::registerParkingTypes(r);
        truckyard::registerAssemblyTypes(r);
        truckyard::registerTriplesTypes(r);
        truckyard::registerQuizTypes(r);
        truckyard::registerCourseTypes(r);
        truckyard::registerPropsTypes(r);
    };
    return ty::runApp(argc, argv, config);
}

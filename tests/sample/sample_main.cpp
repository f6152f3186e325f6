// The game's program with the sample behaviours, for the driver scripts that
// show the engine's lifecycle on a small scene.
#include "app/app.h"
#include "tests/sample/sample_behaviours.h"

int main(int argc, char** argv) {
    ty::AppConfig config;
    config.programName = "truckyard_sample";
    config.assetDir = TRUCKYARD_SAMPLE_ASSETS;
    config.registerTypes = sample::registerSampleTypes;
    return ty::runApp(argc, argv, config);
}

#include "app/app.h"
#include "games/parking/parking.h"
#include "games/runner/runner.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
    ty::AppConfig config;
    config.assetDir = TRUCKYARD_ASSET_DIR;
    config.registerTypes = [](ty::Registry& r) {
        truckyard::registerShellTypes(r);
        truckyard::registerRunnerTypes(r);
        truckyard::registerParkingTypes(r);
    };
    return ty::runApp(argc, argv, config);
}

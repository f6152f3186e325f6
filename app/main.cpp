#include "app/app.h"

int main(int argc, char** argv) {
    ty::AppConfig config;
    config.assetDir = TRUCKYARD_ASSET_DIR;
    return ty::runApp(argc, argv, config);
}

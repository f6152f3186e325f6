#include "games/parking/parking.h"

#include "games/parking/parking_camera.h"
#include "games/parking/parking_car.h"
#include "games/parking/parking_ground.h"
#include "games/parking/parking_level.h"

namespace truckyard {

void registerParkingTypes(ty::Registry& r) {
    registerParkingCarTypes(r);
    registerParkingGroundTypes(r);
    registerParkingLevelTypes(r);
    registerParkingCameraTypes(r);
}

}  // namespace truckyard

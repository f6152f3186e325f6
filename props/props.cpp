#include "props/props.h"

namespace truckyard {

void registerPropsTypes(ty::Registry&) {}

}  // namespace truckyard

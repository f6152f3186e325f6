#include "games/triples/triples.h"

namespace truckyard {

void registerTriplesTypes(ty::Registry&) {}

}  // namespace truckyard

/*
 * Hands one registry to the registration function of each triples source in turn, so that scene
 * files can name the behaviours of the whole game.
 */
#include "games/triples/triples.h"

#include "games/triples/triples_camera.h"
#include "games/triples/triples_level.h"
#include "games/triples/triples_numeral.h"
#include "games/triples/triples_piece.h"
#include "games/triples/triples_row.h"

namespace truckyard {

void registerTriplesTypes(ty::Registry& r) {
    registerTriplesNumeralTypes(r);
    registerTriplesRowTypes(r);
    registerTriplesPieceTypes(r);
    registerTriplesLevelTypes(r);
    registerTriplesCameraTypes(r);
}

}  // namespace truckyard

#pragma once
// The course: TileGeneratorGame3 lays it once, on its first frame, from a
// start tile, five to nine middle tiles drawn at random and a finish tile,
// end to end along z at x = 0; ObstacleRendering puts one obstacle, drawn at
// random from its variants, where it stands.
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace truckyard {

// Scene wiring: the three kinds of tile templates; the truck (tag "Player")
// must exist by its first frame. A tile template's local scale on z is its
// length along the course (its content sits under a child that undoes the
// scale).
class TileGeneratorGame3 : public ty::Behaviour {
public:
    // ---- set by the scene ----
    std::vector<ty::TemplateRef> tileTemplates;  // the middle variants
    ty::TemplateRef tileStart;
    ty::TemplateRef tileFinish;
    float spawnPos = -20;                        // z where the next tile begins

    // ---- run-time state ----
    ty::Handle<ty::Transform> playerTrs;
    std::vector<ty::EntityRef> activeTiles;      // in course order
    float tileLengthZ = 0;                       // of the tile being laid
    int startTiles = 0;                          // tiles in this course, start and finish included

    void onStart() override;

    // Each lays one tile at the end of the course; only SpawnTile uses its
    // index (the middle variant).
    void SpawnStart(int tileIndex);
    void SpawnTile(int tileIndex);
    void SpawnFinish(int tileIndex);

private:
    void lay(const ty::TemplateRef& tile);
};

// Scene wiring: _obstacle, the variants (at least one).
class ObstacleRendering : public ty::Behaviour {
public:
    std::vector<ty::TemplateRef> _obstacle;
    ty::EntityRef _obstacleObject;  // the one spawned

    void onStart() override;
};

void registerCourseTrackTypes(ty::Registry& r);

}  // namespace truckyard

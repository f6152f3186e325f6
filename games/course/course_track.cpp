/*
 * Lays the course tile by tile and fills obstacle spots at random. TileGeneratorGame3 checks its
 * templates first, then draws a tile count and sends start, middle and finish tiles through lay().
 * The tiles share spawnPos, the running end of the course, so the order of the calls is the order
 * on the road. ObstacleRendering works alone, with one draw for each instance.
 */
#include "games/course/course_track.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "shell/catalogue.h"

namespace truckyard {

// ---- TileGeneratorGame3 ------------------------------------------------------

void TileGeneratorGame3::onStart() {
    const std::string where = "TileGeneratorGame3 on '" + entity().path() + "': ";
    ty::Entity* truck = ty::world().findWithTag(tags::Player);
    // A missing truck is only logged; the course is still laid.
    if (truck) playerTrs = &truck->transform();
    else ty::log::error(where + "no truck tagged \"Player\"");
    if (tileTemplates.empty() || !tileStart || !tileFinish) {
        ty::log::error(where + "needs a start tile, a finish tile and at least one middle tile; no course is laid");
        return;
    }
    // Every template is checked before the first tile goes down, so a bad entry cannot leave half
    // a course.
    for (size_t i = 0; i < tileTemplates.size(); ++i)
        if (!tileTemplates[i]) {
            ty::log::error(where + "middle tile " + std::to_string(i) + " is none; no course is laid");
            return;
        }
    // The upper bound is exclusive, so this gives 7 to 11 tiles. With 7, index 0 is the start, 1
    // to 5 are middle tiles and 6 is the finish.
    startTiles = ty::random::range(7, 12);
    for (int i = 0; i < startTiles; ++i) {
        if (i == 0) SpawnStart(0);
        else if (i < startTiles - 1) SpawnTile(ty::random::range(0, static_cast<int>(tileTemplates.size())));
        else SpawnFinish(0);
    }
}

void TileGeneratorGame3::lay(const ty::TemplateRef& tile) {
    ty::Entity* e = ty::instantiate(tile);
    // With no tile spawned, spawnPos stays put and the next tile takes this place without a gap.
    if (!e) return;
    tileLengthZ = e->transform().localScale().z;
    float y = e->transform().position().y;
    // The tile is placed by its centre, half a length past the running end, and keeps its own
    // height. From -20, a tile of length 40 is centred at 0 and moves the end to 20; one of length
    // 30 is then centred at 35 and ends at 50.
    e->transform().setPosition({0, y, spawnPos + tileLengthZ * 0.5f});
    e->transform().setRotation(ty::Quaternion::identity());
    activeTiles.emplace_back(e);
    spawnPos += tileLengthZ;
}

void TileGeneratorGame3::SpawnStart(int) { lay(tileStart); }

void TileGeneratorGame3::SpawnTile(int tileIndex) {
    // onStart draws only valid indices; the check covers other callers of this registered method.
    if (tileIndex < 0 || tileIndex >= static_cast<int>(tileTemplates.size())) {
        ty::log::error("TileGeneratorGame3 on '" + entity().path() + "': no middle tile " + std::to_string(tileIndex));
        return;
    }
    lay(tileTemplates[static_cast<size_t>(tileIndex)]);
}

void TileGeneratorGame3::SpawnFinish(int) { lay(tileFinish); }

// ---- ObstacleRendering ---------------------------------------------------------

void ObstacleRendering::onStart() {
    // Tested before the draw, which needs at least one variant to choose from.
    if (_obstacle.empty()) {
        ty::log::error("ObstacleRendering on '" + entity().path() + "': no obstacle variants");
        return;
    }
    const ty::TemplateRef& t = _obstacle[static_cast<size_t>(ty::random::range(0, static_cast<int>(_obstacle.size())))];
    // Only the variant drawn is tested, so a none entry goes unnoticed until its turn comes up.
    if (!t) {
        ty::log::error("ObstacleRendering on '" + entity().path() + "': an obstacle variant is none");
        return;
    }
    _obstacleObject = ty::instantiate(t, transform().position(), ty::Quaternion::identity());
}

// ---- registration ----------------------------------------------------------------

void registerCourseTrackTypes(ty::Registry& r) {
    r.add<TileGeneratorGame3>("TileGeneratorGame3")
        .field("tileTemplates", &TileGeneratorGame3::tileTemplates)
        .field("tileStart", &TileGeneratorGame3::tileStart)
        .field("tileFinish", &TileGeneratorGame3::tileFinish)
        .field("playerTrs", &TileGeneratorGame3::playerTrs)
        .field("activeTiles", &TileGeneratorGame3::activeTiles)
        .field("spawnPos", &TileGeneratorGame3::spawnPos)
        .field("tileLengthZ", &TileGeneratorGame3::tileLengthZ)
        .field("startTiles", &TileGeneratorGame3::startTiles)
        .method("SpawnStart", &TileGeneratorGame3::SpawnStart)
        .method("SpawnTile", &TileGeneratorGame3::SpawnTile)
        .method("SpawnFinish", &TileGeneratorGame3::SpawnFinish);
    r.add<ObstacleRendering>("ObstacleRendering")
        .field("_obstacle", &ObstacleRendering::_obstacle)
        .field("_obstacleObject", &ObstacleRendering::_obstacleObject);
}

}  // namespace truckyard

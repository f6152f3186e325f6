/*
 * Lays out the run when the scene starts and answers the truck's events when it ends. The manager
 * sets board pairs along z and names each right board with its ordinal, from which the board's
 * label makes its expression. The manager and the camera subscribe to the truck's static events
 * while enabled and answer through callLater, so the panels and the last camera move come after a
 * delay. The tile builder and the manager keep separate z positions, which agree only through
 * their field values.
 */
#include "games/runner/runner_level.h"

#include <algorithm>
#include <string>

#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "shell/catalogue.h"

namespace truckyard {

namespace {
void show(const ty::EntityRef& e, bool on) {
    if (ty::Entity* p = e.get()) p->setActive(on);
}
void write(const ty::Handle<ty::Text>& label, int value) {
    if (ty::Text* t = label.get()) t->text = std::to_string(value);
}
// Spawns a template on the road at (x, the template's own y, z).
ty::Entity* spawnOnRoad(const ty::TemplateRef& t, float x, float z) {
    // Returns null for an unset template or a failed spawn, so a caller that touches the result
    // must test it.
    if (!t) return nullptr;
    ty::Entity* e = ty::instantiate(t);
    if (!e) return nullptr;
    float y = e->transform().position().y;
    e->transform().setPosition({x, y, z});
    e->transform().setRotation(ty::Quaternion::identity());
    return e;
}
}  // namespace

// ---- GameManagerGame7 --------------------------------------------------------

void GameManagerGame7::onEnable() {
    PlayerControllerG7::OnGameOver.add(this, &GameManagerGame7::LevelCompletePause);
    PlayerControllerG7::OnGameRestart.add(this, &GameManagerGame7::RestartPause);
    PlayerControllerG7::OnGameObstacle.add(this, &GameManagerGame7::ObstacleСount);
}

// Mirrors onEnable handler for handler: the events are static and outlive this object, so they
// must not keep a handler to it.
void GameManagerGame7::onDisable() {
    PlayerControllerG7::OnGameOver.remove(this, &GameManagerGame7::LevelCompletePause);
    PlayerControllerG7::OnGameRestart.remove(this, &GameManagerGame7::RestartPause);
    PlayerControllerG7::OnGameObstacle.remove(this, &GameManagerGame7::ObstacleСount);
}

void GameManagerGame7::onStart() {
    for (int i = 0; i < countBoard; ++i) {
        // A draw of 0 or 1 picks the side of the right board; the wrong one takes the other.
        randomNum = ty::random::range(0, 2);
        if (randomNum == 0) {
            boardYesX = -6;
            boardNoX = 6;
        } else {
            boardYesX = 6;
            boardNoX = -6;
        }
        // Template 0 is the right board, template 1 the wrong one. With the default fields the
        // nine pairs stand at z 75, 125 and so on to 475.
        SpawnBoardYes(0, boardYesX);
        SpawnBoardNo(1, boardNoX);
    }
    show(_levelComplete, false);
    show(_levelRestart, false);
    readRunnerLevel(_levelNum);
    write(obstacleText, _levelNum);
    show(_levelStart, true);
    write(levelNumText, _levelNum);
}

// Places the board half a length past the running position. Ordinal and position move on even if
// the spawn gives null, so numbers keep step with the road; an index outside the list changes
// nothing.
void GameManagerGame7::SpawnBoardYes(int tileIndex, int boardX) {
    if (tileIndex < 0 || tileIndex >= static_cast<int>(boardTemplates.size())) return;
    ty::Entity* board =
        spawnOnRoad(boardTemplates[tileIndex], static_cast<float>(boardX), spawnPosBoardYes + boardLengthZ / 2);
    cycleNumber += 1;
    spawnPosBoardYes += boardLengthZ;
    // The board's label reads its ordinal from this name on its first frame.
    if (board) board->setName(std::to_string(cycleNumber));
}

// Runs on its own position, so a pair stays level only while both positions start equal and each
// moves once per pair.
void GameManagerGame7::SpawnBoardNo(int tileIndex, int boardX) {
    if (tileIndex < 0 || tileIndex >= static_cast<int>(boardTemplates.size())) return;
    spawnOnRoad(boardTemplates[tileIndex], static_cast<float>(boardX), spawnPosBoardNo + boardLengthZ / 2);
    spawnPosBoardNo += boardLengthZ;
}

void GameManagerGame7::StartTruckMove() { show(_levelStart, false); }

// callLater takes the method's name as text, which the compiler cannot check against the name
// registered below.
void GameManagerGame7::LevelCompletePause() { callLater("LevelComplete", 2.0f); }
void GameManagerGame7::LevelComplete() { show(_levelComplete, true); }
void GameManagerGame7::RestartPause() { callLater("LevelRestart", 0.5f); }
void GameManagerGame7::LevelRestart() { show(_levelRestart, true); }
void GameManagerGame7::ObstacleСount() {}

// ---- road ----------------------------------------------------------------------

void BoardGeneratorGame7::onStart() {
    // With an empty list SpawnTile rejects whatever index is drawn, so no road is laid.
    for (int i = 0; i < startTiles; ++i) SpawnTile(ty::random::range(0, static_cast<int>(tileTemplates.size())));
}

void BoardGeneratorGame7::SpawnTile(int tileIndex) {
    // Set on each call, so a length given by the scene is not used here.
    tileLengthZ = 50;
    if (tileIndex < 0 || tileIndex >= static_cast<int>(tileTemplates.size())) return;
    ty::Entity* tile = spawnOnRoad(tileTemplates[tileIndex], 0, spawnPos + tileLengthZ / 2);
    // A failed spawn is kept as an empty reference and still uses up its 50 units of road.
    activeTiles.emplace_back(tile);
    spawnPos += tileLengthZ;
}

// Puts one random road at the build point. The list is checked before the draw because the result
// indexes it directly; if the chosen entry is unset there is no second draw.
void TileGeneratorGame7::BildRoad() {
    ty::Transform* at = _buildPoint.get();
    if (!at || _levelRoad.empty()) return;
    const ty::TemplateRef& road = _levelRoad[ty::random::range(0, static_cast<int>(_levelRoad.size()))];
    if (!road) return;
    newlevelRoad = ty::instantiate(road, at->position(), ty::Quaternion::identity(), &at->entity());
}

void RandomRoadG7::onStart() {
    // Hiding all variants first leaves at most one showing, however the scene was saved.
    for (auto& e : tileRoadColor) show(e, false);
    if (tileRoadColor.empty()) return;
    _colorRoad = ty::random::range(0, static_cast<int>(tileRoadColor.size()));
    show(tileRoadColor[_colorRoad], true);
}

void MaskObject::onStart() {
    if (auto* mr = entity().getComponent<ty::MeshRenderer>()) mr->material.renderQueue = 3002;
}

// ---- camera --------------------------------------------------------------------

void CameraControlGame7::onEnable() { PlayerControllerG7::OnGameOver.add(this, &CameraControlGame7::MoveCameraPause); }
void CameraControlGame7::onDisable() {
    PlayerControllerG7::OnGameOver.remove(this, &CameraControlGame7::MoveCameraPause);
}

void CameraControlGame7::onStart() { loaderPlayer = ty::world().findWithTag(tags::Player); }

// Closes part of the gap to the truck plus offset on each step: at speed 8 and a step of 0.02 s
// the share is 0.16, so a gap of 10 shrinks to 8.4. It stops once finishStop is set, at the finish
// or at a crash.
void CameraControlGame7::onPhysicsStep() {
    if (PlayerControllerG7::finishStop) return;
    ty::Entity* player = loaderPlayer.get();
    if (!player) return;
    loaderPlayerPosition = player->transform().position();
    // Capped at 1 so that a long step lands on the target instead of passing it.
    float t = std::clamp(camPositionSpeed * ty::time::deltaTime(), 0.0f, 1.0f);
    ty::Vector3 c = transform().position();
    transform().setPosition(c + (loaderPlayerPosition + offset - c) * t);
}

void CameraControlGame7::MoveCameraPause() { callLater("MoveCamera", 0.7f); }

// Takes one eased step toward a point 20 above and 20 ahead of the truck, at x 0; the truck drives
// toward +z.
void CameraControlGame7::MoveCamera() {
    ty::Entity* player = loaderPlayer.get();
    if (!player) return;
    loaderPlayerPosition = player->transform().position();
    float t = std::clamp(camPositionSpeed * ty::time::deltaTime(), 0.0f, 1.0f);
    ty::Vector3 target{0, loaderPlayerPosition.y + 20, loaderPlayerPosition.z + 20};
    ty::Vector3 c = transform().position();
    transform().setPosition(c + (target - c) * t);
}

// Scene files refer to these strings, so they must stay as they are when a C++ member is renamed.
void registerRunnerLevelTypes(ty::Registry& r) {
    r.add<GameManagerGame7>("GameManagerGame7")
        .field("_levelComplete", &GameManagerGame7::_levelComplete)
        .field("_levelRestart", &GameManagerGame7::_levelRestart)
        .field("obstacleText", &GameManagerGame7::obstacleText)
        .field("levelNumText", &GameManagerGame7::levelNumText)
        .field("_levelStart", &GameManagerGame7::_levelStart)
        .field("boardTemplates", &GameManagerGame7::boardTemplates)
        .field("countBoard", &GameManagerGame7::countBoard)
        .field("boardLengthZ", &GameManagerGame7::boardLengthZ)
        .field("spawnPosBoardYes", &GameManagerGame7::spawnPosBoardYes)
        .field("spawnPosBoardNo", &GameManagerGame7::spawnPosBoardNo)
        .field("cycleNumber", &GameManagerGame7::cycleNumber)
        .field("_levelNum", &GameManagerGame7::_levelNum)
        .field("boardYesX", &GameManagerGame7::boardYesX)
        .field("boardNoX", &GameManagerGame7::boardNoX)
        .field("randomNum", &GameManagerGame7::randomNum)
        .method("StartTruckMove", &GameManagerGame7::StartTruckMove)
        .method("LevelCompletePause", &GameManagerGame7::LevelCompletePause)
        .method("LevelComplete", &GameManagerGame7::LevelComplete)
        .method("RestartPause", &GameManagerGame7::RestartPause)
        .method("LevelRestart", &GameManagerGame7::LevelRestart)
        .method("ObstacleСount", &GameManagerGame7::ObstacleСount);
    r.add<BoardGeneratorGame7>("BoardGeneratorGame7")
        .field("tileTemplates", &BoardGeneratorGame7::tileTemplates)
        .field("activeTiles", &BoardGeneratorGame7::activeTiles)
        .field("spawnPos", &BoardGeneratorGame7::spawnPos)
        .field("tileLengthZ", &BoardGeneratorGame7::tileLengthZ)
        .field("startTiles", &BoardGeneratorGame7::startTiles)
        .method("SpawnTile", &BoardGeneratorGame7::SpawnTile);
    r.add<TileGeneratorGame7>("TileGeneratorGame7")
        .field("_buildPoint", &TileGeneratorGame7::_buildPoint)
        .field("newlevelRoad", &TileGeneratorGame7::newlevelRoad)
        .field("_levelRoad", &TileGeneratorGame7::_levelRoad)
        .method("BildRoad", &TileGeneratorGame7::BildRoad);
    r.add<RandomRoadG7>("RandomRoadG7")
        .field("tileRoadColor", &RandomRoadG7::tileRoadColor)
        .field("_colorRoad", &RandomRoadG7::_colorRoad);
    r.add<MaskObject>("MaskObject");
    r.add<CameraControlGame7>("CameraControlGame7")
        .field("loaderPlayer", &CameraControlGame7::loaderPlayer)
        .field("offset", &CameraControlGame7::offset)
        .field("camPositionSpeed", &CameraControlGame7::camPositionSpeed)
        .field("loaderPlayerPosition", &CameraControlGame7::loaderPlayerPosition)
        .method("MoveCameraPause", &CameraControlGame7::MoveCameraPause)
        .method("MoveCamera", &CameraControlGame7::MoveCamera);
}

}  // namespace truckyard

/*
 * Places boards and road pieces, shows panels and moves the camera for one run. The behaviours do
 * not call one another: the manager and the camera both listen to the truck's static events, and
 * the camera also reads its finishStop flag. The spawn positions are fields that advance as pieces
 * are placed, so after the start they no longer hold the scene's values.
 */
#pragma once
// The runner's level scene: the manager that lines the road with board pairs
// and shows the end-of-run panels, the road builders, the road's colour
// variants, the render-queue mask and the camera that follows the truck.
#include <vector>

#include "games/runner/runner_truck.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui.h"

namespace truckyard {

class GameManagerGame7 : public ty::Behaviour {
public:
    using EnemyType = truckyard::EnemyType;

    ty::EntityRef _levelComplete;
    ty::EntityRef _levelRestart;
    ty::Handle<ty::Text> obstacleText;
    ty::Handle<ty::Text> levelNumText;
    ty::EntityRef _levelStart;
    std::vector<ty::TemplateRef> boardTemplates;
    int countBoard = 9;
    float boardLengthZ = 50;
    // Where the next right board's stretch begins; it must start equal to spawnPosBoardNo for
    // pairs to stand side by side.
    float spawnPosBoardYes = 50;
    float spawnPosBoardNo = 50;
    // Ordinal of the last right board, raised before use, so from 0 the first board is 1.
    int cycleNumber = 0;
    int _levelNum = 0;
    int boardYesX = 0;
    int boardNoX = 0;
    int randomNum = 0;

    void onEnable() override;
    void onDisable() override;
    void onStart() override;

    void SpawnBoardYes(int tileIndex, int boardX);
    void SpawnBoardNo(int tileIndex, int boardX);
    void StartTruckMove();

    void LevelCompletePause();
    void LevelComplete();
    void RestartPause();
    void LevelRestart();
    void ObstacleСount();  // the C is a Cyrillic Es (U+0421)
};

class BoardGeneratorGame7 : public ty::Behaviour {
public:
    std::vector<ty::TemplateRef> tileTemplates;
    // In road order; an entry is empty where a spawn failed.
    std::vector<ty::EntityRef> activeTiles;
    float spawnPos = 50;
    float tileLengthZ = 50;
    int startTiles = 9;

    void onStart() override;
    void SpawnTile(int tileIndex);
};

class TileGeneratorGame7 : public ty::Behaviour {
public:
    ty::Handle<ty::Transform> _buildPoint;
    ty::EntityRef newlevelRoad;
    std::vector<ty::TemplateRef> _levelRoad;

    void onCreate() override { BildRoad(); }
    void BildRoad();
};

class RandomRoadG7 : public ty::Behaviour {
public:
    std::vector<ty::EntityRef> tileRoadColor;
    int _colorRoad = 0;

    void onStart() override;
};

class MaskObject : public ty::Behaviour {
public:
    void onStart() override;
};

class CameraControlGame7 : public ty::Behaviour {
public:
    ty::EntityRef loaderPlayer;
    ty::Vector3 offset;
    // Share of the gap closed per second, before capping; higher follows more tightly.
    float camPositionSpeed = 8;
    ty::Vector3 loaderPlayerPosition;

    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onPhysicsStep() override;

    void MoveCameraPause();
    void MoveCamera();
};

void registerRunnerLevelTypes(ty::Registry& r);

}  // namespace truckyard

#pragma once
// The parking truck: the child draws a path from it over the ground, the
// truck lays the path as a strip and then drives it node by node in physics
// steps. What it touches decides its fate: a barrier or another truck stops
// it (the level restarts), a coin is collected.
#include <array>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/physics/rigidbody.h"  // collider.h needs it complete
#include "platform/physics/collider.h"
#include "platform/render/material.h"
#include "platform/render/renderers.h"

namespace truckyard {

class Ground;

enum class State : int { Null = 0, Start = 1, Draw = 2, Ready = 3, Movement = 4, Finished = 5 };

// One drawn point of a path: the marker entity left on the ground.
struct PathNode {
    ty::EntityRef marker;

    PathNode() = default;
    explicit PathNode(ty::Entity* m) : marker(m) {}
    ty::Vector3 getPoint() const;
    // Destroying a marker that is gone already does nothing.
    void destroy();
};

// A pose to come back to.
struct CarObjectSituation {
    ty::Vector3 position;
    ty::Quaternion rotation;

    CarObjectSituation() = default;
    explicit CarObjectSituation(const ty::Transform* t);
    void setValueFor(ty::Transform* t) const;
};

class CarObject : public ty::Behaviour {
public:
    float speed = 15;
    float turnStrength = 40;
    float height = 1;
    float targetHitDistance = 0.001f;
    bool obstacleSupport = true;
    ty::CallbackList onIdleModeEnter;
    ty::CallbackList onMovingModeEnter;
    int fixPositionKey = 32;
    bool showBrush = true;
    ty::TemplateRef brush;
    float brushSize = 0.01f;
    float brushExplanationDistance = 0.1f;
    bool showLine = true;
    float lineWidth = 0.1f;
    float lineHeight = 0.01f;
    ty::Material material;
    int currentIndex = 0;
    ty::Handle<ty::LineRenderer> helperLine;
    std::string canvasLayerMask;
    std::vector<PathNode> nodes;
    std::vector<ty::EntityRef> lines;
    bool isMoving = false;
    ty::Vector3 targetPosition;
    ty::EntityRef garbage;
    ty::Handle<ty::Collider> _collider;
    ty::Handle<Ground> canvas;
    bool lockCanvas = false;
    float deltaTime = 0;
    CarObjectSituation startSituatuin;
    State _playerState = State::Null;
    std::array<ty::Vector3, 2> lastSkidPoint{};
    // The marker made when no brush template is set.
    ty::EntityRef brushEntity;
    // The cloud of a crash; the level's manager hands its own to every truck.
    ty::TemplateRef crashPuff;

    // A road drawn into a barrier, another truck or off the ground stops
    // where it was (as it always has) and shows it: its last stretch turns
    // blockedColor and blockedMark (a template; none: no mark) is laid on
    // its end, with a soft sound. Both go when the road goes on from there,
    // is cleared or a new one begins.
    ty::TemplateRef blockedMark;
    ty::Color blockedColor{1.0f, 107 / 255.0f, 107 / 255.0f, 1};  // #FF6B6B, the game's red
    float blockedLength = 2.5f;   // world units of road behind the end that turn red
    float blockedSoundGap = 0.8f; // seconds at least between two blocked sounds
    // Run-time state: the road being drawn is stopped, and the mark laid.
    bool blocked = false;
    ty::EntityRef blockedMarkEntity;

    // The press that draws the road: the finger that came onto the truck (or
    // the mouse), whose place the road follows. Fingers already on the screen
    // then (a thumb holding the tablet) neither draw nor hold the road; one
    // put down while it is drawn holds it until it lifts, as before.
    static constexpr int kNoPress = -1;
    static constexpr int kMousePress = -2;
    int pressFinger = kNoPress;  // a finger's id, kMousePress, or kNoPress

    static ty::StaticEvent OnTruckFinish;
    static ty::StaticEvent OnGameRestart;
    static ty::StaticEvent OnCoin;

    State playerState() const { return _playerState; }
    void setPlayerState(State s);

    void runIdleEvent();
    void runMoveEvent();
    void setCanvas(Ground* g);
    void setDelteTime(float dt) { deltaTime = dt; }
    void setCanvasLayerMask(const std::string& name) { canvasLayerMask = name; }

    void onEnable() override;
    void onStart() override;
    void onUpdate() override;
    void onPhysicsStep() override;
    void onTriggerEnter(ty::Collider& other) override;

    void Init();
    void FixeCurrentPosition();
    void Clear();
    void draw();
    bool hitPointIsValid(ty::Vector3 point);
    bool candidatePointIsValid(ty::Vector3 candidate);
    void updateHelperLine();
    void drawSkid(const PathNode& start, const PathNode& end) { drawSkid(start.getPoint(), end.getPoint()); }
    void drawSkid(ty::Vector3 start, ty::Vector3 end);
    void drawSoftenSkid(ty::Vector3 direction, const std::array<ty::Vector3, 4>& vertices);
    void Moving();
    void move(ty::Vector3 target);
    void setPosition(ty::Vector3 pos);
    // Shows or takes away the road's stop: its red end and its mark.
    void setBlocked(bool b);
    // Whether the press drawing this truck is still down, and where it is
    // now in screen pixels (where its finger lifted, once it has).
    bool pressHeld() const;
    ty::Vector2 pressPoint() const;

private:
    int groundLayer() const;
    // Lays a marker at the point and joins it to the path with a strip.
    void addNode(ty::Vector3 point);
    // Lays the next node where the pointer's ray meets the ground, if the
    // road can go there; else shows the road stopped.
    void extendRoad(const ty::Ray& ray);
    ty::Entity* makeStripEntity(const char* name, const std::vector<ty::Vector3>& vertices, std::vector<int> triangles);
    void tintRoadEnd();
    void untintRoadEnd();
    // A truck waiting to be drawn takes a finger (or the mouse) that is on it.
    void takePress();
    // The press has let go of the truck: its road is done, or none was drawn.
    void letGo();
    std::vector<int> restingFingers_;  // on the screen when the press began
    bool pressLifted_ = false;         // its finger is up; something still holds
    ty::Vector2 pressAt_;              // where the press was last seen
    std::vector<ty::EntityRef> tinted_;  // the strips turned red, to turn back
    double blockedSoundAt_ = -1e9;
};

void registerParkingCarTypes(ty::Registry& r);

}  // namespace truckyard

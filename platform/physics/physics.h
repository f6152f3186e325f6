#pragma once
// The physics service: rigid bodies, colliders, triggers and contacts, ray
// casts, layers and their collision matrix, wheels, and pointer events on
// colliders. Bullet stands behind it; nothing here shows it.
//
// Start-up (once): physics::registerTypes(Registry&) for the data files,
// physics::loadProjectSettings(path, error) for the layers, and
// world().addSubsystem(&physics::subsystem()).
#include <string>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/wheel_collider.h"

namespace ty {
class Registry;
}

namespace ty::physics {

// Every layer but "Ignore Raycast".
inline constexpr int kDefaultRaycastLayers = ~(1 << layers::kIgnoreRaycast);
inline constexpr int kAllLayers = ~0;

// ---- queries --------------------------------------------------------------------
// The first collider the ray meets within maxDistance, among the enabled
// colliders on layers in layerMask (triggers too unless queryTriggers is
// false). Rays that start inside a collider do not hit it.
bool raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
             int layerMask = kDefaultRaycastLayers, bool queryTriggers = true);
bool raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
             bool queryTriggers = true);
bool raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
             bool queryTriggers = true);
// Every hit along the ray, nearest first.
std::vector<RaycastHit> raycastAll(const Ray& ray, float maxDistance = kInfinity, int layerMask = kDefaultRaycastLayers,
                                   bool queryTriggers = true);
// The enabled colliders whose shape reaches into the sphere.
std::vector<Collider*> overlapSphere(Vector3 center, float radius, int layerMask = kAllLayers, bool queryTriggers = true);

// Queries see the transforms as they were at the start of the current phase
// of the frame (physics step, pointer events, updates); after moving a
// collider's transform and before querying again in the same phase, call
// this to make the move count at once.
void syncTransforms();

// ---- pointer events -------------------------------------------------------------
// Where the press that colliders hear (onPointerDown, onPointerDrag,
// onPointerUp) is now, in screen pixels: the place of the finger that made
// it (another finger may hold the pointer: a thumb resting on the screen),
// else the pointer's.
Vector2 pressPoint();

// ---- world settings -------------------------------------------------------------
Vector3 gravity();
void setGravity(Vector3 g);
// Whether colliders on the two layers touch (contacts and triggers).
bool layersCollide(int a, int b);
void ignoreLayerCollision(int a, int b, bool ignore = true);
// The mask of layers that touch `layer`.
int collisionMask(int layer);
// Bodies at rest fall asleep (and cost nothing) until something touches
// or moves them. On by default.
void setSleepingEnabled(bool on);

// Reads the project's physics settings. The file is lines of
//   layer INDEX NAME          name a layer (quote names with spaces)
//   ignore LAYER LAYER        the two layers never touch (names or indices)
//   collide LAYER LAYER       they touch again (every pair does by default)
//   gravity X Y Z             units per second squared (default 0 -9.81 0)
// with '#' comments. On a bad line: false with "FILE:LINE: message", and
// nothing of the file is applied.
bool loadProjectSettings(const std::string& path, std::string& error);
bool loadProjectSettingsText(const std::string& text, const std::string& fileName, std::string& error);
// Back to the defaults: every layer pair collides, standard gravity. The
// layer names are left as they are.
void resetSettings();

// ---- engine side ----------------------------------------------------------------
// Registers Rigidbody, the colliders and WheelCollider with their fields.
void registerTypes(Registry& r);
// The subsystem to add to the world: the simulation and its contact
// callbacks in every physics step, then pointer events on colliders.
Subsystem& subsystem();

// Counters for tests and the debug overlay.
struct Stats {
    int bodies = 0;
    int colliders = 0;
    int touchingPairs = 0;
    int awakeBodies = 0;
};
Stats stats();

}  // namespace ty::physics

#pragma once
// The triples camera keeps the whole play area in view on any screen shape:
// on a narrow (portrait) screen it widens its view until the area's width
// fits, so every piece and every slot of the row stays within reach. Upright
// it also uses the screen's height: it rises so that the row sits low, above
// the banner's strip, and lays the level's pieces over the room between the
// labels at the top and the row, nearer the camera, so that they are bigger;
// the row is widened to most of the screen's width, with bigger numerals, so
// that they read as well as the pieces.
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/entity.h"
#include "platform/core/reflect.h"
#include "platform/ui/ui.h"

namespace truckyard {

// On the main camera's entity, beside its Camera. The scene wires up the row's
// tray (`row`) and the labels and buttons at the top (`keepClear`) for the
// upright layout; without them the pieces stay where the level put them.
// The camera's own fieldOfView is the narrowest it ever uses.
class TriplesCameraFit : public ty::Behaviour {
public:
    // ---- scene values ----
    float viewWidth = 12;      // world units across that must stay in view
    float viewDistance = 10;   // how far ahead of the camera that width is measured
    float belowAspect = 1;     // narrower than this (width over height) the upright layout is used
    ty::EntityRef row;                   // the row's tray: a box whose front face the pieces stay above
    std::vector<ty::EntityRef> keepClear;  // UI elements at the top the pieces stay under
    float bannerRoom = 0.08f;  // the banner's strip, a share of the screen's height, kept even before it comes
    float margin = 0.02f;      // room kept around the pieces' area, a share of the screen's shorter side
    float largest = 0.2f;      // the widest a piece's tap ball grows, a share of the screen's width
    float nearest = 5;         // the nearest a piece comes to the camera, world units (the row is 4.2 ahead)
    float ballRadius = 0.65f;  // a piece's tap ball, as the piece templates give it
    float spacing = 1.115f;    // the least distance between two pieces' centres, in balls across
    float rowWidth = 0.92f;    // upright, the share of the screen's width the row's tray is widened to
    float uprightNumerals = 1.2f;  // and how much bigger its numerals are then, in their wider slots
    // ---- run-time state (scripts read it) ----
    bool upright = false;      // the pieces are laid over the upright screen
    float pieceDistance = 0;   // how far ahead of the camera they are then
    ty::Vector3 scenePosition; // the camera's place in the scene, taken on the first frame

    void onStart() override;
    void onUpdate() override { fit(); }

    // The vertical field of view, degrees, that shows viewWidth at
    // viewDistance on a screen of this aspect, and never less than `least`.
    static float fieldOfViewFor(float aspect, float viewWidth, float viewDistance, float least);

    // Where the upright layout puts n pieces laid at `at` (the level's x and
    // y) in a free area of the screen: their centres in pixels and the tap
    // ball's size across in pixels, the largest that keeps them `spacing`
    // balls apart within the area (up to `largestAcross`). The layout may be
    // turned a quarter and stretched along one axis; it is the level's own
    // when that fits as well. False when there is nothing to lay.
    static bool layPieces(const std::vector<ty::Vector2>& at, ty::Rect area, float spacing, float largestAcross,
                          std::vector<ty::Vector2>& centres, float& across);

private:
    void fit();
    void layUpright(ty::Camera& c);
    void layAsLevel();
    void widenRow(ty::Camera& c);
    ty::Handle<ty::Camera> camera_;
    float least_ = 0;  // the scene's field of view
    ty::Vector2 laidFor_{-1, -1};  // the screen size the layout was made for
    float laidInset_ = -1;         // and the banner's strip
    std::vector<ty::EntityRef> pieces_;        // the level's pieces, found on the first frame
    std::vector<ty::Vector3> levelPositions_;  // where the level put each
};

void registerTriplesCameraTypes(ty::Registry& r);

}  // namespace truckyard

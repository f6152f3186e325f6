#pragma once
// How the assembly game looks: flat shapes built as meshes at run time
// (a cab's slanted front, a tipper), the part's own look (its drop shadow,
// the outline it leaves on its slot, the lift while it is held), and the
// camera that keeps the whole play area in view at any screen shape.
// Layering is by sorting order, not depth: every position stays at depth 0.
#include <memory>
#include <vector>

#include "platform/core/camera.h"
#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace truckyard {

// A flat polygon in the entity's x-y plane, filled with one colour: built
// into a mesh (MeshFilter and MeshRenderer added) when created. The points
// go round the outline once, either way; the outline must not cross itself.
class AssemblyShape : public ty::Behaviour {
public:
    // ---- set by the scene ----
    std::vector<ty::Vector2> points;
    ty::Color color = ty::Color::white();
    int sortingOrder = 0;  // drawn over shapes and sprites of lower orders

    void onCreate() override;
};

// Triangles (three indices each) that fill a simple polygon; empty when it
// has fewer than three corners or cannot be cut.
std::vector<int> triangulatePolygon(const std::vector<ty::Vector2>& points);

// On a loose part (next to its PartBottom): on creation it draws the part's
// shape on its slot (an outline round a shadow, at the placed size) and a
// drop shadow under the part; while the part is held it is drawn over
// everything else.
class PartPicture : public ty::Behaviour {
public:
    static constexpr int kLift = 100;        // sorting orders a held part rises by
    static constexpr int kSlotOrder = -40;   // the slot's picture, over the truck's frame
    static constexpr int kShadowOrder = -20; // drop shadows, under every part

    // ---- set by the scene ----
    ty::Color slotColor{0.43f, 0.5f, 0.66f, 1};       // the shadow the slot shows
    ty::Color outlineColor{1, 1, 1, 1};               // the line round it
    float outlineWidth = 0.06f;                       // world units
    ty::Color shadowColor{0.1f, 0.15f, 0.3f, 0.22f};  // the drop shadow
    ty::Vector2 shadowOffset{0.12f, -0.16f};          // world units at scale 1

    void onCreate() override;
    void onPointerDown() override { lift(kLift); }
    void onPointerUp() override { lift(-kLift); }

private:
    void lift(int by);
};

// On the main camera of a 2D level: sets the orthographic size so that a
// `viewSize` rectangle round the camera fits the screen, whatever its shape.
// While the screen's width over its height is below `belowAspect` (a phone
// or tablet held upright, a square screen) it fits `narrowViewSize` instead,
// and the loose parts lie at their narrow places (PartBottom.narrowPlace),
// above and below the truck, so that they and the slots stay big.
class AssemblyCamera : public ty::Behaviour {
public:
    // ---- set by the scene ----
    ty::Vector2 viewSize{25.6f, 14.4f};  // world units: the play area
    ty::Vector2 narrowViewSize{0, 0};    // world units: the play area on a narrow screen; (0, 0): none
    float belowAspect = 0;               // width over height below which the screen is narrow; 0: never
    // Kept across within the view, `keepInViewMargin` world units inside its
    // edge: the win's confetti bursts, which stand beside the truck on a wide
    // screen and would start off a narrow one.
    std::vector<ty::EntityRef> keepInView;
    float keepInViewMargin = 1.5f;

    // ---- run-time state ----
    bool narrow = false;  // the last fit was for a narrow screen

    void onCreate() override { fit(); }
    void onUpdate() override { fit(); }

    // Whether the screen is narrow for this camera now (its aspect, not the last fit).
    bool narrowNow() const;
    // The same for the main camera's AssemblyCamera; false without one.
    static bool narrowScreen();

private:
    void fit();
    std::vector<float> sceneX_;  // where the scene put each of keepInView across
};

void registerAssemblyPictureTypes(ty::Registry& r);

}  // namespace truckyard

#pragma once
// Lines, sprites, world text, the scene's light and how a 3D scene is dressed.
//
//   entity Guide { LineRenderer { positions: [(0, 0.1, 0), (4, 0.1, 2)], startWidth: 0.2,
//                                 startColor: "#000000", endColor: "#000000" } }
//   entity Sensor { SpriteRenderer { sprite: circle, color: "#FFFFFF80", size: (2, 2) } }
//   entity Label { TextMesh { text: "<b>7</b>", fontSize: 64, characterSize: 0.1, color: "#FFFFFF" } }
//   entity Sun { rotation: (50, -30, 0)  Light { } }
//   entity Environment { Environment { clouds: 0.6, hazeStart: 60, hazeEnd: 220 } }
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/render/draw2d.h"
#include "platform/render/live_list.h"
#include "platform/render/picture.h"
#include "platform/render/material.h"

namespace ty {

class Camera;

// A ribbon through points that always faces the camera.
class LineRenderer : public Component {
public:
    std::vector<Vector3> positions;
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    Color startColor = Color::white();
    Color endColor = Color::white();
    bool useWorldSpace = true;  // false: the points are in the entity's own space
    bool loop = false;          // join the last point back to the first
    // The colours multiply the material's colour; lines are never lit.
    Material material = Material::flat(Color::white());

    int positionCount() const { return static_cast<int>(positions.size()); }
    // Grows or shrinks the list; new points are at the origin.
    void setPositionCount(int n);
    // Out-of-range indices are ignored (and logged).
    void setPosition(int index, Vector3 p);
    Vector3 getPosition(int index) const;
    void setPositions(std::vector<Vector3> p) { positions = std::move(p); }
    void setWidth(float w) { startWidth = endWidth = w; }
    void setColor(Color c) { startColor = endColor = c; }

    // The points in world space.
    std::vector<Vector3> worldPositions() const;

    void onEnable() override;
    void onDisable() override;
    static const std::vector<LineRenderer*>& live();

private:
    size_t liveIndex_ = kNotLive;
    friend struct LiveAccess;
};

// A flat coloured shape in the entity's x-y plane, centred on it, seen from
// -z (as world text is).
class SpriteRenderer : public Component {
public:
    SpriteShape sprite = SpriteShape::Square;
    Color color = Color::white();
    Vector2 size{1, 1};     // world units, before the entity's scale
    int sortingOrder = 0;   // added to the transparent queue (3000): higher draws later

    void onEnable() override;
    void onDisable() override;
    static const std::vector<SpriteRenderer*>& live();

private:
    size_t liveIndex_ = kNotLive;
    friend struct LiveAccess;
};

// Which point of the text block sits on the entity's position.
enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// Text in the world (numbers on trucks and boards), in the entity's x-y
// plane, read from -z. Rich text tags <color=#RRGGBB>, <size=N>, <b> work
// when richText is on. One line is fontSize x characterSize / 10 world units
// high; fontSize is also the pixel size the letters are drawn at.
class TextMesh : public Component {
public:
    std::string text;
    int fontSize = 48;
    float characterSize = 0.1f;
    Color color = Color::white();
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlign alignment = TextAlign::Center;  // of lines within the block
    bool richText = true;
    bool bold = false;
    float lineSpacing = 1;
    int sortingOrder = 0;
    // A ring around the letters in the colour that sets them apart from
    // theirs (labels of any colour on any board), as a share of the font
    // size; 0: none.
    float outlineWidth = 0.06f;

    float lineHeight() const { return static_cast<float>(fontSize) * characterSize / 10.0f; }

    void onEnable() override;
    void onDisable() override;
    static const std::vector<TextMesh*>& live();

private:
    size_t liveIndex_ = kNotLive;
    friend struct LiveAccess;
};

// The scene's directional light: it shines along its entity's forward axis.
// Without one the renderer uses a light from above, behind the usual camera.
class Light : public Component {
public:
    Color color = Color::white();
    float intensity = 0.55f;
    Color ambient{0.62f, 0.62f, 0.66f, 1};

    void onEnable() override;
    void onDisable() override;
    static const std::vector<Light*>& live();

private:
    size_t liveIndex_ = kNotLive;
    friend struct LiveAccess;
};

// How a 3D scene is dressed: a sky (a gradient from the horizon up, with
// soft clouds) instead of the camera's flat background colour, haze that
// fades the distance into the sky's horizon colour, and soft shadows on the
// ground under what stands on it, leaning away from the scene's light. One
// on a camera's own entity dresses that camera;
// otherwise the first one in the scene on an entity without a camera dresses
// every camera. A scene without one draws as it always did. The sky is drawn
// only by the camera that clears the screen (the lowest depth).
class Environment : public Component {
public:
    // Set by the scene.
    bool sky = true;
    Color horizonColor{0.86f, 0.94f, 1.0f, 1};  // the sky at the horizon, and the haze's colour
    Color zenithColor{0.30f, 0.60f, 0.95f, 1};  // the sky straight up
    float clouds = 0.5f;                         // share of the sky under cloud: 0 none, 1 overcast
    bool haze = true;
    float hazeStart = 40;                        // metres from the camera where the haze begins
    float hazeEnd = 0;                           // metres where only haze is seen; 0: the camera's far plane
    bool shadows = true;
    float shadowDistance = 45;                   // metres from the camera that shadows reach (fading out towards it)
    float shadowStrength = 0.6f;                 // how dark a shadow is at its middle: 0 none, 1 black

    // The one that dresses this camera, or null.
    static const Environment* forCamera(const Camera& cam);

    void onEnable() override;
    void onDisable() override;
    static const std::vector<Environment*>& live();

private:
    size_t liveIndex_ = kNotLive;
    friend struct LiveAccess;
};

}  // namespace ty

#pragma once
// The screen UI: canvases that scale with the window, rectangles laid out by
// anchors, labels (plain and rich text), images with a fill amount, buttons
// and panels. All of it runs headless: layout, pointer handling and button
// clicks are plain logic; drawing is only filling draw2d::commands() at the
// end of every frame, which the renderer draws over the scene in windowed
// runs.
//
//   entity Canvas {
//     Canvas { referenceResolution: (1920, 1080), matchWidthOrHeight: 0.5 }
//     entity "Level Complete" {                      # a panel: shown by activation
//       active: false
//       Image { color: (0, 0, 0, 0.6) }              # no UiRect: fills the canvas
//       entity Next {
//         UiRect { anchorMin: (0.5, 0), anchorMax: (0.5, 0), pivot: (0.5, 0),
//                  anchoredPosition: (0, 80), sizeDelta: (320, 160) }
//         Image { color: "#3DBA4E", cornerRadius: 40 }
//         Button { onClick: [call(@/Manager:NextLevelGame1, NextLevel)] }
//         entity Label { Text { text: "Next", fontSize: 72, color: (1, 1, 1) } }
//       }
//     }
//   }
//
// Layout space. Inside a canvas everything is measured in reference pixels
// with the origin at the bottom left of the parent and y pointing up, as the
// common game engines lay out their UI: anchor (0, 0) is the parent's bottom
// left corner, (1, 1) its top right; a positive anchoredPosition.y moves up.
// Screen rectangles (Rect, draw commands, pointer positions) are pixels with
// the origin at the top left, as everywhere else in the engine.
//
// An entity's transform also counts: its local position (x, y) shifts the
// element by that many reference pixels, its local scale (x, y) scales the
// element and its children about its pivot. Rotation is ignored.
//
// The on-screen joystick (Joystick, platform/input/joystick.h) on an element
// with a UiRect is placed by the UI: its centre is the rectangle's, its radius
// half the rectangle's shorter side, and the UI draws it as a soft
// base with a knob that follows its value. Placed at the end of each frame
// and at a scene load, so the stick follows a layout change from the next
// frame on. The element catches the pointer like a button does.
//
// Sizes for small fingers: every button a child must hit is at least
// kMinButtonSize reference pixels in both directions (about 8 mm on a phone
// held sideways); the main action of a screen (play, next level, restart)
// should be 160 or more. Keep 24 reference pixels or more between buttons.
// ui::smallButtons() lists the offenders of a running scene.
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/render/draw2d.h"

namespace ty {

class Registry;
class Subsystem;

namespace ui {
inline constexpr float kMinButtonSize = 120;
}

// The root of a screen UI. Its rectangle is the whole screen; it measures in
// reference pixels, scaled to the window: the scale is a blend, in log space,
// of width / reference width and height / reference height, matchWidthOrHeight
// 0 following the width, 1 the height. A reference resolution with a zero or
// negative side draws at one reference pixel per screen pixel.
// Canvases draw in rising sortingOrder, then in scene order; later ones are on
// top and get the pointer first. A Canvas below another Canvas is only a part
// of the outer one (its own settings are not used).
class Canvas final : public Component {
public:
    Vector2 referenceResolution{1920, 1080};
    float matchWidthOrHeight = 0.5f;
    int sortingOrder = 0;

    // Screen pixels per reference pixel at the current screen size.
    float scaleFactor() const;
    // The canvas's size in reference pixels (the screen over the scale).
    Vector2 size() const;

    void onEnable() override;
    void onDisable() override;
};

// Where an element sits inside its parent's rectangle. Anchors are fractions
// of the parent's rectangle; when both anchors agree the element has the size
// sizeDelta, when they differ it stretches between them and sizeDelta is added
// to the stretched size. anchoredPosition places the pivot relative to the
// anchors' point (the anchors blended by the pivot). Entities under a canvas
// without a UiRect fill their parent.
class UiRect final : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};

    // Sets both anchors to the parent's whole rectangle with no margins.
    void stretch();
};

// The same five values as a UiRect, used in its place while the canvas is
// narrow: its width over its height (above the banner's strip) is below
// belowAspect. A portrait phone is below 1; a 4:3 screen below 1.34. Put it
// beside the UiRect of an element that must sit elsewhere on such screens.
// An element may have several, one for each shape (upright, 4:3, 16:9):
// the one with the lowest belowAspect that the canvas is below is used.
class NarrowRect final : public Component {
public:
    float belowAspect = 1;
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;
    Vector2 sizeDelta{100, 100};
};

// Lays out the active children of its element in a grid of cells of
// cellSize (reference pixels) with spacing between them, centred, each row
// centred too. It takes the number of columns (up to maxColumns; 0: any)
// that lets the cells be largest, never above their size, then the one that
// leaves the fewest empty cells, then the widest; cells shrink together when
// even the best grid does not fit. A child is placed by the grid, not by its
// UiRect; its subtree scales with its cell. So a row of big buttons on a wide
// screen becomes two columns on a phone held upright.
class GridLayout final : public Component {
public:
    Vector2 cellSize{300, 300};
    Vector2 spacing{50, 50};
    int maxColumns = 0;
};

// A label. With richText the text may hold <color=#RRGGBB>..</color> (also
// #RRGGBBAA and colour names), <size=N>..</size> (N in reference pixels) and
// <b>..</b> (see rich_text.h); a tag that does not parse is shown as written. With bestFit
// the size shrinks (down to bestFitMinSize) until the text fits the rectangle,
// measured with the renderer's rounded font's average widths (an estimate;
// headless runs have no font). Labels do not catch the pointer unless
// raycastTarget is set.
class Text final : public Component {
public:
    std::string text;
    float fontSize = 48;  // reference pixels
    Color color{0.2f, 0.2f, 0.2f, 1};
    TextAlign alignment = TextAlign::Center;
    bool richText = true;
    bool bestFit = false;
    float bestFitMinSize = 12;
    bool raycastTarget = false;
    // A ring around the letters in the colour that sets them apart (dark
    // around white on a pastel button), as a share of the font size; 0: none.
    float outlineWidth = 0.06f;

    // The size the label is drawn with, in reference pixels, for a rectangle
    // of `width` x `height` reference pixels (fontSize unless bestFit shrinks it).
    float fittedFontSize(float width, float height) const;
};

// A coloured rectangle or sprite; a panel is an entity with an Image, shown
// and hidden by activating the entity. The fill amount (always kept within
// [0, 1]) shows that part of it: from the left (Horizontal), from the bottom
// (Vertical) or clockwise from the top (Radial360).
class Image final : public Component {
public:
    Color color = Color::white();
    FillMethod fillMethod = FillMethod::Horizontal;
    AssetRef sprite;          // none: a plain colour
    float cornerRadius = 0;   // reference pixels
    Color outlineColor = Color::clear();
    float outlineWidth = 0;   // reference pixels
    bool raycastTarget = true;

    float fillAmount() const { return fillAmount_; }
    // Clamped to [0, 1]; not-a-number reads as 0.
    void setFillAmount(float amount);

private:
    float fillAmount_ = 1;
};

// A control that runs its callback list when it is pressed and released
// within itself. The Image on the same entity is tinted by the button's state
// (normalColor, pressedColor while held over it, disabledColor when not
// interactable: the tint multiplies the Image's own colour, which stays as
// the game set it); while held the button and its children also shrink to
// pressedScale about their centre. A Button catches the pointer over its whole
// rectangle, with or without an Image. Scripts can read the read-only field
// `pressed` (held, with the pointer over it).
//
// A main call to action breathes while idle: with `breathe` above 0 it and
// its children swell by up to that share of their size and back, slowly
// (one breath every breathePeriod seconds, from its rest size when it
// shows), and stop while held. Like the press, the breath is only drawn:
// the layout, the hit area and ui::layoutFaults use the rest size. It
// breathes for breatheFor seconds (whole breaths) after it shows or after the
// last press anywhere on the screen, then rests, so that a screen left alone
// stops drawing new frames (a tablet on the hub keeps its battery); 0 keeps
// it breathing.
class Button final : public Component {
public:
    CallbackList onClick;
    bool interactable = true;
    Color normalColor = Color::white();
    Color pressedColor{0.7f, 0.7f, 0.7f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressedScale = 0.93f;
    float breathe = 0;            // share of the size, 0.035 for a gentle 3.5 %; 0: still
    float breathePeriod = 2.4f;   // seconds of one breath
    float breatheFor = 12;        // seconds it keeps breathing after it shows or the last press

    // Held down by the pointer right now (pressed, not yet released or cancelled).
    bool isPressed() const { return pressed_; }
    // Held down and the pointer is over it: a release now would click.
    bool isShownPressed() const { return pressed_ && pointerOver_; }
    // The colour the Image on this entity is multiplied by right now.
    Color currentTint() const;
    // The scale it is drawn with now, about its centre: pressedScale while
    // shown pressed, else the breath's (1 when it does not breathe).
    float drawnScale() const;

    void onEnable() override;
    void onDisable() override;

private:
    friend class UiSystemAccess;
    bool pressed_ = false;
    bool pointerOver_ = false;
    double shownAt_ = 0;  // game time of its last onEnable: the breath starts there
};

namespace ui {

// Registers Canvas, UiRect, NarrowRect, GridLayout, Text, Image and Button
// (and the TextAlign and FillMethod names) for data files.
void registerTypes(Registry& r);

// The UI service: pointer handling in the pointer-events phase and the draw
// list at the end of each frame. Add it after input::subsystem() and before
// any subsystem that sends pointer events to colliders. Its first use
// installs the UI hit test of the input layer (input::pointerOverUi).
Subsystem& subsystem();

// Game time of the last press of the mouse or a finger anywhere on the
// screen (a very negative number before the first).
double lastPressTime();

// The element's screen rectangle (pixels, origin top left) as laid out now,
// without the press animation; false when it is not on an active, enabled
// root canvas.
bool screenRect(const Entity& e, Rect& out);
// True when the screen point is over an active element that catches the
// pointer (an Image or Text with raycastTarget, a Button, a Joystick) on any
// canvas.
bool isOverUi(Vector2 screenPoint);
// The entity whose element catches the pointer at the point (the topmost:
// later canvases, then later in scene order), or null.
Entity* topmostAt(Vector2 screenPoint);
// The button a press at the point would go to: the topmost element's own
// enabled Button or its nearest ancestor's; null when there is none.
Button* buttonAt(Vector2 screenPoint);

// For the test driver's `press`: the screen point at the centre of the Button
// on `e`, where a tap reaches it. False with a message when the entity has no
// Button, is inactive, is not interactable, is off the screen or is covered
// by another control at its centre.
bool buttonCentre(Entity& e, Vector2& out, std::string& error);

// Whether the element `e` or an element under it draws something (an
// image, a label with words) over the screen point, as laid out now (the
// rest layout, without the press or the breath).
bool drawnAt(const Entity& e, Vector2 screenPoint);

// Active buttons of the running scene smaller than `minSize` reference pixels
// in either direction.
std::vector<Entity*> smallButtons(float minSize = kMinButtonSize);

// What is wrong with the layout on this screen (of everything, or of the
// subtree of `under`), one line each naming the element: something drawn
// (an image, a label, a button, a stick) not wholly on the screen above the
// banner's strip; a button covered at its centre (see buttonCentre) or
// smaller than kMinButtonSize; two controls (buttons, sticks) overlapping;
// two pieces laid straight on a canvas overlapping, each as far as the
// images under it reach (a bar's round ends past its own rectangle).
// Empty when everything shows and every button can be pressed.
std::vector<std::string> layoutFaults(const Entity* under = nullptr);

// Lays out every canvas and puts its commands at the front of
// draw2d::commands(), in place of the ones the UI put there earlier in this
// frame. The subsystem clears the list as each frame starts, draws at the end
// of every frame and again after a scene load; other services' commands
// (added at any time in the frame) stay after, that is on top of, the UI's.
void draw();

}  // namespace ui
}  // namespace ty

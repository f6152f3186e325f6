#pragma once
// Inside the UI layer: the laid-out element tree and the service that keeps
// the canvases, follows the pointer and fills the draw list. Not for game code.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace ty::ui::detail {

// One element as laid out this moment.
struct Node {
    Entity* entity = nullptr;
    const Canvas* canvas = nullptr;  // the root canvas it belongs to
    Rect rect;                       // screen pixels, origin top left
    float scaleX = 1, scaleY = 1;    // screen pixels per reference pixel of this element
    float pixelScale = 1;            // the smaller of the two (corner radii, outlines)
    size_t parent = kNone;           // index of the parent's node; kNone for a canvas
    static constexpr size_t kNone = static_cast<size_t>(-1);
};

// Every element of every active root canvas, in drawing order (canvases by
// sortingOrder then scene order; inside a canvas depth first, parents before
// children). With `visual` the press animation of held buttons is applied.
std::vector<Node> layOut(bool visual);

// The index of the topmost node that catches the pointer at `p`, or kNone.
size_t topmost(const std::vector<Node>& nodes, Vector2 p);
// The enabled Button of node i or of its nearest ancestor node.
Button* buttonOf(const std::vector<Node>& nodes, size_t i);

class UiSystem final : public Subsystem {
public:
    UiSystem();

    void pollInput() override;
    void pointerEvents() override;
    void endOfFrame() override;
    void sceneUnloading() override;
    void sceneLoaded() override;

    void canvasEnabled(Canvas& c);
    void canvasDisabled(Canvas& c);
    void buttonDisabled(Button& b);
    // Puts this moment's UI at the front of the draw list, in place of what
    // the UI put there before in this frame, built afresh.
    void redraw();
    // How many times the draw list (or, headless, the joysticks' layout) was
    // built: the test of "only when something changed".
    uint64_t builds() const { return builds_; }
    // Game time of the last press of the mouse or a finger anywhere.
    double lastPress() const { return lastPress_; }
    // Root canvases that draw now, in drawing order.
    std::vector<const Canvas*> rootCanvases() const;

private:
    enum class Source { None, Mouse, Finger };
    void pressAt(Vector2 p, Source source, int finger);
    void releaseAt(Vector2 p);
    void cancel();
    void follow(Vector2 p);
    void update(bool force);
    // Of what the draw list shows (full) or only of what places elements.
    uint64_t signature(bool full) const;

    std::vector<Handle<Canvas>> canvases_;
    Handle<Button> pressed_;
    Source source_ = Source::None;
    double lastPress_ = -1e9;
    int finger_ = 0;
    size_t drawn_ = 0;  // commands at the front of the list that are the UI's
    std::vector<DrawCommand> kept_;  // the UI's commands as last built
    uint64_t signature_ = 0;         // of what they were built from
    bool built_ = false;
    bool keptIsList_ = false;        // false: built headless, joysticks placed only
    uint64_t builds_ = 0;
};

UiSystem& service();

}  // namespace ty::ui::detail

// Layout of the canvases, the pointer on buttons and the draw list.
#include "platform/ui/ui_system.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "platform/core/camera.h"
#include "platform/core/fingerprint.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/render/picture.h"
#include "platform/ui/layout.h"
#include "platform/ui/rich_text.h"

namespace ty {

// The UI service's way into a button's press state.
class UiSystemAccess {
public:
    static void setPressed(Button& b, bool on) {
        b.pressed_ = on;
        if (!on) b.pointerOver_ = false;
    }
    static void setOver(Button& b, bool on) { b.pointerOver_ = on; }
};

namespace ui::detail {
namespace {

// p -> (p.x * sx + tx, p.y * sy + ty), in a canvas's reference pixels.
struct Affine {
    float sx = 1, sy = 1, tx = 0, ty = 0;
    Vector2 apply(Vector2 p) const { return {p.x * sx + tx, p.y * sy + ty}; }
    // This after `inner`.
    Affine after(const Affine& inner) const {
        return {sx * inner.sx, sy * inner.sy, sx * inner.tx + tx, sy * inner.ty + ty};
    }
    static Affine translate(Vector2 d) { return {1, 1, d.x, d.y}; }
    static Affine scaleAbout(Vector2 centre, Vector2 s) {
        return {s.x, s.y, centre.x * (1 - s.x), centre.y * (1 - s.y)};
    }
};

// A rectangle in layout space: bottom-left corner, y up, reference pixels.
struct Box {
    Vector2 min;
    Vector2 size;
    Vector2 at(Vector2 fraction) const { return {min.x + size.x * fraction.x, min.y + size.y * fraction.y}; }
};

// The anchors, pivot, position and size an element is placed by.
struct Placement {
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
};

Box place(const Placement& r, const Box& parent) {
    Vector2 lo = parent.at(r.anchorMin);
    Vector2 hi = parent.at(r.anchorMax);
    Vector2 size{std::max(0.0f, hi.x - lo.x + r.sizeDelta.x), std::max(0.0f, hi.y - lo.y + r.sizeDelta.y)};
    Vector2 anchorPoint{mathf::lerpUnclamped(lo.x, hi.x, r.pivot.x), mathf::lerpUnclamped(lo.y, hi.y, r.pivot.y)};
    Vector2 pivotAt = anchorPoint + r.anchoredPosition;
    return {{pivotAt.x - size.x * r.pivot.x, pivotAt.y - size.y * r.pivot.y}, size};
}

template <class T>
T* as(Component& c) {
    return registeredCast<T>(c);
}

// The entity's first T that is not being destroyed, as getComponent<T>.
template <class T>
T* componentOf(const Entity& e) {
    for (const auto& c : e.components())
        if (!c->destroyMarked())
            if (T* t = as<T>(*c)) return t;
    return nullptr;
}

template <class T>
T* enabledComponent(const Entity& e) {
    T* c = componentOf<T>(e);
    return c && c->enabled() ? c : nullptr;
}

// The element's UiRect, or its NarrowRect while the canvas is narrow; false
// when it has neither (it fills its parent).
bool placementOf(const Entity& e, float canvasAspect, Placement& out) {
    // Of several NarrowRects, the one for the narrowest shape the canvas is below.
    const NarrowRect* pick = nullptr;
    for (const auto& c : e.components()) {
        const NarrowRect* n = c->destroyMarked() ? nullptr : as<NarrowRect>(*c);
        if (n && n->enabled() && canvasAspect < n->belowAspect && (!pick || n->belowAspect < pick->belowAspect))
            pick = n;
    }
    if (const NarrowRect* n = pick) {
        out = {n->anchorMin, n->anchorMax, n->pivot, n->anchoredPosition, n->sizeDelta};
        return true;
    }
    if (const UiRect* r = componentOf<UiRect>(e)) {
        out = {r->anchorMin, r->anchorMax, r->pivot, r->anchoredPosition, r->sizeDelta};
        return true;
    }
    return false;
}

bool catchesPointer(const Entity& e) {
    for (const auto& c : e.components()) {
        if (c->destroyMarked() || !c->enabled()) continue;
        if (as<Button>(*c)) return true;
        if (auto* img = as<Image>(*c); img && img->raycastTarget) return true;
        if (auto* txt = as<Text>(*c); txt && txt->raycastTarget) return true;
        if (as<Joystick>(*c)) return true;
    }
    return false;
}

// Scene order of an entity: its sibling indices from its root down.
std::vector<int> sceneOrder(const Entity& e) {
    std::vector<int> key;
    for (const Entity* p = &e; p; p = p->parent()) key.push_back(p->siblingIndex());
    std::reverse(key.begin(), key.end());
    return key;
}

struct Builder {
    std::vector<Node>& out;
    bool visual;
    const Canvas* canvas = nullptr;
    float k = 1;          // screen pixels per reference pixel
    float screenH = 0;
    float aspect = 1;     // the canvas's width over its height

    Rect toScreen(const Affine& a, const Box& b) const {
        Vector2 p0 = a.apply(b.min);
        Vector2 p1 = a.apply(b.min + b.size);
        float x0 = std::min(p0.x, p1.x), x1 = std::max(p0.x, p1.x);
        float y0 = std::min(p0.y, p1.y), y1 = std::max(p0.y, p1.y);
        return {x0 * k, screenH - y1 * k, (x1 - x0) * k, (y1 - y0) * k};
    }
    size_t push(Entity& e, const Affine& a, const Box& b, size_t parent) {
        Node n;
        n.entity = &e;
        n.canvas = canvas;
        n.rect = toScreen(a, b);
        n.scaleX = k * std::fabs(a.sx);
        n.scaleY = k * std::fabs(a.sy);
        n.pixelScale = std::min(n.scaleX, n.scaleY);
        n.parent = parent;
        out.push_back(n);
        return out.size() - 1;
    }
    void children(Entity& e, const Box& box, const Affine& a, size_t index) {
        // A grid places the children itself, each in its cell.
        std::vector<GridCell> cells;
        const GridLayout* grid = enabledComponent<GridLayout>(e);
        if (grid) {
            size_t shown = 0;
            for (Entity* child : e.children()) shown += child->activeSelf() && !child->destroyMarked();
            cells = gridCells(*grid, box.min, box.size, shown);
        }
        size_t cell = 0;
        for (Entity* child : e.children()) {
            if (!child->activeSelf() || child->destroyMarked()) continue;
            Box b = box;
            Vector2 pivot{0.5f, 0.5f};
            Affine inCell;
            if (!cells.empty()) {
                const GridCell& c = cells[cell++];
                b = {c.centre - grid->cellSize * 0.5f, grid->cellSize};
                inCell = Affine::scaleAbout(c.centre, {c.scale, c.scale});
            } else if (Placement r; placementOf(*child, aspect, r)) {
                b = place(r, box);
                pivot = r.pivot;
            }
            const Transform& t = child->transform();
            Vector3 lp = t.localPosition();
            Vector3 ls = t.localScale();
            Affine local =
                inCell.after(Affine::translate({lp.x, lp.y}).after(Affine::scaleAbout(b.at(pivot), {ls.x, ls.y})));
            if (visual)
                if (const Button* btn = enabledComponent<Button>(*child)) {
                    float s = btn->drawnScale();
                    if (s != 1) local = local.after(Affine::scaleAbout(b.at({0.5f, 0.5f}), {s, s}));
                }
            Affine mine = a.after(local);
            size_t at = push(*child, mine, b, index);
            children(*child, b, mine, at);
        }
    }
};

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

DrawCommand circle(Vector2 centre, float radius, Color colour) {
    DrawCommand d;
    d.kind = DrawCommand::Kind::Rect;
    d.rect = {centre.x - radius, centre.y - radius, radius * 2, radius * 2};
    d.cornerRadius = radius;
    d.color = colour;
    return d;
}

// The on-screen joystick of an element: centred in the element's rectangle,
// its radius half the shorter side. A big soft base, and a knob that moves
// with the stick's value and stays inside the base.
void placeAndDrawJoystick(const Node& n, Joystick& j, std::vector<DrawCommand>& cmds) {
    j.center = n.rect.center();
    j.radius = std::min(n.rect.width, n.rect.height) * 0.5f;
    DrawCommand base = circle(j.center, j.radius, {1, 1, 1, 0.22f});
    base.outline = {1, 1, 1, 0.45f};
    base.outlineWidth = 6 * n.pixelScale;
    cmds.push_back(base);
    float knob = j.radius * 0.42f;
    float travel = j.radius - knob;
    Vector2 at{j.center.x + j.horizontal() * travel, j.center.y - j.vertical() * travel};  // up is positive
    cmds.push_back(circle(at, knob, {1, 1, 1, j.dragging() ? 0.9f : 0.7f}));
}

// Places a joystick on node n, and draws it and every image and label of
// the node into `cmds` when there is a list to fill.
void drawNode(const Node& n, std::vector<DrawCommand>* list) {
    const Entity& e = *n.entity;
    std::vector<DrawCommand> unused;
    std::vector<DrawCommand>& cmds = list ? *list : unused;
    for (const auto& c : e.components()) {
        if (c->destroyMarked() || !c->enabled()) continue;
        if (auto* stick = as<Joystick>(*c)) {
            if (componentOf<UiRect>(e)) placeAndDrawJoystick(n, *stick, cmds);
        } else if (!list) {
            continue;
        } else if (auto* img = as<Image>(*c)) {
            DrawCommand d;
            d.kind = DrawCommand::Kind::Image;
            d.rect = n.rect;
            d.color = img->color;
            if (const Button* b = enabledComponent<Button>(e)) d.color = multiply(d.color, b->currentTint());
            d.cornerRadius = std::max(0.0f, img->cornerRadius) * n.pixelScale;
            d.outline = img->outlineColor;
            d.outlineWidth = std::max(0.0f, img->outlineWidth) * n.pixelScale;
            d.sprite = img->sprite.name;
            d.fillAmount = img->fillAmount();
            d.fillMethod = img->fillMethod;
            cmds.push_back(std::move(d));
        } else if (auto* txt = as<Text>(*c)) {
            if (txt->text.empty()) continue;
            DrawCommand d;
            d.kind = DrawCommand::Kind::Text;
            d.rect = n.rect;
            d.color = txt->color;
            if (!(n.scaleX > 0) || !(n.scaleY > 0)) continue;
            float size = txt->fittedFontSize(n.rect.width / n.scaleX, n.rect.height / n.scaleY);
            d.fontSize = size * n.scaleY;
            d.align = txt->alignment;
            d.richText = txt->richText;
            float tagScale = txt->fontSize > 0 ? size / txt->fontSize * n.scaleY : n.scaleY;
            d.text = txt->richText ? scaleSizeTags(txt->text, tagScale) : txt->text;
            d.outlineWidth = std::max(0.0f, txt->outlineWidth) * d.fontSize;
            d.outline = outlineColorFor(txt->color);
            cmds.push_back(std::move(d));
        }
    }
}

// A fingerprint of everything the layout and the drawing read, so that the
// draw list is built again only when something it shows changed.
struct Signature : Fingerprint {
    bool full = true;  // false: only what places elements (joysticks, headless)
    using Fingerprint::add;

    // An element and everything under it that the layout visits.
    void tree(const Entity& e) {
        element(e);
        for (const Entity* child : e.children())
            if (child->activeSelf() && !child->destroyMarked()) tree(*child);
    }
    // What places an element: its own values and those of every element
    // above it (a rectangle depends on its parents', never on its siblings').
    void chain(const Entity& e) {
        for (const Entity* p = &e; p; p = p->parent()) {
            add(p->activeSelf());
            element(*p);
            if (const Canvas* c = componentOf<Canvas>(*p)) {
                add(c->enabled());
                add(c->referenceResolution);
                add(c->matchWidthOrHeight);
            }
        }
    }
    void element(const Entity& e) {
        add(e.id());
        const Transform& t = e.transform();
        add(t.localPosition());
        add(t.localScale());
        for (const auto& c : e.components()) {
            if (c->destroyMarked()) continue;
            if (const auto* r = as<UiRect>(*c)) {
                add(r->anchorMin);
                add(r->anchorMax);
                add(r->pivot);
                add(r->anchoredPosition);
                add(r->sizeDelta);
            } else if (const auto* n = as<NarrowRect>(*c)) {
                add(n->belowAspect);
                add(n->anchorMin);
                add(n->anchorMax);
                add(n->pivot);
                add(n->anchoredPosition);
                add(n->sizeDelta);
            } else if (const auto* g = as<GridLayout>(*c)) {
                add(g->cellSize);
                add(g->spacing);
                add(g->maxColumns);
                // Its cells follow the children that are shown.
                for (const Entity* child : e.children())
                    if (child->activeSelf() && !child->destroyMarked()) add(child->id());
            } else if (const auto* b = as<Button>(*c)) {
                add(b->pressedScale);
                add(b->isShownPressed());
                if (full) {
                    add(b->drawnScale());  // the breath, which only the drawing shows
                    add(b->interactable);
                    add(b->normalColor);
                    add(b->pressedColor);
                    add(b->disabledColor);
                }
            } else if (as<Joystick>(*c) && !full) {
            } else if (!full) {
                continue;
            } else if (const auto* j = as<Joystick>(*c)) {
                add(j->horizontal());
                add(j->vertical());
                add(j->dragging());
            } else if (const auto* i = as<Image>(*c)) {
                add(i->color);
                add(i->fillMethod);
                add(i->sprite.name);
                add(i->cornerRadius);
                add(i->outlineColor);
                add(i->outlineWidth);
                add(i->fillAmount());
            } else if (const auto* x = as<Text>(*c)) {
                add(x->text);
                add(x->fontSize);
                add(x->color);
                add(x->alignment);
                add(x->richText);
                add(x->bestFit);
                add(x->bestFitMinSize);
                add(x->outlineWidth);
            } else {
                continue;
            }
            add(c->enabled());
        }
    }
};

}  // namespace

std::vector<Node> layOut(bool visual) {
    std::vector<Node> nodes;
    Builder b{nodes, visual};
    Vector2 screenSize = screen::size();
    b.screenH = screenSize.y;
    for (const Canvas* c : service().rootCanvases()) {
        b.canvas = c;
        b.k = c->scaleFactor();
        // Everything sits above the advertising banner, so it never covers a
        // game's buttons.
        float inset = screen::bottomInset() / b.k;
        Box full{{0, inset}, {screenSize.x / b.k, screenSize.y / b.k - inset}};
        b.aspect = full.size.y > 0 ? full.size.x / full.size.y : 1;
        Affine identity;
        size_t root = b.push(c->entity(), identity, full, Node::kNone);
        b.children(c->entity(), full, identity, root);
    }
    return nodes;
}

size_t topmost(const std::vector<Node>& nodes, Vector2 p) {
    for (size_t i = nodes.size(); i-- > 0;)
        if (nodes[i].rect.contains(p) && catchesPointer(*nodes[i].entity)) return i;
    return Node::kNone;
}

Button* buttonOf(const std::vector<Node>& nodes, size_t i) {
    for (; i != Node::kNone; i = nodes[i].parent)
        if (Button* b = enabledComponent<Button>(*nodes[i].entity)) return b;
    return nullptr;
}

// ---- the service ----------------------------------------------------------------

UiSystem::UiSystem() {
    input::setUiHitTest([](Vector2 p) { return isOverUi(p); });
}

UiSystem& service() {
    static UiSystem s;
    return s;
}

void UiSystem::canvasEnabled(Canvas& c) {
    Handle<Canvas> h(c);
    if (std::find(canvases_.begin(), canvases_.end(), h) == canvases_.end()) canvases_.push_back(h);
}

void UiSystem::canvasDisabled(Canvas& c) {
    std::erase_if(canvases_, [&](const Handle<Canvas>& h) { return !h || h.get() == &c; });
}

void UiSystem::buttonDisabled(Button& b) {
    if (pressed_.get() == &b) cancel();
}

std::vector<const Canvas*> UiSystem::rootCanvases() const {
    struct Entry {
        const Canvas* canvas;
        std::vector<int> order;
    };
    std::vector<Entry> roots;
    for (const Handle<Canvas>& h : canvases_) {
        const Canvas* c = h.get();
        if (!c || c->destroyMarked() || !c->isActiveAndEnabled() || c->entity().destroyMarked()) continue;
        bool nested = false;
        for (const Entity* p = c->entity().parent(); p && !nested; p = p->parent()) nested = componentOf<Canvas>(*p);
        if (!nested) roots.push_back({c, sceneOrder(c->entity())});
    }
    std::stable_sort(roots.begin(), roots.end(), [](const Entry& a, const Entry& b) {
        if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
        return a.order < b.order;
    });
    std::vector<const Canvas*> out;
    for (const Entry& e : roots) out.push_back(e.canvas);
    return out;
}

void UiSystem::pressAt(Vector2 p, Source source, int finger) {
    Button* b = buttonAt(p);
    if (!b || !b->interactable) return;
    pressed_ = b;
    source_ = source;
    finger_ = finger;
    UiSystemAccess::setPressed(*b, true);
    UiSystemAccess::setOver(*b, true);
}

void UiSystem::cancel() {
    if (Button* b = pressed_.get()) UiSystemAccess::setPressed(*b, false);
    pressed_.reset();
    source_ = Source::None;
}

void UiSystem::releaseAt(Vector2 p) {
    Button* b = pressed_.get();
    cancel();
    if (!b || !b->isActiveAndEnabled() || !b->interactable) return;
    if (buttonAt(p) == b) b->onClick.invoke();
}

void UiSystem::follow(Vector2 p) {
    Button* b = pressed_.get();
    if (!b) return;
    UiSystemAccess::setOver(*b, buttonAt(p) == b);
}

void UiSystem::pointerEvents() {
    if (input::getMouseButtonDown(0)) lastPress_ = time::sinceStart();
    for (int i = 0; i < input::touchCount(); ++i)
        if (input::getTouch(i).phase == TouchPhase::Began) lastPress_ = time::sinceStart();

    // An overlay (the house advertising card) holds the pointer: let go of
    // any press and leave the pointer to it.
    if (input::pointerCaptured()) {
        if (source_ != Source::None) cancel();
        return;
    }

    // A held button that went away, was switched off or stopped being
    // interactable lets go without a click.
    if (source_ != Source::None) {
        Button* b = pressed_.get();
        if (!b || !b->isActiveAndEnabled() || !b->interactable) cancel();
    }

    // The mouse (or the pointer the test driver moves).
    if (source_ == Source::Mouse && input::getMouseButtonUp(0)) releaseAt(input::pointerPosition());
    if (input::getMouseButtonDown(0) && source_ == Source::None) {
        pressAt(input::pointerPosition(), Source::Mouse, 0);
        // Down and up within one frame: a whole tap.
        if (source_ == Source::Mouse && !input::getMouseButton(0)) releaseAt(input::pointerPosition());
    }
    if (source_ == Source::Mouse && !input::getMouseButton(0) && !input::getMouseButtonUp(0)) cancel();

    // The first finger, when the mouse is not already pressing.
    if (source_ == Source::Finger) {
        Touch t;
        if (!input::findTouch(finger_, t) || t.phase == TouchPhase::Canceled) cancel();
        else if (t.phase == TouchPhase::Ended) releaseAt(t.position);
        else follow(t.position);
    } else if (source_ == Source::None && input::touchCount() > 0) {
        Touch t = input::getTouch(0);
        if (t.phase == TouchPhase::Began) pressAt(t.position, Source::Finger, t.fingerId);
    }
    if (source_ == Source::Mouse) follow(input::pointerPosition());
}

// The UI is the first thing of every frame's 2D list and the lowest layer:
// the list starts empty with the frame, and the UI's commands go in front of
// whatever other services (the house advertising card) add, whichever of them
// runs first. A scene load swaps the old scene's UI for the new one's.
void UiSystem::pollInput() {
    draw2d::clear();
    drawn_ = 0;
}

uint64_t UiSystem::signature(bool full) const {
    Signature f;
    f.full = full;
    f.add(screen::size());
    f.add(screen::bottomInset());
    if (!full) {
        Joystick::forEachLive([&](const Joystick& j) { f.chain(j.entity()); });
        return f.h;
    }
    for (const Canvas* c : rootCanvases()) {
        f.add(c->referenceResolution);
        f.add(c->matchWidthOrHeight);
        f.add(c->sortingOrder);
        f.tree(c->entity());
    }
    return f.h;
}

// Without anything that shows the list, only on-screen joysticks need the
// layout (they are placed by it); with a renderer the list is built again
// only when its signature changed, and the kept one is put in front of the
// frame's list otherwise.
void UiSystem::update(bool force) {
    const bool list = force || draw2d::shown();
    bool sticks = false;
    if (!list) Joystick::forEachLive([&](const Joystick&) { sticks = true; });
    if (!list && !sticks) return;
    const uint64_t now = signature(list);
    if (force || !built_ || now != signature_ || (list && !keptIsList_)) {
        kept_.clear();
        for (const Node& n : layOut(true)) drawNode(n, list ? &kept_ : nullptr);
        signature_ = now;
        built_ = true;
        keptIsList_ = list;
        ++builds_;
    }
    if (!list) return;
    auto& cmds = draw2d::commands();
    cmds.erase(cmds.begin(), cmds.begin() + static_cast<std::ptrdiff_t>(std::min(drawn_, cmds.size())));
    cmds.insert(cmds.begin(), kept_.begin(), kept_.end());
    drawn_ = kept_.size();
}

void UiSystem::redraw() { update(true); }

void UiSystem::endOfFrame() { update(false); }

void UiSystem::sceneUnloading() {
    cancel();
    lastPress_ = -1e9;  // the next scene's buttons breathe from when they show
}

void UiSystem::sceneLoaded() { update(false); }

}  // namespace ui::detail

// ---- queries ----------------------------------------------------------------------

namespace ui {

using detail::Node;

Subsystem& subsystem() { return detail::service(); }

double lastPressTime() { return detail::service().lastPress(); }

bool screenRect(const Entity& e, Rect& out) {
    for (const Node& n : detail::layOut(false))
        if (n.entity == &e) {
            out = n.rect;
            return true;
        }
    return false;
}

Entity* topmostAt(Vector2 p) {
    auto nodes = detail::layOut(false);
    size_t i = detail::topmost(nodes, p);
    return i == Node::kNone ? nullptr : nodes[i].entity;
}

bool isOverUi(Vector2 p) { return topmostAt(p) != nullptr; }

Button* buttonAt(Vector2 p) {
    auto nodes = detail::layOut(false);
    return detail::buttonOf(nodes, detail::topmost(nodes, p));
}

bool buttonCentre(Entity& e, Vector2& out, std::string& error) {
    std::string who = "'" + e.path() + "'";
    Button* b = e.getComponent<Button>();
    if (!b) {
        error = who + " has no Button";
        return false;
    }
    if (!e.activeInHierarchy()) {
        error = who + " is inactive";
        return false;
    }
    if (!b->enabled()) {
        error = who + ": its Button is disabled";
        return false;
    }
    if (!b->interactable) {
        error = who + ": its Button is not interactable";
        return false;
    }
    auto nodes = detail::layOut(false);
    auto it = std::find_if(nodes.begin(), nodes.end(), [&](const Node& n) { return n.entity == &e; });
    if (it == nodes.end()) {
        error = who + " is not on an active Canvas";
        return false;
    }
    Rect r = it->rect;
    if (!(r.width > 0) || !(r.height > 0)) {
        error = who + " has no size on the screen";
        return false;
    }
    Vector2 c = r.center();
    char at[64];
    std::snprintf(at, sizeof at, "(%g, %g)", static_cast<double>(c.x), static_cast<double>(c.y));
    Vector2 screenSize = screen::size();
    if (c.x < 0 || c.y < 0 || c.x >= screenSize.x || c.y >= screenSize.y) {
        error = who + ": its centre " + at + " is off the screen";
        return false;
    }
    size_t top = detail::topmost(nodes, c);
    if (detail::buttonOf(nodes, top) != b) {
        Entity* cover = top == Node::kNone ? nullptr : nodes[top].entity;
        error = who + " is covered by " + (cover ? "'" + cover->path() + "'" : std::string("nothing that catches the pointer")) +
                " at its centre " + at;
        return false;
    }
    out = c;
    return true;
}

bool drawnAt(const Entity& e, Vector2 p) {
    for (const Node& n : detail::layOut(false)) {
        bool under = false;
        for (const Entity* q = n.entity; q && !under; q = q->parent()) under = q == &e;
        if (!under || !n.rect.contains(p)) continue;
        const Text* text = n.entity->getComponent<Text>();
        const Image* image = n.entity->getComponent<Image>();
        if ((image && image->enabled()) || (text && text->enabled() && !text->text.empty())) return true;
    }
    return false;
}

std::vector<Entity*> smallButtons(float minSize) {
    std::vector<Entity*> out;
    for (const Node& n : detail::layOut(false)) {
        const Button* b = n.entity->getComponent<Button>();
        if (!b || !b->enabled()) continue;
        float k = n.canvas->scaleFactor();
        if (n.rect.width / k < minSize - 1e-3f || n.rect.height / k < minSize - 1e-3f) out.push_back(n.entity);
    }
    return out;
}

namespace {
std::string describe(const Rect& r) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", static_cast<double>(r.x), static_cast<double>(r.y),
                  static_cast<double>(r.width), static_cast<double>(r.height));
    return buf;
}
template <class T>
T* enabledOn(const Entity& e) {
    T* c = e.getComponent<T>();
    return c && c->enabled() ? c : nullptr;
}
bool inside(const Entity& e, const Entity* root) {
    for (const Entity* p = &e; p; p = p->parent())
        if (p == root) return true;
    return false;
}
}  // namespace

std::vector<std::string> layoutFaults(const Entity* under) {
    std::vector<std::string> out;
    const auto nodes = detail::layOut(false);
    const Vector2 screenSize = screen::size();
    const float usable = screenSize.y - screen::bottomInset();
    constexpr float slack = 0.5f;  // rounding of the layout
    // Everything drawn (images, labels, sticks) must be wholly on the screen:
    // nothing is cut at an edge or hidden under the banner.
    for (const Node& n : nodes) {
        if (n.parent == Node::kNone || (under && !inside(*n.entity, under))) continue;
        const Text* text = enabledOn<Text>(*n.entity);
        bool drawn = enabledOn<Image>(*n.entity) || enabledOn<Joystick>(*n.entity) ||
                     enabledOn<Button>(*n.entity) || (text && !text->text.empty());
        const Rect& r = n.rect;
        if (!drawn ||
            !(r.x < -slack || r.y < -slack || r.x + r.width > screenSize.x + slack || r.y + r.height > usable + slack))
            continue;
        char where[96];
        std::snprintf(where, sizeof where, "%g x %g above a strip of %g", static_cast<double>(screenSize.x),
                      static_cast<double>(usable), static_cast<double>(screenSize.y - usable));
        out.push_back("'" + n.entity->path() + "' at " + describe(r) + " is not wholly on the screen (" + where + ")");
    }
    // The pieces laid straight on a canvas (badges, bars, panels, sticks,
    // buttons) keep apart; what fills most of the canvas (a background, a
    // dimming panel) is under or over everything by design.
    struct Piece {
        const Node* node;
        Rect drawn;                // a bare label: only where its words are, not its whole rectangle
        std::vector<Rect> images;  // the images under it, which may reach past it
    };
    // A plain container (a group that draws nothing, such as a score strip)
    // lays its children straight on the canvas as well.
    auto drawsItself = [&](const Node& n) {
        const Text* text = enabledOn<Text>(*n.entity);
        return enabledOn<Image>(*n.entity) || enabledOn<Joystick>(*n.entity) || enabledOn<Button>(*n.entity) ||
               (text && !text->text.empty());
    };
    auto canvasOf = [&](const Node& n) {
        size_t up = n.parent;
        while (up != Node::kNone && nodes[up].parent != Node::kNone) {
            if (drawsItself(nodes[up])) return Node::kNone;
            up = nodes[up].parent;
        }
        return up;
    };
    std::vector<Piece> pieces;
    for (const Node& n : nodes) {
        if (n.parent == Node::kNone) continue;
        const size_t canvasIndex = canvasOf(n);
        if (canvasIndex == Node::kNone) continue;
        if (under && !inside(*n.entity, under) && !inside(*under, n.entity)) continue;
        const Text* text = enabledOn<Text>(*n.entity);
        bool solid = enabledOn<Image>(*n.entity) || enabledOn<Joystick>(*n.entity) || enabledOn<Button>(*n.entity);
        bool words = text && !text->text.empty() && n.scaleX > 0 && n.scaleY > 0;
        const Rect& canvas = nodes[canvasIndex].rect;
        if (!(solid || words) || n.rect.width * n.rect.height >= 0.5f * canvas.width * canvas.height) continue;
        Rect drawn = n.rect;
        if (!solid) {
            float size = text->fittedFontSize(n.rect.width / n.scaleX, n.rect.height / n.scaleY) * n.scaleY;
            Vector2 need = estimateTextSize(text->text, size, text->richText);
            float w = std::min(need.x, n.rect.width), h = std::min(need.y, n.rect.height);
            float x = text->alignment == TextAlign::Left    ? n.rect.x
                      : text->alignment == TextAlign::Right ? n.rect.x + n.rect.width - w
                                                            : n.rect.x + (n.rect.width - w) * 0.5f;
            drawn = {x, n.rect.y + (n.rect.height - h) * 0.5f, w, h};
        }
        pieces.push_back({&n, drawn, {}});
    }
    // A piece covers what the images under it show too: a bar's round ends
    // or a badge's star may reach past its own rectangle.
    for (Piece& piece : pieces) {
        if (!enabledOn<Image>(*piece.node->entity) && !enabledOn<Button>(*piece.node->entity)) continue;
        const size_t self = static_cast<size_t>(piece.node - nodes.data());
        for (size_t m = self + 1; m < nodes.size(); ++m) {
            size_t up = nodes[m].parent;
            while (up != Node::kNone && up != self) up = nodes[up].parent;
            if (up != self) continue;
            const Image* img = enabledOn<Image>(*nodes[m].entity);
            if (img && img->color.a > 0) piece.images.push_back(nodes[m].rect);
        }
    }
    auto overlap = [&](const Rect& a, const Rect& b) {
        float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
        float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
        return w > slack && h > slack;
    };
    // The first two rectangles of a pair that overlap (the pieces' own, then their images').
    auto overlapping = [&](const Piece& a, const Piece& b, Rect& ra, Rect& rb) {
        std::vector<Rect> as{a.drawn}, bs{b.drawn};
        as.insert(as.end(), a.images.begin(), a.images.end());
        bs.insert(bs.end(), b.images.begin(), b.images.end());
        for (const Rect& x : as)
            for (const Rect& y : bs)
                if (overlap(x, y)) {
                    ra = x;
                    rb = y;
                    return true;
                }
        return false;
    };
    for (size_t i = 0; i < pieces.size(); ++i)
        for (size_t j = i + 1; j < pieces.size(); ++j)
            if (Rect a, b; overlapping(pieces[i], pieces[j], a, b))
                out.push_back("'" + pieces[i].node->entity->path() + "' at " + describe(a) + " overlaps '" +
                              pieces[j].node->entity->path() + "' at " + describe(b));
    // The controls: buttons, and the sticks, which must not overlap them.
    std::vector<const Node*> buttons, controls;
    for (const Node& n : nodes) {
        if (under && !inside(*n.entity, under)) continue;
        const Button* b = enabledOn<Button>(*n.entity);
        if (b && b->interactable) buttons.push_back(&n);
        if ((b && b->interactable) || enabledOn<Joystick>(*n.entity)) controls.push_back(&n);
    }
    for (const Node* n : buttons) {
        const std::string who = "'" + n->entity->path() + "'";
        const Rect& r = n->rect;
        Vector2 centre;
        std::string error;
        if (!buttonCentre(*n->entity, centre, error)) out.push_back(error);
        const float k = n->canvas->scaleFactor();
        if (r.width / k < kMinButtonSize - 1e-3f || r.height / k < kMinButtonSize - 1e-3f)
            out.push_back(who + " at " + describe(r) + " is smaller than " + std::to_string(static_cast<int>(kMinButtonSize)) +
                          " reference pixels");
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            const Node& a = *controls[i];
            const Node& b = *controls[j];
            if (inside(*a.entity, b.entity) || inside(*b.entity, a.entity)) continue;
            auto isPiece = [&](const Node& n) {
                return std::any_of(pieces.begin(), pieces.end(), [&](const Piece& p) { return p.node == &n; });
            };
            bool both = isPiece(a) && isPiece(b);
            if (!both && overlap(a.rect, b.rect))
                out.push_back("'" + a.entity->path() + "' at " + describe(a.rect) + " overlaps '" + b.entity->path() + "' at " +
                              describe(b.rect));
        }
    // A picture whose name draws nothing shows a plain rectangle instead.
    for (const Node& n : nodes) {
        if (n.parent == Node::kNone || (under && !inside(*n.entity, under))) continue;
        if (const Image* img = enabledOn<Image>(*n.entity); img && !render::spriteKnown(img->sprite.name))
            out.push_back("'" + n.entity->path() + "' shows no picture: there is no sprite '" + img->sprite.name + "'");
    }
    return out;
}

void draw() { detail::service().redraw(); }

}  // namespace ui
}  // namespace ty

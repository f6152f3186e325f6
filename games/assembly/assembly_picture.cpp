/*
 * Draws flat polygons, a loose part's silhouettes and an orthographic view fitted to the screen. A
 * shape cuts its corner points into triangles on creation and hands them to a mesh; a part copies
 * its own art in flat colours for the outline and shadow on its slot and for its drop shadow, so
 * the copied shapes build meshes of their own. Sorting orders decide what covers what, and mesh
 * shapes turn theirs into an offset from one shared render queue. The camera refits itself on
 * creation and at every update, always starting from the places the scene gave.
 */
#include "games/assembly/assembly_picture.h"

#include <algorithm>
#include <array>
#include <string>

#include "games/assembly/assembly_part.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/mesh.h"
#include "platform/render/renderers.h"

namespace truckyard {

namespace {

constexpr int kTransparentQueue = 3000;  // sprites' queue: shapes sort among them

// Twice the signed area of the triangle o, a, b, positive when the corners turn counter-clockwise:
// (0, 0), (1, 0), (0, 1) gives 1.
float cross(ty::Vector2 o, ty::Vector2 a, ty::Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// A point is outside when it lies left of one edge and right of another. A zero counts for neither
// side, so points on an edge are inside, and either winding of a, b, c works.
bool inTriangle(ty::Vector2 p, ty::Vector2 a, ty::Vector2 b, ty::Vector2 c) {
    float d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
    bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

// Every renderer a piece of art may carry, copied onto `into` with a colour.
void copyLook(const ty::Entity& from, ty::Entity& into, ty::Color color, int order) {
    if (const auto* s = from.getComponent<ty::SpriteRenderer>()) {
        auto* c = into.addComponent<ty::SpriteRenderer>();
        c->sprite = s->sprite;
        c->size = s->size;
        c->color = color;
        c->sortingOrder = order;
    }
    if (const auto* shape = from.getComponent<AssemblyShape>()) {
        // The fields are filled before the component joins the entity, because
        // AssemblyShape::onCreate reads them once to build its mesh.
        auto c = std::make_unique<AssemblyShape>();
        c->points = shape->points;
        c->color = color;
        c->sortingOrder = order;
        into.attach(std::move(c));
    }
}

// Copies the pieces of art (with their children and local poses) under
// `into`, every piece in one colour and sorting order.
void copyArt(const std::vector<ty::Entity*>& pieces, ty::Entity& into, ty::Color color, int order) {
    for (const ty::Entity* child : pieces) {
        ty::Entity* c = ty::world().createEntity(child->name(), &into);
        // Poses are copied as local values, so the pieces keep their arrangement while the whole
        // copy follows the place, turn and scale of `into`.
        c->transform().setLocalPosition(child->transform().localPosition());
        c->transform().setLocalRotation(child->transform().localRotation());
        c->transform().setLocalScale(child->transform().localScale());
        copyLook(*child, *c, color, order);
        copyArt(child->children(), *c, color, order);
    }
}

// Sprites and meshes move by the same amount through the whole subtree, so their order among
// themselves is kept and a call with the opposite sign undoes it.
void liftTree(ty::Entity& e, int by) {
    for (auto* s : e.getComponents<ty::SpriteRenderer>()) s->sortingOrder += by;
    for (auto* m : e.getComponents<ty::MeshRenderer>()) m->material.renderQueue = m->material.queue() + by;
    for (ty::Entity* c : e.children()) liftTree(*c, by);
}

}  // namespace

// ---- flat shapes ----------------------------------------------------------------

std::vector<int> triangulatePolygon(const std::vector<ty::Vector2>& points) {
    std::vector<int> out;
    const int n = static_cast<int>(points.size());
    if (n < 3) return out;
    // The sum is twice the signed area, and its sign tells which way the points go round. The unit
    // square (0, 0), (1, 0), (1, 1), (0, 1) adds 0 + 1 + 1 + 0 = 2.
    float area = 0;
    for (int i = 0; i < n; ++i) {
        ty::Vector2 a = points[static_cast<size_t>(i)], b = points[static_cast<size_t>((i + 1) % n)];
        area += a.x * b.y - b.x * a.y;
    }
    // Ear clipping over the corners in counter-clockwise order.
    std::vector<int> ring(static_cast<size_t>(n));
    // Clockwise input is walked backwards (3, 2, 1, 0 for four corners), so that a positive cross
    // product means a convex corner below. The entries remain indices into `points`.
    for (int i = 0; i < n; ++i) ring[static_cast<size_t>(i)] = area >= 0 ? i : n - 1 - i;
    auto at = [&](size_t k) { return points[static_cast<size_t>(ring[k])]; };
    size_t guard = 0;
    // Each pass clips one corner or gives up, so n - 3 passes are enough; the guard only bounds
    // the loop.
    while (ring.size() > 3 && guard++ < static_cast<size_t>(n) * static_cast<size_t>(n)) {
        bool clipped = false;
        for (size_t k = 0; k < ring.size(); ++k) {
            size_t p = (k + ring.size() - 1) % ring.size(), q = (k + 1) % ring.size();
            ty::Vector2 a = at(p), b = at(k), c = at(q);
            if (cross(a, b, c) <= 0) continue;  // a reflex corner is no ear
            bool empty = true;
            // Another corner inside the candidate means the cut would run across the outline, so
            // the corner has to wait until its surroundings are clipped.
            for (size_t j = 0; j < ring.size() && empty; ++j)
                if (j != p && j != k && j != q && inTriangle(at(j), a, b, c)) empty = false;
            if (!empty) continue;
            out.insert(out.end(), {ring[p], ring[k], ring[q]});
            // Erasing shifts the later positions, which makes p, k and q stale; the search
            // therefore breaks off and starts again on the smaller ring.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(k));
            clipped = true;
            break;
        }
        // Without an ear, as when four corners lie on one line, the triangles found so far are
        // dropped too: callers get the whole fill or nothing.
        if (!clipped) return {};
    }
    if (ring.size() == 3) out.insert(out.end(), {ring[0], ring[1], ring[2]});
    return out;
}

void AssemblyShape::onCreate() {
    std::vector<int> tris = triangulatePolygon(points);
    if (tris.empty()) {
        ty::log::error("AssemblyShape on '" + entity().path() + "': the points make no shape (" +
                       std::to_string(points.size()) + " corners)");
        return;
    }
    auto mesh = std::make_shared<ty::Mesh>();
    std::vector<ty::Vector3> v;
    v.reserve(points.size());
    // Vertex i is point i, which lets the triangle indices be used as they are.
    for (ty::Vector2 p : points) v.push_back({p.x, p.y, 0});
    mesh->setVertices(std::move(v));
    mesh->setTriangles(std::move(tris));
    mesh->recalculateNormals();
    // A filter or renderer already on the entity is reused, so that it does not end up with two.
    ty::MeshFilter* filter = entity().getComponent<ty::MeshFilter>();
    if (!filter) filter = entity().addComponent<ty::MeshFilter>();
    filter->mesh = mesh;
    ty::MeshRenderer* r = entity().getComponent<ty::MeshRenderer>();
    if (!r) r = entity().addComponent<ty::MeshRenderer>();
    // Blended without depth writes, in the sprites' queue: order alone layers them.
    r->material = ty::Material::flat(color);
    r->material.transparent = true;
    // The triangles all wind one way, so a mirrored or turned piece would show its back without
    // this.
    r->material.doubleSided = true;
    // A slot shadow at order -40 gets queue 2960, its outline 2959 and a drop shadow 2980.
    r->material.renderQueue = kTransparentQueue + sortingOrder;
}

// ---- a part's look --------------------------------------------------------------

void PartPicture::onCreate() {
    // The list is copied before DropShadow becomes a child, so the shadow is never among the art
    // it is made from.
    const std::vector<ty::Entity*> art = entity().children();
    PartBottom* part = entity().getComponent<PartBottom>();
    ty::Entity* slot = part ? part->partTop.get() : nullptr;
    if (!slot) {
        ty::log::error("PartPicture on '" + entity().path() + "': no PartBottom with a slot beside it");
    } else {
        // The outline: the shape in white, shifted a little each way, under the shadow.
        ty::Entity* look = ty::world().createEntity("Outline", slot);
        look->transform().setLocalScale({part->scaleLevel, part->scaleLevel, 1});
        // The diagonals are 0.7 each way, a length of about 0.99, which keeps the line about
        // equally thick all round.
        const std::array<ty::Vector2, 8> ring = {{{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}}};
        // The parent scales everything by scaleLevel, so the width is divided by it first: 0.06 at
        // scale 0.5 becomes 0.12 here and shows as 0.06. The floor of 0.01 prevents a division by
        // zero.
        float w = outlineWidth / std::max(part->scaleLevel, 0.01f);
        for (ty::Vector2 d : ring) {
            ty::Entity* e = ty::world().createEntity("Line", look);
            e->transform().setLocalPosition({d.x * w, d.y * w, 0});
            copyArt(art, *e, outlineColor, kSlotOrder - 1);
        }
        ty::Entity* fill = ty::world().createEntity("Shadow", look);
        // One order above the outline, the unshifted copy covers its middle and leaves just the
        // rim showing.
        copyArt(art, *fill, slotColor, kSlotOrder);
    }
    // The drop shadow moves and lifts with the part.
    ty::Entity* shadow = ty::world().createEntity("DropShadow", &entity());
    shadow->transform().setLocalPosition({shadowOffset.x, shadowOffset.y, 0});
    copyArt(art, *shadow, shadowColor, kShadowOrder);
}

void PartPicture::lift(int by) {
    PartBottom* part = entity().getComponent<PartBottom>();
    if (part && part->mouseButtonReleased && by > 0) return;  // placed parts stay put
    // The drop shadow is a child and rises along, from order -20 to 80 while the part is held.
    liftTree(entity(), by);
}

// ---- camera ---------------------------------------------------------------------

bool AssemblyCamera::narrowNow() const {
    const ty::Camera* cam = entity().getComponent<ty::Camera>();
    if (!cam || belowAspect <= 0 || narrowViewSize.x <= 0 || narrowViewSize.y <= 0) return false;
    return cam->aspect() < belowAspect;
}

bool AssemblyCamera::narrowScreen() {
    ty::Camera* cam = ty::Camera::main();
    const AssemblyCamera* fit = cam ? cam->entity().getComponent<AssemblyCamera>() : nullptr;
    return fit && fit->narrowNow();
}

void AssemblyCamera::fit() {
    ty::Camera* cam = entity().getComponent<ty::Camera>();
    if (!cam) return;
    narrow = narrowNow();
    ty::Vector2 view = narrow ? narrowViewSize : viewSize;
    float aspect = std::max(cam->aspect(), 0.01f);
    // The size is half the view's height, and the larger need wins. For 25.6 by 14.4, a 16:9
    // screen needs 7.2 both ways; at 4:3 the width needs 12.8 / 1.333 = 9.6.
    cam->orthographicSize = std::max(view.y * 0.5f, view.x * 0.5f / aspect);
    // The scene's places are read on the first fit, before anything is moved, so that an entity
    // pushed inwards returns when the screen widens again. An empty reference stores 0 to keep the
    // indices in step.
    if (sceneX_.size() != keepInView.size()) {
        sceneX_.clear();
        for (ty::EntityRef& e : keepInView) sceneX_.push_back(e ? e->transform().position().x : 0);
    }
    const float middle = transform().position().x;
    // The floor of 0 keeps the clamp's lower bound from passing its upper one; a margin wider than
    // half the view puts everything at the middle.
    const float reach = std::max(cam->orthographicSize * aspect - keepInViewMargin, 0.0f);
    for (size_t i = 0; i < keepInView.size(); ++i)
        if (ty::Entity* e = keepInView[i].get()) {
            ty::Vector3 p = e->transform().position();
            p.x = std::clamp(sceneX_[i], middle - reach, middle + reach);
            e->transform().setPosition(p);
        }
}

// ---- registration ---------------------------------------------------------------

void registerAssemblyPictureTypes(ty::Registry& r) {
    r.add<AssemblyShape>("AssemblyShape")
        .field("points", &AssemblyShape::points)
        .field("color", &AssemblyShape::color)
        .field("sortingOrder", &AssemblyShape::sortingOrder);
    r.add<PartPicture>("PartPicture")
        .field("slotColor", &PartPicture::slotColor)
        .field("outlineColor", &PartPicture::outlineColor)
        .field("outlineWidth", &PartPicture::outlineWidth)
        .field("shadowColor", &PartPicture::shadowColor)
        .field("shadowOffset", &PartPicture::shadowOffset);
    r.add<AssemblyCamera>("AssemblyCamera")
        .field("viewSize", &AssemblyCamera::viewSize)
        .field("narrowViewSize", &AssemblyCamera::narrowViewSize)
        .field("belowAspect", &AssemblyCamera::belowAspect)
        .field("keepInView", &AssemblyCamera::keepInView)
        .field("keepInViewMargin", &AssemblyCamera::keepInViewMargin)
        .field("narrow", &AssemblyCamera::narrow);
}

}  // namespace truckyard

#include "games/triples/triples_camera.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "games/triples/triples_row.h"
#include "shell/catalogue.h"

namespace truckyard {

namespace {
// How far the upright layout may stretch the level along one axis against
// the other, and in how many steps it tries: a little for a better fit,
// never so much that the level's look is lost.
constexpr float kMostStretch = 2.5f;
constexpr int kStretchSteps = 24;

// The screen rectangle of a box entity's front face (the row's tray).
ty::Rect boxOnScreen(const ty::Camera& cam, ty::Entity& box) {
    ty::Transform& t = box.transform();
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (float dx : {-0.5f, 0.5f})
        for (float dy : {-0.5f, 0.5f}) {
            ty::Vector3 s = cam.worldToScreenPoint(t.transformPoint({dx, dy, -0.5f}));
            x0 = std::min(x0, s.x), y0 = std::min(y0, s.y), x1 = std::max(x1, s.x), y1 = std::max(y1, s.y);
        }
    return {x0, y0, x1 - x0, y1 - y0};
}
}  // namespace

// ---- the fit ---------------------------------------------------------------------

float TriplesCameraFit::fieldOfViewFor(float aspect, float viewWidth, float viewDistance, float least) {
    if (aspect <= 0 || viewDistance <= 0) return least;
    float halfHeight = viewWidth * 0.5f / viewDistance / aspect;  // tangent of half the vertical angle
    float needed = 2 * std::atan(halfHeight) * 180 / ty::mathf::kPi;
    return std::clamp(std::max(least, needed), 1.0f, 170.0f);
}

void TriplesCameraFit::onStart() {
    camera_ = entity().getComponent<ty::Camera>();
    scenePosition = transform().position();
    // The level builder lays its pieces when it is created, before any start.
    for (ty::Entity* e : ty::world().findAllWithTag(tags::Number)) {
        pieces_.push_back(e);
        levelPositions_.push_back(e->transform().position());
    }
    if (ty::Camera* c = camera_.get()) {
        least_ = c->fieldOfView;
        fit();
    } else {
        ty::log::error("TriplesCameraFit on '" + entity().path() + "': no Camera");
    }
}

void TriplesCameraFit::fit() {
    ty::Camera* c = camera_.get();
    if (!c) return;
    c->fieldOfView = fieldOfViewFor(c->aspect(), viewWidth, viewDistance, least_);
    const ty::Vector2 size = ty::screen::size();
    const float inset = ty::screen::bottomInset();
    if (size.x == laidFor_.x && size.y == laidFor_.y && inset == laidInset_) return;
    laidFor_ = size;
    laidInset_ = inset;
    if (c->aspect() < belowAspect && row && !pieces_.empty()) layUpright(*c);
    else layAsLevel();
}

// ---- the upright layout ------------------------------------------------------------

bool TriplesCameraFit::layPieces(const std::vector<ty::Vector2>& at, ty::Rect area, float spacing, float largestAcross,
                                 std::vector<ty::Vector2>& centres, float& across) {
    centres.clear();
    across = 0;
    if (at.empty() || area.width <= 0 || area.height <= 0 || spacing <= 0) return false;
    struct Best {
        float across = -1, stretch = 0, a = 0, b = 0;
        bool turned = false;
    } best;
    for (bool turned : {false, true}) {
        // the level's layout, or a quarter turned (its x down the screen)
        std::vector<ty::Vector2> uv;
        for (ty::Vector2 p : at) uv.push_back(turned ? ty::Vector2{p.y, p.x} : ty::Vector2{p.x, -p.y});
        float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
        for (ty::Vector2 p : uv) u0 = std::min(u0, p.x), u1 = std::max(u1, p.x), v0 = std::min(v0, p.y), v1 = std::max(v1, p.y);
        for (int i = -kStretchSteps; i <= kStretchSteps; ++i) {
            // r: pixels per unit down over pixels per unit across
            const float r = std::pow(kMostStretch, static_cast<float>(i) / kStretchSteps);
            float closest = 1e9f;
            for (size_t p = 0; p < uv.size(); ++p)
                for (size_t q = p + 1; q < uv.size(); ++q)
                    closest = std::min(closest, std::hypot(uv[p].x - uv[q].x, r * (uv[p].y - uv[q].y)));
            if (uv.size() < 2) closest = std::max(u1 - u0, 1.0f);
            // the pieces as big as their spacing lets them be (a across, the
            // ball closest / spacing) within the area, ball and all
            const float ball = closest / spacing;  // per pixel of a
            const float a = std::min(area.width / (u1 - u0 + ball), area.height / (r * (v1 - v0) + ball));
            const float size = std::min(a * ball, largestAcross);
            // a better fit by a hair does not beat less stretch
            const bool better = size > best.across * 1.01f ||
                                (size > best.across * 0.99f && std::fabs(std::log(r)) < std::fabs(std::log(best.stretch)));
            if (better) best = {size, r, a, a * r, turned};
        }
    }
    if (best.across <= 0) return false;
    across = best.across;
    std::vector<ty::Vector2> uv;
    for (ty::Vector2 p : at) uv.push_back(best.turned ? ty::Vector2{p.y, p.x} : ty::Vector2{p.x, -p.y});
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (ty::Vector2 p : uv) u0 = std::min(u0, p.x), u1 = std::max(u1, p.x), v0 = std::min(v0, p.y), v1 = std::max(v1, p.y);
    // centred in the area
    const float x0 = area.x + (area.width - best.a * (u1 - u0)) * 0.5f;
    const float y0 = area.y + (area.height - best.b * (v1 - v0)) * 0.5f;
    for (ty::Vector2 p : uv) centres.push_back({x0 + best.a * (p.x - u0), y0 + best.b * (p.y - v0)});
    return true;
}

void TriplesCameraFit::layUpright(ty::Camera& c) {
    const ty::Vector2 size = ty::screen::size();
    const float gap = margin * std::min(size.x, size.y);
    const float tanHalf = std::tan(c.verticalFieldOfView() * 0.5f * ty::mathf::kDeg2Rad);
    ty::Entity* tray = row.get();
    // Up until the row's bottom edge sits a gap above the banner's strip:
    // the row is near, so it goes down the screen and leaves room above it.
    transform().setPosition(scenePosition);
    widenRow(c);
    {
        ty::Transform& t = tray->transform();
        const ty::Vector3 bottom = t.transformPoint({0, -0.5f, -0.5f});
        const ty::Vector3 view = c.viewMatrix().transformPoint(bottom);
        const float depth = view.z > 0 ? view.z : -view.z;
        const float banner = std::max(ty::screen::bottomInset(), bannerRoom * size.y);
        const float wantY = size.y - banner - gap;  // pixels from the top
        const float below = (2 * wantY / size.y - 1) * tanHalf * depth;  // world units under the camera
        const float rise = below - (transform().position().y - bottom.y);
        if (rise > 0) transform().setPosition(scenePosition + ty::Vector3{0, rise, 0});
    }
    // The free area: under the labels at the top, over the row.
    float top = 0;
    for (ty::EntityRef& e : keepClear) {
        ty::Rect r;
        if (ty::Entity* el = e.get(); el && ty::ui::screenRect(*el, r)) top = std::max(top, r.y + r.height);
    }
    const ty::Rect trayRect = boxOnScreen(c, *tray);
    const ty::Rect area{gap, top + gap, size.x - 2 * gap, trayRect.y - top - 2 * gap};
    // Never nearer than `nearest`: the balls' size across at that distance.
    const float pixelsPerUnitNear = size.y / (2 * nearest * tanHalf);
    const float largestAcross = std::min(largest * size.x, 2 * ballRadius * pixelsPerUnitNear);
    std::vector<ty::Vector2> at;
    for (const ty::Vector3& p : levelPositions_) at.push_back({p.x, p.y});
    std::vector<ty::Vector2> centres;
    float across = 0;
    if (!layPieces(at, area, spacing, largestAcross, centres, across)) {
        layAsLevel();
        return;
    }
    // A ball is drawn `across` wide at the distance where 2 ballRadius units
    // take that many pixels.
    const float pixelsPerUnit = across / (2 * ballRadius);
    const float distance = size.y / (2 * pixelsPerUnit * tanHalf);
    if (distance > viewDistance) {  // no bigger than the level's own: keep it
        layAsLevel();
        return;
    }
    for (size_t i = 0; i < pieces_.size(); ++i)
        if (ty::Entity* p = pieces_[i].get()) p->transform().setPosition(c.screenToWorldPoint({centres[i].x, centres[i].y, distance}));
    upright = true;
    pieceDistance = distance;
}

// The row (the tray's parent, whose numerals are its children) is widened
// along x until its tray is rowWidth of the screen across, and its numerals
// drawn bigger in their wider slots; it keeps its height, so the pieces keep
// all the room above it.
void TriplesCameraFit::widenRow(ty::Camera& c) {
    ty::Transform* rowRoot = row.get() ? row.get()->transform().parent() : nullptr;
    if (!rowRoot) return;
    rowRoot->setLocalScale(ty::Vector3::one());
    const ty::Rect tray = boxOnScreen(c, *row.get());
    const float want = rowWidth * ty::screen::size().x;
    const float widen = tray.width > 0 && want > tray.width ? want / tray.width : 1;
    rowRoot->setLocalScale({widen, 1, 1});
    if (auto* numbers = rowRoot->entity().getComponent<StatusPositionX>()) numbers->setNumeralScale(widen > 1 ? uprightNumerals : 1);
}

namespace {
void resetRow(ty::EntityRef& tray) {
    ty::Transform* rowRoot = tray.get() ? tray.get()->transform().parent() : nullptr;
    if (!rowRoot) return;
    rowRoot->setLocalScale(ty::Vector3::one());
    if (auto* numbers = rowRoot->entity().getComponent<StatusPositionX>()) numbers->setNumeralScale(1);
}
}  // namespace

void TriplesCameraFit::layAsLevel() {
    transform().setPosition(scenePosition);
    resetRow(row);
    if (upright)
        for (size_t i = 0; i < pieces_.size(); ++i)
            if (ty::Entity* p = pieces_[i].get()) p->transform().setPosition(levelPositions_[i]);
    upright = false;
    pieceDistance = 0;
}

// ---- registration ----------------------------------------------------------------

void registerTriplesCameraTypes(ty::Registry& r) {
    r.add<TriplesCameraFit>("TriplesCameraFit")
        .field("viewWidth", &TriplesCameraFit::viewWidth)
        .field("viewDistance", &TriplesCameraFit::viewDistance)
        .field("belowAspect", &TriplesCameraFit::belowAspect)
        .field("row", &TriplesCameraFit::row)
        .field("keepClear", &TriplesCameraFit::keepClear)
        .field("bannerRoom", &TriplesCameraFit::bannerRoom)
        .field("margin", &TriplesCameraFit::margin)
        .field("largest", &TriplesCameraFit::largest)
        .field("nearest", &TriplesCameraFit::nearest)
        .field("ballRadius", &TriplesCameraFit::ballRadius)
        .field("spacing", &TriplesCameraFit::spacing)
        .field("rowWidth", &TriplesCameraFit::rowWidth)
        .field("uprightNumerals", &TriplesCameraFit::uprightNumerals)
        .field("upright", &TriplesCameraFit::upright)
        .field("pieceDistance", &TriplesCameraFit::pieceDistance)
        .field("scenePosition", &TriplesCameraFit::scenePosition);
}

}  // namespace truckyard

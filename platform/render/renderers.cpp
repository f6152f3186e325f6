/*
 * Keeps, for each component type here, a list of the enabled instances, and picks the environment
 * that dresses a camera. Enabling a component joins it to its type's list, disabling takes it out,
 * and live() hands out that same list by const reference. The camera lookup walks the
 * environments' list, so a disabled one is not considered. Line points are stored as given and
 * turned into world space only when asked for.
 */
#include "platform/render/renderers.h"

#include "platform/core/camera.h"
#include "platform/core/log.h"
#include "platform/render/mesh.h"

namespace ty {

namespace {
// One list per type T, built on first use, so it does not depend on the order in which statics are
// set up. Returning a reference lets joins and leaves change the very list that live() exposes.
template <class T>
std::vector<T*>& liveOf() {
    static std::vector<T*> list;
    return list;
}
}  // namespace

// ---- lines --------------------------------------------------------------------

void LineRenderer::setPositionCount(int n) { positions.resize(static_cast<size_t>(std::max(0, n)), Vector3::zero()); }

void LineRenderer::setPosition(int index, Vector3 p) {
    if (index < 0 || index >= positionCount()) {
        log::error("LineRenderer on '" + entity().path() + "': no point " + std::to_string(index) + " (it has " +
                   std::to_string(positionCount()) + ")");
        return;
    }
    positions[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::getPosition(int index) const {
    // Silent, unlike setPosition: a caller cannot tell a missing point from one that really lies
    // at the origin.
    if (index < 0 || index >= positionCount()) return Vector3::zero();
    return positions[static_cast<size_t>(index)];
}

std::vector<Vector3> LineRenderer::worldPositions() const {
    if (useWorldSpace) return positions;
    Matrix4 m = worldMatrix(transform());
    std::vector<Vector3> out;
    out.reserve(positions.size());
    for (const Vector3& p : positions) out.push_back(m.transformPoint(p));
    return out;
}

void LineRenderer::onEnable() { LiveAccess::join(liveOf<LineRenderer>(), this); }
void LineRenderer::onDisable() { LiveAccess::leave(liveOf<LineRenderer>(), this); }
const std::vector<LineRenderer*>& LineRenderer::live() { return liveOf<LineRenderer>(); }

// ---- sprites, text, light -----------------------------------------------------------

void SpriteRenderer::onEnable() { LiveAccess::join(liveOf<SpriteRenderer>(), this); }
void SpriteRenderer::onDisable() { LiveAccess::leave(liveOf<SpriteRenderer>(), this); }
const std::vector<SpriteRenderer*>& SpriteRenderer::live() { return liveOf<SpriteRenderer>(); }

void TextMesh::onEnable() { LiveAccess::join(liveOf<TextMesh>(), this); }
void TextMesh::onDisable() { LiveAccess::leave(liveOf<TextMesh>(), this); }
const std::vector<TextMesh*>& TextMesh::live() { return liveOf<TextMesh>(); }

void Light::onEnable() { LiveAccess::join(liveOf<Light>(), this); }
void Light::onDisable() { LiveAccess::leave(liveOf<Light>(), this); }
const std::vector<Light*>& Light::live() { return liveOf<Light>(); }

// ---- the environment -----------------------------------------------------------------

const Environment* Environment::forCamera(const Camera& cam) {
    const Environment* scene = nullptr;
    for (const Environment* e : live()) {
        if (&e->entity() == &cam.entity()) return e;
        // Only a fallback: the walk goes on, because the camera's own environment may come later
        // in the list and wins. One on another camera's entity is passed over.
        if (!scene && !e->entity().getComponent<Camera>()) scene = e;
    }
    return scene;
}

void Environment::onEnable() {
    // Out-of-range settings are drawn clamped; they are said once, with where.
    auto say = [this](const std::string& what) { log::error("Environment on '" + entity().path() + "': " + what); };
    if (clouds < 0 || clouds > 1) say("clouds " + std::to_string(clouds) + " is outside 0 to 1");
    if (shadowStrength < 0 || shadowStrength > 1) say("shadowStrength " + std::to_string(shadowStrength) + " is outside 0 to 1");
    if (hazeStart < 0) say("hazeStart " + std::to_string(hazeStart) + " is below 0");
    // 0 is exempt because it stands for the far plane. With hazeStart 60, a hazeEnd of 60 is
    // reported and 61 is not.
    if (hazeEnd != 0 && hazeEnd <= hazeStart)
        say("hazeEnd " + std::to_string(hazeEnd) + " is not beyond hazeStart " + std::to_string(hazeStart));
    if (shadowDistance <= 0) say("shadowDistance " + std::to_string(shadowDistance) + " is not above 0");
    LiveAccess::join(liveOf<Environment>(), this);
}
void Environment::onDisable() { LiveAccess::leave(liveOf<Environment>(), this); }
const std::vector<Environment*>& Environment::live() { return liveOf<Environment>(); }

}  // namespace ty

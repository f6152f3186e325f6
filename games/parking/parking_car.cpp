#include "games/parking/parking_car.h"

#include <algorithm>
#include <cmath>

#include "games/parking/parking_ground.h"
#include "platform/core/camera.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/mesh.h"
#include "shell/catalogue.h"
#include "shell/feel.h"
#include "shell/sound.h"

namespace truckyard {

ty::StaticEvent CarObject::OnTruckFinish;
ty::StaticEvent CarObject::OnGameRestart;
ty::StaticEvent CarObject::OnCoin;

namespace {
// The finger is on the screen: known, and not lifted this frame.
bool fingerOnScreen(int id) {
    ty::Touch t;
    return ty::input::findTouch(id, t) && t.phase != ty::TouchPhase::Ended && t.phase != ty::TouchPhase::Canceled;
}
}  // namespace

// ---- path nodes and poses -------------------------------------------------------

ty::Vector3 PathNode::getPoint() const {
    ty::Entity* m = marker.get();
    return m ? m->transform().position() : ty::Vector3::zero();
}

void PathNode::destroy() {
    if (ty::Entity* m = marker.get()) ty::destroy(m);
    marker = {};
}

CarObjectSituation::CarObjectSituation(const ty::Transform* t) {
    if (!t) return;
    position = t->position();
    rotation = t->rotation();
}

void CarObjectSituation::setValueFor(ty::Transform* t) const {
    if (!t) return;
    t->setPosition(position);
    t->setRotation(rotation);
}

// ---- state ----------------------------------------------------------------------

void CarObject::setPlayerState(State s) {
    switch (s) {
        case State::Start:
        case State::Finished:
            if (_playerState != s) runIdleEvent();
            break;
        case State::Movement:
            if (_playerState != s) runMoveEvent();
            break;
        default:
            onIdleModeEnter.clear();
            onMovingModeEnter.clear();
            break;
    }
    _playerState = s;
}

void CarObject::runIdleEvent() {
    onIdleModeEnter.invoke();
    onMovingModeEnter.clear();
}

void CarObject::runMoveEvent() {
    onIdleModeEnter.clear();
    onMovingModeEnter.invoke();
}

void CarObject::setCanvas(Ground* g) { canvas = g; }

int CarObject::groundLayer() const { return ty::layers::index(canvasLayerMask); }

// ---- lifecycle ------------------------------------------------------------------

void CarObject::onEnable() { _collider = entity().getComponent<ty::Collider>(); }

void CarObject::onStart() {
    speed = 15;
    Init();
}

void CarObject::Init() {
    FixeCurrentPosition();
    ty::World& w = ty::world();
    ty::Entity* paths = w.createEntity("paths");
    garbage = paths;
    if (!brush) brushEntity = w.createEntity("brush", paths);
    ty::Entity* line = w.createEntity("Line", paths);
    auto* lr = line->addComponent<ty::LineRenderer>();
    lr->setEnabled(false);
    helperLine = lr;
}

void CarObject::FixeCurrentPosition() {
    ty::log::info("Current position is fixed");
    startSituatuin = CarObjectSituation(&transform());
}

void CarObject::onUpdate() {
    takePress();
    if (pressHeld()) {
        if (ty::Touch t; pressFinger >= 0 && !pressLifted_) {
            if (ty::input::findTouch(pressFinger, t)) pressAt_ = t.position;
            // Once it is up its id may come back on another finger, which
            // is then one put down later, not the one drawing.
            pressLifted_ = !fingerOnScreen(pressFinger);
        }
        // A resting finger that lifts is forgotten, so that its id coming
        // back is a finger put down later.
        std::erase_if(restingFingers_, [](int id) { return !fingerOnScreen(id); });
        if (_playerState == State::Draw) draw();
    } else {
        letGo();
    }
    if (_playerState == State::Finished) {
        if (ty::input::getKeyDown(fixPositionKey)) {
            FixeCurrentPosition();
            Clear();
            setPlayerState(State::Start);
        } else if (ty::input::getMouseButton(1)) {
            Clear();
            setPlayerState(State::Start);
        }
    }
}

// ---- the press --------------------------------------------------------------------

void CarObject::takePress() {
    if (pressFinger != kNoPress || !ty::input::primaryHeld()) return;
    if (_playerState != State::Start && _playerState != State::Draw) return;
    ty::Camera* cam = ty::Camera::main();
    ty::Collider* own = _collider.get();
    if (!cam || !own) return;
    auto onTruck = [&](ty::Vector2 p) {
        ty::RaycastHit hit;
        return own->raycast(cam->screenPointToRay(p), hit, 2147483648.0f);
    };
    const int n = ty::input::touchCount();
    if (n == 0) {
        // No finger on the screen: the mouse.
        if (!onTruck(ty::input::pointerPosition())) return;
        pressFinger = kMousePress;
        pressAt_ = ty::input::pointerPosition();
    } else {
        // The first finger on the truck, wherever the pointer is (it stays
        // with the first finger down, which may be a resting thumb).
        for (int i = 0; i < n && pressFinger == kNoPress; ++i) {
            const ty::Touch t = ty::input::getTouch(i);
            if (!onTruck(t.position)) continue;
            pressFinger = t.fingerId;
            pressAt_ = t.position;
        }
        if (pressFinger == kNoPress) return;
        restingFingers_.clear();
        for (int i = 0; i < n; ++i)
            if (const int id = ty::input::getTouch(i).fingerId; id != pressFinger) restingFingers_.push_back(id);
    }
    pressLifted_ = false;
    if (_playerState == State::Start) setPlayerState(State::Draw);
}

bool CarObject::pressHeld() const {
    if (pressFinger == kNoPress || !ty::input::primaryHeld()) return false;
    // The mouse's press holds, as every press always did, until the last
    // button or finger is up.
    if (pressFinger == kMousePress) return true;
    // A finger's: until it and every finger put down after it are up.
    for (int i = 0, n = ty::input::touchCount(); i < n; ++i) {
        const int id = ty::input::getTouch(i).fingerId;
        if (std::find(restingFingers_.begin(), restingFingers_.end(), id) == restingFingers_.end()) return true;
    }
    return false;
}

ty::Vector2 CarObject::pressPoint() const {
    if (pressFinger == kMousePress) return ty::input::pointerPosition();
    if (ty::Touch t; pressFinger >= 0 && !pressLifted_ && ty::input::findTouch(pressFinger, t)) return t.position;
    return pressAt_;
}

void CarObject::letGo() {
    pressFinger = kNoPress;
    pressLifted_ = false;
    restingFingers_.clear();
    Ground* g = canvas.get();
    if (lockCanvas && g && g->isLock) {
        g->isLock = false;
        lockCanvas = false;
        if (ty::LineRenderer* lr = helperLine.get()) lr->setEnabled(false);
    }
    if (_playerState == State::Draw && !nodes.empty()) {
        // A press and release that never left the truck drew no road: the
        // truck waits to be drawn again instead of driving nowhere.
        if (nodes.size() < 2) {
            Clear();
            setPlayerState(State::Start);
        } else {
            setPlayerState(State::Ready);
        }
    }
}

// ---- drawing --------------------------------------------------------------------

void CarObject::draw() {
    ty::Camera* cam = ty::Camera::main();
    Ground* g = canvas.get();
    ty::Collider* own = _collider.get();
    if (!cam || !g || !own) return;
    ty::Ray ray = cam->screenPointToRay(pressPoint());
    ty::RaycastHit onTruck;
    const bool overTruck = own->raycast(ray, onTruck);
    if (nodes.empty()) {
        if (!overTruck) return;
        if (!lockCanvas) {
            if (g->isLock) return;  // another truck is drawing
            g->isLock = true;
            lockCanvas = true;
        }
        // The road starts where the truck stands, not on the ground seen
        // behind it through the pointer, so the truck does not jump sideways
        // when it sets off.
        addNode(transform().position() - ty::Vector3{0, height, 0});
        return;
    }
    // While the finger is still on the truck's picture it has not drawn
    // anything beyond the truck.
    if (!overTruck) extendRoad(ray);
    // After the road has grown, so the guide line runs from its new end.
    updateHelperLine();
}

void CarObject::extendRoad(const ty::Ray& ray) {
    const int layer = groundLayer();
    const int groundMask = layer >= 0 ? (1 << layer) : 0;
    ty::RaycastHit hit;
    ty::Vector3 point;
    auto groundRay = [&]() {
        if (!groundMask || !ty::physics::raycast(ray, hit, ty::kInfinity, groundMask)) return false;
        point = hit.point;
        return true;
    };
    // Each way the road cannot go on shows the child it is stopped.
    if (!obstacleSupport) {
        if (!groundRay()) return setBlocked(true);  // off the ground
    } else {
        bool any = ty::physics::raycast(ray, hit, ty::kInfinity, ty::physics::kDefaultRaycastLayers);
        ty::Entity* e = any ? hit.entity() : nullptr;
        if (e && e->layer() == layer) {
            point = hit.point;
        } else if (!e || e == &entity()) {
            if (!groundRay()) return setBlocked(true);  // off the ground
        } else {
            return setBlocked(true);  // the pointer is over an obstacle
        }
    }
    if (!hitPointIsValid(point)) {
        // A point still next to the road's end is no stop; one whose line
        // from the end crosses a barrier or leaves the ground is.
        if (ty::distance(point, nodes.back().getPoint()) >= brushExplanationDistance) setBlocked(true);
        return;
    }
    addNode(point);
}

void CarObject::setBlocked(bool b) {
    if (b == blocked) return;
    blocked = b;
    ty::Entity* mark = blockedMarkEntity.get();
    if (!b) {
        untintRoadEnd();
        if (mark) mark->setActive(false);
        return;
    }
    if (nodes.empty()) return;
    tintRoadEnd();
    const ty::Vector3 end = nodes.back().getPoint() + ty::Vector3{0, lineHeight, 0};
    if (!mark && blockedMark) {
        mark = ty::instantiate(blockedMark, end, ty::Quaternion::identity(), garbage.get());
        blockedMarkEntity = mark;
    }
    if (mark) {
        mark->transform().setPosition(end);
        mark->setActive(true);
    }
    // Soft, and not again for a finger that wobbles at the wall.
    const double now = ty::time::sinceStart();
    if (now - blockedSoundAt_ >= blockedSoundGap) {
        blockedSoundAt_ = now;
        SoundManager::play(FxTypes::WROND);
    }
}

void CarObject::tintRoadEnd() {
    // The strips from the end back to blockedLength (the last one always):
    // the strips lie in world space, so their corners say how far they are.
    const ty::Vector3 end = nodes.back().getPoint();
    for (size_t i = lines.size(); i-- > 0;) {
        ty::Entity* e = lines[i].get();
        if (!e) continue;
        auto* filter = e->getComponent<ty::MeshFilter>();
        bool near = i + 1 == lines.size();
        if (filter && filter->mesh)
            for (const ty::Vector3& v : filter->mesh->vertices())
                near = near || ty::distance({v.x, end.y, v.z}, end) <= blockedLength;
        if (!near) break;
        if (auto* r = e->getComponent<ty::MeshRenderer>()) {
            r->material.color = blockedColor;
            tinted_.push_back(e);
        }
    }
}

void CarObject::untintRoadEnd() {
    for (ty::EntityRef& h : tinted_)
        if (ty::Entity* e = h.get())
            if (auto* r = e->getComponent<ty::MeshRenderer>()) r->material.color = material.color;
    tinted_.clear();
}

void CarObject::addNode(ty::Vector3 point) {
    ty::World& w = ty::world();
    ty::Entity* paths = garbage.get();
    ty::Entity* marker = nullptr;
    if (brush) marker = ty::instantiate(brush, point, transform().rotation(), paths);
    else {
        marker = w.createEntity("brush", paths);
        marker->transform().setPosition(point);
        marker->transform().setRotation(transform().rotation());
    }
    if (!marker) return;
    marker->setActive(showBrush);
    marker->setName(std::to_string(nodes.size()));
    if (marker->parent() != paths) marker->setParent(paths);
    marker->transform().setLocalScale({brushSize, brushSize, brushSize});
    PathNode node(marker);
    if (!nodes.empty()) {
        const PathNode& last = nodes.back();
        ty::Vector3 along = marker->transform().position() - last.getPoint();
        if (!along.isZero()) marker->transform().setRotation(ty::Quaternion::lookRotation(along, ty::Vector3::up()));
        drawSkid(last, node);
    }
    nodes.push_back(node);
    setBlocked(false);  // the road goes on
}

bool CarObject::hitPointIsValid(ty::Vector3 point) {
    if (nodes.empty()) return true;
    ty::Vector3 last = nodes.back().getPoint();
    float dist = ty::distance(point, last);
    if (dist < brushExplanationDistance) return false;
    ty::Vector3 dir = (point - last).normalized();
    ty::Vector3 q = last;
    bool result = true;
    if (brushExplanationDistance <= 0 || dir.isZero()) return result;
    for (;;) {
        q = q + dir * brushExplanationDistance;
        if (ty::distance(q, last) > dist) break;
        // every sample is tested, even after one failed
        bool ok = candidatePointIsValid(q);
        result = result && ok;
    }
    return result;
}

bool CarObject::candidatePointIsValid(ty::Vector3 c) {
    ty::Camera* cam = ty::Camera::main();
    float d = cam ? ty::distance(cam->transform().position(), c) : 100.0f;
    ty::Vector3 up = transform().up();
    ty::RaycastHit hit;
    bool any = ty::physics::raycast(c + up * d, -up, hit, ty::kInfinity, ty::physics::kDefaultRaycastLayers);
    if (!obstacleSupport) return any;
    if (!any) return false;
    ty::Entity* e = hit.entity();
    return e && (e->layer() == groundLayer() || e == &entity());
}

void CarObject::updateHelperLine() {
    ty::LineRenderer* lr = helperLine.get();
    if (!lr) return;
    Ground* g = canvas.get();
    ty::Vector3 gizmo = g ? g->getGizmoPosition() : ty::Vector3::zero();
    if (!gizmo.isZero() && !nodes.empty()) {
        lr->setEnabled(true);
        // A see-through road from the end to the finger: the road's own
        // colour, or the stop's red while the road cannot go on.
        ty::Color ghost = blocked ? blockedColor : material.color;
        ghost.a = 0.55f;
        lr->setColor(ghost);
        lr->setWidth(lineWidth);
        lr->setPositionCount(2);
        lr->useWorldSpace = true;
        lr->material = material;
        lr->material.color = ty::Color::white();
        lr->setPosition(0, nodes.back().getPoint());
        lr->setPosition(1, gizmo);
    } else {
        lr->setEnabled(false);
    }
}

ty::Entity* CarObject::makeStripEntity(const char* name, const std::vector<ty::Vector3>& vertices,
                                       std::vector<int> triangles) {
    ty::Entity* e = ty::world().createEntity(name, garbage.get());
    auto* filter = e->addComponent<ty::MeshFilter>();
    auto mesh = std::make_shared<ty::Mesh>();
    mesh->setVertices(vertices);
    std::vector<ty::Vector2> uv;
    for (const ty::Vector3& v : vertices) uv.push_back({v.x, v.z});
    mesh->setUv(std::move(uv));
    mesh->setTriangles(std::move(triangles));
    mesh->recalculateNormals();
    filter->mesh = mesh;
    auto* renderer = e->addComponent<ty::MeshRenderer>();
    renderer->material = material;
    lines.push_back(e);
    return e;
}

void CarObject::drawSkid(ty::Vector3 start, ty::Vector3 end) {
    if (!showLine) return;
    start.y += lineHeight;
    end.y += lineHeight;
    ty::Vector3 side = ty::cross(end - start, ty::Vector3::up()).normalized() * (lineWidth * 0.5f);
    // The joint goes in before the strip so that the strip is the last entry.
    if (!lastSkidPoint[0].isZero())
        drawSoftenSkid((end - start).normalized(), {lastSkidPoint[0], lastSkidPoint[1], start + side, start - side});
    lastSkidPoint = {end + side, end - side};
    makeStripEntity("Line", {start + side, start - side, end + side, end - side}, {0, 2, 1, 2, 3, 1});
}

void CarObject::drawSoftenSkid(ty::Vector3 direction, const std::array<ty::Vector3, 4>& v) {
    std::vector<int> triangles;
    // Only the outer side of a bend gets a patch; a straight run needs none.
    if (ty::dot(direction, (v[2] - v[0]).normalized()) > 0) triangles.insert(triangles.end(), {0, 2, 1});
    if (ty::dot(direction, (v[3] - v[1]).normalized()) > 0) triangles.insert(triangles.end(), {3, 1, 2});
    makeStripEntity("SoftenLine", {v[0], v[1], v[2], v[3]}, std::move(triangles));
}

// ---- driving --------------------------------------------------------------------

void CarObject::onPhysicsStep() {
    if (_playerState != State::Movement) return;
    Moving();
    move(targetPosition);
}

void CarObject::Moving() {
    if (isMoving || nodes.empty()) return;
    if (currentIndex == 0) setPosition(nodes[0].getPoint() + ty::Vector3{0, height, 0});
    if (currentIndex < static_cast<int>(nodes.size())) {
        if (targetPosition.isZero()) {
            targetPosition = nodes[static_cast<size_t>(currentIndex)].getPoint();
            currentIndex += 1;
        }
    } else {
        currentIndex = 0;
        setPlayerState(State::Finished);
        OnTruckFinish.raise();
    }
}

void CarObject::move(ty::Vector3 target) {
    if (target.isZero()) return;
    isMoving = true;
    ty::Vector3 goal = target + ty::Vector3{0, height, 0};
    ty::Transform& t = transform();
    ty::Vector3 here = t.position();
    ty::Vector3 d = goal - here;
    ty::Vector3 next = goal;
    if (!d.isZero()) {
        float f = std::clamp(deltaTime * speed * turnStrength, 0.0f, 1.0f);
        t.setRotation(ty::lerp(t.rotation(), ty::Quaternion::lookRotation(d, ty::Vector3::up()), f));
        next = ty::moveTowards(here, goal, speed * deltaTime);
    }
    setPosition(next);
    if (ty::distance(next, goal) < targetHitDistance) {
        isMoving = false;
        targetPosition = ty::Vector3::zero();
    }
}

void CarObject::setPosition(ty::Vector3 pos) { transform().setPosition(pos); }

// ---- contacts and reset ---------------------------------------------------------

void CarObject::onTriggerEnter(ty::Collider& other) {
    ty::Entity& hit = other.entity();
    if (hit.compareTag(tags::Barrier) || hit.compareTag(tags::Truck)) {
        speed = 0;
        setPlayerState(State::Finished);
        // A puff of dust where it bumped, and a jolt of the camera.
        if (crashPuff)
            ty::instantiate(crashPuff, transform().position() + ty::Vector3{0, 1.5f, 0}, ty::Quaternion::identity());
        CameraShake::shakeMain();
        OnGameRestart.raise();
    }
    if (hit.compareTag(tags::Coin)) {
        OnCoin.raise();
        ty::destroy(&hit);
    }
}

void CarObject::Clear() {
    setBlocked(false);
    if (!nodes.empty()) startSituatuin.setValueFor(&transform());
    for (PathNode& n : nodes) n.destroy();
    for (ty::EntityRef& l : lines)
        if (ty::Entity* e = l.get()) ty::destroy(e);
    nodes.clear();
    lines.clear();
}

// ---- registration ---------------------------------------------------------------

void registerParkingCarTypes(ty::Registry& r) {
    r.addEnum<State>("State", {{"Null", 0}, {"Start", 1}, {"Draw", 2}, {"Ready", 3}, {"Movement", 4}, {"Finished", 5}});
    r.addStruct<PathNode>("PathNode").field("marker", &PathNode::marker);
    r.addStruct<CarObjectSituation>("CarObjectSituation")
        .field("position", &CarObjectSituation::position)
        .field("rotation", &CarObjectSituation::rotation);
    r.add<CarObject>("CarObject")
        .field("speed", &CarObject::speed)
        .field("turnStrength", &CarObject::turnStrength)
        .field("height", &CarObject::height)
        .field("targetHitDistance", &CarObject::targetHitDistance)
        .field("obstacleSupport", &CarObject::obstacleSupport)
        .field("onIdleModeEnter", &CarObject::onIdleModeEnter)
        .field("onMovingModeEnter", &CarObject::onMovingModeEnter)
        .field("fixPositionKey", &CarObject::fixPositionKey)
        .field("showBrush", &CarObject::showBrush)
        .field("brush", &CarObject::brush)
        .field("brushSize", &CarObject::brushSize)
        .field("brushExplanationDistance", &CarObject::brushExplanationDistance)
        .field("showLine", &CarObject::showLine)
        .field("lineWidth", &CarObject::lineWidth)
        .field("lineHeight", &CarObject::lineHeight)
        .field("material", &CarObject::material)
        .field("currentIndex", &CarObject::currentIndex)
        .field("helperLine", &CarObject::helperLine)
        .field("canvasLayerMask", &CarObject::canvasLayerMask)
        .field("nodes", &CarObject::nodes)
        .field("lines", &CarObject::lines)
        .field("isMoving", &CarObject::isMoving)
        .field("targetPosition", &CarObject::targetPosition)
        .field("garbage", &CarObject::garbage)
        .field("_collider", &CarObject::_collider)
        .field("canvas", &CarObject::canvas)
        .field("lockCanvas", &CarObject::lockCanvas)
        .field("deltaTime", &CarObject::deltaTime)
        .field("startSituatuin", &CarObject::startSituatuin)
        .field("_playerState", &CarObject::_playerState)
        .field("lastSkidPoint", &CarObject::lastSkidPoint)
        .field("crashPuff", &CarObject::crashPuff)
        .field("blockedMark", &CarObject::blockedMark)
        .field("blockedColor", &CarObject::blockedColor)
        .field("blockedLength", &CarObject::blockedLength)
        .field("blockedSoundGap", &CarObject::blockedSoundGap)
        .field("blocked", &CarObject::blocked)
        .field("blockedMarkEntity", &CarObject::blockedMarkEntity)
        .field("pressFinger", &CarObject::pressFinger)
        .property<State>(
            "playerState", [](const CarObject& c) { return c.playerState(); },
            [](CarObject& c, State s) { c.setPlayerState(s); })
        .method("Init", &CarObject::Init)
        .method("FixeCurrentPosition", &CarObject::FixeCurrentPosition)
        .method("Clear", &CarObject::Clear)
        .method("draw", &CarObject::draw)
        .method("updateHelperLine", &CarObject::updateHelperLine)
        .method("Moving", &CarObject::Moving)
        .method("runIdleEvent", &CarObject::runIdleEvent)
        .method("runMoveEvent", &CarObject::runMoveEvent)
        .method("setDelteTime", &CarObject::setDelteTime)
        .method("setPosition", &CarObject::setPosition)
        .method("setBlocked", &CarObject::setBlocked);
}

}  // namespace truckyard

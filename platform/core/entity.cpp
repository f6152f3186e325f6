/*
 * Implements the entity tree and the components hanging on it. Local poses are what is stored;
 * world poses are worked out on request by climbing the parents, and setting a world pose converts
 * it back to local values. Changes to enabled flags, active flags, parents and component lists are
 * written here first and then reported to the World, which also receives the behaviours' delayed
 * calls and routines. A component needs its entity pointer for nearly all of this, so it must be
 * attached before its transform, timers or routines are used.
 */
#include "platform/core/entity.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace ty {

// ---- Component --------------------------------------------------------------

Component::~Component() = default;

Transform& Component::transform() const { return entity_->transform(); }

const ClassInfo* Component::classInfo() const {
    // Looked up once, a miss too: per-frame callers (the UI's drawing, the
    // frame order) must not hash type names each time.
    if (!classLooked_) {
        // typeid sees the class as built so far, so a first call from a base constructor would
        // cache the base's entry for good. A class registered after the first lookup is not
        // noticed either.
        classInfo_ = Registry::instance().find(typeid(*this));
        classLooked_ = true;
    }
    return classInfo_;
}

const std::string& Component::className() const {
    // Static because the function returns a reference, which must outlive the call.
    static const std::string unknown = "(unregistered)";
    const ClassInfo* c = classInfo();
    return c ? c->name : unknown;
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // Before attachment there is no world to tell, so just the flag is stored.
    if (entity_) entity_->world().componentEnabledChanged(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && entity_ && entity_->activeInHierarchy(); }

// ---- Behaviour --------------------------------------------------------------

void Behaviour::callLater(const std::string& method, float delay) { entity().world().schedule(this, method, delay, 0); }
// Shares World::schedule with callLater, which passes 0 as the repeat. Nothing about the pending
// call is kept in the behaviour here.
void Behaviour::callRepeating(const std::string& method, float delay, float repeat) {
    entity().world().schedule(this, method, delay, repeat);
}
void Behaviour::cancelCalls(const std::string& method) { entity().world().cancelCalls(this, method); }
void Behaviour::cancelAllCalls() { entity().world().cancelAllCalls(this); }
bool Behaviour::isCallPending(const std::string& method) const { return entity().world().isCallPending(this, method); }
uint64_t Behaviour::startRoutine(Routine&& routine) { return entity().world().startRoutine(this, std::move(routine)); }
void Behaviour::stopRoutine(uint64_t id) { entity().world().stopRoutine(this, id); }
void Behaviour::stopAllRoutines() { entity().world().stopAllRoutines(this); }

// ---- Transform --------------------------------------------------------------

Transform* Transform::parent() const {
    Entity* p = entity().parent();
    return p ? &p->transform() : nullptr;
}
size_t Transform::childCount() const { return entity().children().size(); }
Transform* Transform::child(size_t i) const {
    const auto& ch = entity().children();
    return i < ch.size() ? &ch[i]->transform() : nullptr;
}

// The parent's transformPoint asks for its own position, rotation and scale, each climbing to the
// root again with nothing cached, so the cost grows quickly with depth. Under a parent at (10, 0,
// 0) with scale 2 and no rotation, a local (1, 0, 0) gives (12, 0, 0).
Vector3 Transform::position() const {
    const Transform* p = parent();
    return p ? p->transformPoint(localPosition_) : localPosition_;
}
Quaternion Transform::rotation() const {
    const Transform* p = parent();
    // Normalising at each level keeps rounding errors from building up down a long chain.
    return p ? (p->rotation() * localRotation_).normalized() : localRotation_;
}
// Combines scales axis by axis and ignores rotation, so the skew of a turned child under an
// unevenly scaled parent is not represented.
Vector3 Transform::lossyScale() const {
    const Transform* p = parent();
    return p ? scale(p->lossyScale(), localScale_) : localScale_;
}
void Transform::setPosition(Vector3 world) {
    const Transform* p = parent();
    localPosition_ = p ? p->inverseTransformPoint(world) : world;
    ++changes_;
}
void Transform::setRotation(Quaternion q) {
    const Transform* p = parent();
    localRotation_ = p ? (p->rotation().inverse() * q).normalized() : q.normalized();
    ++changes_;
}
void Transform::lookAt(Vector3 target, Vector3 up) {
    Vector3 d = target - position();
    // A target at the transform's own position gives no direction, so the rotation is left as it
    // was.
    if (d.isZero()) return;
    setRotation(Quaternion::lookRotation(d, up));
}
Vector3 Transform::transformPoint(Vector3 local) const {
    return position() + rotation() * scale(lossyScale(), local);
}
Vector3 Transform::inverseTransformPoint(Vector3 world) const {
    // Undoes transformPoint in reverse: translation, then rotation, then scale. An axis with zero
    // scale has lost its coordinate and yields 0 instead of an infinity.
    Vector3 v = rotation().inverse() * (world - position());
    Vector3 s = lossyScale();
    auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
    return {div(v.x, s.x), div(v.y, s.y), div(v.z, s.z)};
}

// ---- Entity -------------------------------------------------------------------

Entity::Entity(World& w, std::string name) : world_(&w), name_(std::move(name)) {
    // The transform is linked by hand, not through attach, so the world gets no componentAttached
    // call for it. components_ owns it as the first element; transform_ stays valid as that vector
    // grows because the object itself does not move.
    auto t = std::unique_ptr<Transform>(new Transform());
    t->entity_ = this;
    transform_ = t.get();
    components_.push_back(std::move(t));
}

Entity::~Entity() = default;

void Entity::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    world_->entityActiveChanged(*this);
}

// Leaves activeSelf_ of the children alone, so a child hidden by its parent returns when the
// parent does, unless it was switched off itself.
void Entity::refreshActive(bool parentActive) {
    activeInHierarchy_ = parentActive && activeSelf_;
    for (Entity* c : children_) c->refreshActive(activeInHierarchy_);
}

void Entity::setParent(Entity* parent, bool worldStays) {
    if (parent == parent_) return;
    // Starting at the new parent itself also catches an entity made its own parent. A cycle would
    // leave the loops that climb parent_ without an end.
    for (Entity* p = parent; p; p = p->parent_)
        if (p == this) {
            log::error("setParent: '" + path() + "' cannot become a child of its own descendant");
            return;
        }
    // The world pose must be read before parent_ changes, since it is worked out through the old
    // parent.
    Vector3 pos = transform_->position();
    Quaternion rot = transform_->rotation();
    Vector3 sc = transform_->lossyScale();
    // An entity without a parent is listed in the world's roots, so the move takes it out of one
    // list and appends it to the end of another.
    auto& oldList = parent_ ? parent_->children_ : world_->roots_;
    oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
    parent_ = parent;
    (parent_ ? parent_->children_ : world_->roots_).push_back(this);
    if (worldStays) {
        transform_->setPosition(pos);
        transform_->setRotation(rot);
        // These setters already see the new parent. A world scale of 2 under a parent scale of 4
        // becomes a local 0.5; a parent scale of 0 gives 0.
        Vector3 ps = parent_ ? parent_->transform_->lossyScale() : Vector3::one();
        auto div = [](float a, float b) { return b == 0 ? 0.0f : a / b; };
        transform_->setLocalScale({div(sc.x, ps.x), div(sc.y, ps.y), div(sc.z, ps.z)});
    }
    // With worldStays off no setter has run, yet the world pose may have changed, so the write is
    // counted here.
    ++transform_->changes_;
    world_->noteHierarchyChanged();
    world_->entityActiveChanged(*this);
}

// Takes one name per round: "A/B" looks for A, then for B below it. It does not go back, so when
// two children are called A and B is under the second, the result is null. A leading slash makes
// an empty first name, so the output of path() is not a fitting argument.
Entity* Entity::findChild(std::string_view path) const {
    const Entity* cur = this;
    while (!path.empty() && cur) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Entity* next = nullptr;
        for (Entity* c : cur->children_)
            if (c->name_ == part && !c->destroyMarked_) {
                next = c;
                break;
            }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    // An empty path never leaves the starting entity, and that counts as not found.
    return const_cast<Entity*>(cur == this ? nullptr : cur);
}

std::string Entity::path() const {
    std::string out = "/" + name_;
    for (const Entity* p = parent_; p; p = p->parent_) out = "/" + p->name_ + out;
    return out;
}

int Entity::siblingIndex() const {
    // Siblings marked for destruction still count towards the index while they are in the list.
    const auto& list = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

Component* Entity::attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    // Pointer and ownership are in place before the world hears of the component, so code it runs
    // in response can already reach the entity and find the component. c must not be null. The
    // push may reallocate components_, so do not attach while iterating over it.
    raw->entity_ = this;
    components_.push_back(std::move(c));
    world_->componentAttached(*raw);
    return raw;
}

Component* Entity::findComponentByClass(std::string_view className) const {
    for (auto& c : components_) {
        if (c->destroyMarked()) continue;
        const ClassInfo* ci = c->classInfo();
        // A component of an unregistered class has no class info and cannot be found this way.
        if (ci && ci->isA(std::string(className))) return c.get();
    }
    return nullptr;
}

}  // namespace ty

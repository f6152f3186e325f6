#pragma once
// Entities, their transforms and components, and behaviours: the game's code
// is a set of behaviours that the engine calls at fixed moments of the frame.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace ty {

class Entity;
class Transform;
class Behaviour;
class World;
struct ClassInfo;
class Collider;
struct Collision;
class Routine;


using EntityRef = Handle<Entity>;

// Scene-order labels: wide enough that appending children rarely runs out
// of room between two labels.
__extension__ typedef unsigned __int128 OrderLabel;

// Something attached to an entity: a transform, a collider, a label, a behaviour.
class Component : public Object {
public:
    ~Component() override;

    Entity& entity() const { return *entity_; }
    Transform& transform() const;
    // The reflected class of this component (null for an unregistered class).
    const ClassInfo* classInfo() const;
    const std::string& className() const;

    // Enabled flag of the component itself; the entity must also be active.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActiveAndEnabled() const;

    // Lifecycle, called by the engine. Non-behaviour components use these to
    // join and leave their service (physics, rendering, UI).
    virtual void onCreate() {}
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    bool destroyMarked() const { return destroyMarked_; }

    // This component as a behaviour, or null: a flag, no cast.
    Behaviour* asBehaviour();
    const Behaviour* asBehaviour() const;

protected:
    Component() = default;

private:
    friend class Entity;
    friend class World;
    friend class Behaviour;
    Entity* entity_ = nullptr;
    mutable const ClassInfo* classInfo_ = nullptr;
    mutable bool classLooked_ = false;  // classInfo_ was looked up (it may be null)
    bool behaviour_ = false;
    bool enabled_ = true;
    bool created_ = false;   // onCreate has run
    bool live_ = false;      // onEnable ran without a matching onDisable
    bool destroyMarked_ = false;
};

template <class T>
using ComponentRef = Handle<T>;

class Transform final : public Component {
public:
    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void setLocalPosition(Vector3 p) {
        localPosition_ = p;
        ++changes_;
    }
    void setLocalRotation(Quaternion q) {
        localRotation_ = q.normalized();
        ++changes_;
    }
    void setLocalScale(Vector3 s) {
        localScale_ = s;
        ++changes_;
    }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 e) {
        localRotation_ = Quaternion::euler(e);
        ++changes_;
    }
    // Rises with every write of the local pose (even of the same value), so
    // that a service can tell that nothing on an entity's way to the root
    // moved without working out world values: the sum over the way changes.
    uint32_t changeCount() const { return changes_; }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setPosition(Vector3 p);
    void setRotation(Quaternion q);
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::euler(e)); }

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }

    void translate(Vector3 worldDelta) { setPosition(position() + worldDelta); }
    // Turns by Euler angles in degrees about the local axes.
    void rotate(Vector3 eulerDeg) { setLocalRotation(localRotation_ * Quaternion::euler(eulerDeg)); }
    void lookAt(Vector3 worldTarget, Vector3 up = Vector3::up());

    Vector3 transformPoint(Vector3 local) const;
    Vector3 inverseTransformPoint(Vector3 world) const;
    Vector3 transformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 inverseTransformDirection(Vector3 world) const { return rotation().inverse() * world; }

    Transform* parent() const;
    size_t childCount() const;
    Transform* child(size_t i) const;

private:
    Vector3 localPosition_;
    Quaternion localRotation_;
    friend class Entity;  // a new parent moves it too
    Vector3 localScale_ = Vector3::one();
    uint32_t changes_ = 0;
};

// A component with per-frame callbacks, delayed calls and timed routines.
// Aligned to 8 on every target: the frame's order lists keep three bits in
// the low bits of a behaviour's address.
class alignas(8) Behaviour : public Component {
public:
    Behaviour() { behaviour_ = true; }
    // Behaviours of every class come from pools of their own, one after the
    // other in the order they are made (platform/core/object.cpp).
    static void* operator new(std::size_t size) { return allocateBehaviour(size); }
    static void operator delete(void* p, std::size_t size) { releaseBehaviour(p, size); }

    virtual void onStart() {}
    virtual void onUpdate() {}
    virtual void onPhysicsStep() {}
    virtual void onAfterUpdate() {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerExit(Collider&) {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onPointerDown() {}
    virtual void onPointerDrag() {}
    virtual void onPointerUp() {}
    virtual void onPointerClick() {}

    // Calls a registered method of this behaviour by name after `delay`
    // seconds of game time. Dropped when the behaviour is destroyed first.
    void callLater(const std::string& method, float delay);
    // Calls it after `delay`, then every `repeat` seconds.
    void callRepeating(const std::string& method, float delay, float repeat);
    void cancelCalls(const std::string& method);
    void cancelAllCalls();
    bool isCallPending(const std::string& method) const;

    // Runs a timed routine owned by this behaviour up to its first wait.
    // Routines stop when the behaviour's entity is deactivated or destroyed.
    uint64_t startRoutine(Routine&& routine);
    void stopRoutine(uint64_t id);
    void stopAllRoutines();

    bool started() const { return started_; }

private:
    friend class World;
    bool started_ = false;
    bool hasRoutines_ = false;
    // Its place in the world's frame order (see World::settleOrder).
    // Small, so that the frame's walk reads few bytes a behaviour: its rank
    // among its entity's components is where it stands in their list.
    bool arriving_ = false;                 // in the arrivals, not yet in its class-order list
    int16_t orderList_ = 0;                 // which class-order list (index)
    uint32_t orderSlot_ = static_cast<uint32_t>(-1);  // index in that list or in the arrivals; -1: none
};

inline Behaviour* Component::asBehaviour() { return behaviour_ ? static_cast<Behaviour*>(this) : nullptr; }
inline const Behaviour* Component::asBehaviour() const {
    return behaviour_ ? static_cast<const Behaviour*>(this) : nullptr;
}

class Entity final : public Object {
public:
    ~Entity() override;

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool on);

    Transform& transform() const { return *transform_; }
    Entity* parent() const { return parent_; }
    const std::vector<Entity*>& children() const { return children_; }
    // Moves this entity under `parent` (null: a scene root). With worldStays
    // the world pose is kept; otherwise the local values are.
    void setParent(Entity* parent, bool worldStays = true);
    // The first child with this name, or a descendant along "A/B".
    Entity* findChild(std::string_view path) const;
    // "/Root/Child/Name".
    std::string path() const;
    int siblingIndex() const;

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    template <class T>
    T* getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyMarked()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyMarked()) out.push_back(t);
        return out;
    }
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (Entity* c : children_)
            if (auto* t = c->getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Entity* e = this; e; e = e->parent_)
            if (auto* t = e->getComponent<T>()) return t;
        return nullptr;
    }
    // Adds a component made in code; its onCreate/onEnable run at once when the
    // entity is live in the scene.
    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c));
        return raw;
    }
    Component* attach(std::unique_ptr<Component> c);
    Component* findComponentByClass(std::string_view className) const;

    World& world() const { return *world_; }
    bool destroyMarked() const { return destroyMarked_; }

private:
    friend class World;
    Entity(World& w, std::string name);
    void refreshActive(bool parentActive);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyMarked_ = false;
    bool built_ = false;  // set once the loader finished filling it in
    Entity* parent_ = nullptr;
    std::vector<Entity*> children_;
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    size_t poolIndex_ = 0;
    // Its place in scene order: a label that sorts as the depth-first order
    // does, and the range of labels left for children appended later
    // (World::placeInOrder).
    OrderLabel orderLabel_ = 0;
    OrderLabel orderFree_ = 0;
    OrderLabel orderEnd_ = 0;
    bool retired_ = false;     // torn down with its scene; freed when the teardown ends
};

}  // namespace ty

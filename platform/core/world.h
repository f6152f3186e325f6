#pragma once
// The running scene and the frame loop. There is one world for the whole run;
// loading a scene replaces its entities. Class-level values and events live
// outside it and so survive scene loads.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/routine.h"
#include "platform/core/value.h"

namespace ty {

class TemplateAsset;

// A reference to an entity template: an entity tree that code instantiates.
struct TemplateRef {
    std::shared_ptr<const TemplateAsset> asset;
    explicit operator bool() const { return static_cast<bool>(asset); }
    const std::string& name() const;
};

class TemplateAsset {
public:
    virtual ~TemplateAsset() = default;
    virtual const std::string& name() const = 0;
    // Builds the template's entities under `parent` (null: a scene root) in a
    // world and returns the root; its components' lifecycle is left to the
    // caller.
    virtual Entity* build(World& world, Entity* parent) const = 0;
};

// Where scenes come from: the data layer fills the world from a scene file.
class SceneSource {
public:
    virtual ~SceneSource() = default;
    // The scene names in build order.
    virtual const std::vector<std::string>& buildOrder() const = 0;
    // Builds every entity of the scene into the world as dormant roots (the
    // world is in build mode). False with a message when the scene cannot be
    // built; the world then discards whatever was built and the running
    // scene stays as it was.
    virtual bool build(World& world, const std::string& name, std::string& error) = 0;
};

// An engine service that takes part in the frame: physics, input, rendering.
class Subsystem {
public:
    virtual ~Subsystem() = default;
    virtual void pollInput() {}
    virtual void physicsStep(float /*dt*/) {}   // after every onPhysicsStep of the step
    virtual void pointerEvents() {}
    virtual void endOfFrame() {}
    virtual void render() {}
    virtual void sceneUnloading() {}
    virtual void sceneLoaded() {}
};

class World {
public:
    World();
    ~World();

    // ---- entities ---------------------------------------------------------
    // Creates an entity (with its transform) under `parent`, live at once.
    Entity* createEntity(std::string name, Entity* parent = nullptr);
    const std::vector<Entity*>& roots() const { return roots_; }
    size_t entityCount() const { return pool_.size(); }

    // Marks for destruction at the end of this frame (or after `delay` s).
    void destroy(Entity* e, float delay = 0);
    void destroy(Component* c, float delay = 0);

    Entity* instantiate(const TemplateRef& t, Entity* parent = nullptr);
    Entity* instantiate(const TemplateRef& t, Vector3 position, Quaternion rotation, Entity* parent = nullptr);

    // ---- finding ------------------------------------------------------------
    // Active entities only, like a player would see them.
    Entity* findWithTag(std::string_view tag) const;
    std::vector<Entity*> findAllWithTag(std::string_view tag) const;
    // By name, or by path "A/B" ("/A/B" from a root); active entities only.
    Entity* find(std::string_view nameOrPath) const;
    template <class T>
    T* findObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        visit([&](Entity& e) {
            if (found) return false;
            if (!includeInactive && !e.activeInHierarchy()) return true;
            for (auto& c : e.components())
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyMarked()) {
                    found = t;
                    return false;
                }
            return true;
        });
        return found;
    }
    template <class T>
    std::vector<T*> findObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        visit([&](Entity& e) {
            if (!includeInactive && !e.activeInHierarchy()) return true;
            for (auto& c : e.components())
                if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyMarked()) out.push_back(t);
            return true;
        });
        return out;
    }
    // Every entity in scene order (depth first, as listed); the visitor
    // returns false to stop.
    void visit(const std::function<bool(Entity&)>& fn) const;

    // ---- scenes -----------------------------------------------------------
    void setSceneSource(SceneSource* source) { source_ = source; }
    SceneSource* sceneSource() const { return source_; }
    // Both happen at the end of the frame and destroy every entity of the scene.
    // False (and a log line) when the name is not in the build order.
    bool loadScene(const std::string& name);
    bool loadScene(int buildIndex);
    void reloadScene();
    // Loads at once, outside a frame (start-up and tests).
    bool loadSceneNow(const std::string& name, std::string* error = nullptr);
    const std::string& sceneName() const { return sceneName_; }
    int sceneBuildIndex() const { return sceneIndex_; }
    bool sceneLoadPending() const { return pendingLoad_; }

    // ---- frame ------------------------------------------------------------
    // Runs one frame of `dt` seconds (before time scale).
    void frame(float dt);
    void addSubsystem(Subsystem* s);
    void removeSubsystem(Subsystem* s);
    // Entities created between beginBuild and endBuild stay dormant (no
    // lifecycle calls) until activateBuilt runs onCreate/onEnable over them:
    // the scene loader and template instantiation fill in every field first.
    void beginBuild() { ++buildDepth_; }
    void endBuild() { --buildDepth_; }
    void activateBuilt(Entity* root);
    // Destroys at once a tree that was built but never activated (a failed build).
    void discardBuilt(Entity* root);

    // ---- scheduler (used by Behaviour) -------------------------------------
    void schedule(Behaviour* b, const std::string& method, float delay, float repeat);
    void cancelCalls(Behaviour* b, const std::string& method);
    void cancelAllCalls(Behaviour* b);
    bool isCallPending(const Behaviour* b, const std::string& method) const;
    uint64_t startRoutine(Behaviour* b, Routine&& r);
    void stopRoutine(Behaviour* b, uint64_t id);
    void stopAllRoutines(Behaviour* b);
    size_t pendingCallCount() const { return calls_.size(); }
    size_t routineCount() const { return routines_.size(); }

    // ---- application --------------------------------------------------------
    void quit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }
    void clearQuit() { quitRequested_ = false; }

    // Removes every entity at once, with their onDisable/onDestroy (tests).
    void clear();

    // Engine internals used by the component classes.
    void noteHierarchyChanged() { orderDirty_ = true; }
    void componentEnabledChanged(Component& c);
    void entityActiveChanged(Entity& e);
    void componentAttached(Component& c);

private:
    struct DelayedCall {
        ObjectId target;
        std::string method;
        double due;
        float repeat;
        uint64_t order;
    };
    struct RoutineRecord {
        ObjectId owner;
        uint64_t id;
        Routine::Handle handle;
        bool dead = false;
    };
    struct DelayedDestroy {
        ObjectId target;
        double due;
    };

    // The frame order. Behaviours run in scene order, stably sorted by their
    // class's execution order: one list per execution order, each in scene
    // order by the entities' labels. A new behaviour waits in arrivals_ and
    // is merged in at the next phase; a freed one leaves a hole (null).
    // A behaviour's address with its class's ClassInfo::frameCallbacks (three
    // bits) in the low bits, free since a behaviour is aligned to 8: eight
    // bytes an entry, for a frame's walk reads each. Every entry has its
    // start too (the bit above them).
    struct OrderEntry {
        static constexpr uintptr_t kCallbacks = 7;
        static constexpr unsigned kStarts = 8;
        OrderEntry() = default;  // a hole
        OrderEntry(Behaviour* b, unsigned calls) : bits(reinterpret_cast<uintptr_t>(b) | (calls & kCallbacks)) {}
        Behaviour* behaviour() const { return reinterpret_cast<Behaviour*>(bits & ~kCallbacks); }  // null: a hole
        unsigned calls() const { return static_cast<unsigned>(bits & kCallbacks) | kStarts; }
        uintptr_t bits = 0;
    };
    struct OrderList {
        int executionOrder = 0;
        std::vector<OrderEntry> entries;
        size_t holes = 0;
        unsigned calls = 0;  // every entry's calls or'ed: a phase none has skips the list
    };
    void rebuildOrder();
    void settleOrder();
    void placeInOrder(Entity& e);
    void arrive(Behaviour& b);
    void leaveOrder(Behaviour& b);
    int orderListFor(int executionOrder);
    template <class Fn>
    void forEachInOrder(unsigned calls, Fn&& fn);
    void runStarts();
    void runDelayedCalls();
    void runRoutines();
    void resumeRoutine(size_t index);
    void endOfFrame();
    void destroyNow(Entity* e);
    void freeTree(std::vector<Entity*>& all);
    void destroyComponentNow(Component* c);
    void disableTree(Entity* e);
    void enableTree(Entity* e);
    void goLive(Component& c);
    void goDead(Component& c);
    void killRoutinesOf(ObjectId owner);
    void unloadScene();
    // Destroys these roots and drops every pending call, destruction and routine.
    void tearDown(const std::vector<ObjectId>& roots);

    friend class Entity;
    friend class Component;

    std::vector<std::unique_ptr<Entity>> pool_;
    std::vector<Entity*> roots_;
    std::vector<OrderList> orderLists_;      // by rising execution order
    std::vector<Behaviour*> arrivals_;
    bool orderDirty_ = true;                 // relabel the scene and rebuild every list
    OrderLabel rootFree_ = 0;                // labels left for roots appended later
    OrderLabel rootEnd_ = 0;
    // A scene teardown frees its entities only at its end (they leave roots_
    // in one pass); until then they stay in the lists, marked and retired.
    bool tearingDown_ = false;
    std::vector<std::unique_ptr<Entity>> retired_;
    std::vector<ObjectId> toDestroy_;
    std::vector<DelayedDestroy> delayedDestroy_;
    std::vector<DelayedCall> calls_;
    uint64_t callCounter_ = 0;
    std::vector<RoutineRecord> routines_;
    uint64_t routineCounter_ = 0;
    std::vector<Subsystem*> subsystems_;
    SceneSource* source_ = nullptr;
    std::string sceneName_;
    int sceneIndex_ = -1;
    bool pendingLoad_ = false;
    std::string pendingName_;
    bool quitRequested_ = false;
    double physicsAccumulator_ = 0;
    double physicsTime_ = 0;
    bool pendingStarts_ = false;
    bool inFrame_ = false;
    int buildDepth_ = 0;
    uint64_t runningRoutine_ = 0;
};

// The one world of the run.
World& world();

// Convenience for game code.
inline Entity* instantiate(const TemplateRef& t, Entity* parent = nullptr) { return world().instantiate(t, parent); }
inline Entity* instantiate(const TemplateRef& t, Vector3 p, Quaternion q, Entity* parent = nullptr) {
    return world().instantiate(t, p, q, parent);
}
inline void destroy(Entity* e, float delay = 0) { world().destroy(e, delay); }
inline void destroy(Component* c, float delay = 0) { world().destroy(c, delay); }

namespace application {
void quit();
}

}  // namespace ty

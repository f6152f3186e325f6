#include "platform/core/world.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"

namespace ty {

namespace {
constexpr double kTimeEpsilon = 1e-6;
constexpr int kMaxPhysicsStepsPerFrame = 8;

// The routines on the call stack right now. A routine may start another one,
// which runs at once, so more than one can be mid-run; none of them may be
// freed before it suspends again.
std::vector<uint64_t>& runningRoutines() {
    static std::vector<uint64_t> ids;
    return ids;
}
bool isRunning(uint64_t id) {
    const auto& ids = runningRoutines();
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// `root` and every entity below it, each parent before its children.
std::vector<Entity*> treeOf(Entity* root) {
    std::vector<Entity*> all;
    std::vector<Entity*> stack{root};
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        all.push_back(e);
        for (Entity* c : e->children()) stack.push_back(c);
    }
    return all;
}
}  // namespace

World& world() {
    static World w;
    return w;
}

void application::quit() { world().quit(); }

const std::string& TemplateRef::name() const {
    static const std::string none;
    return asset ? asset->name() : none;
}

World::World() = default;
World::~World() {
    // Process exit: drop everything without calling back into behaviours.
    for (auto& r : routines_)
        if (r.handle) r.handle.destroy();
    routines_.clear();
}

// ---- entities -------------------------------------------------------------------

Entity* World::createEntity(std::string name, Entity* parent) {
    auto e = std::unique_ptr<Entity>(new Entity(*this, std::move(name)));
    Entity* raw = e.get();
    raw->poolIndex_ = pool_.size();
    pool_.push_back(std::move(e));
    raw->parent_ = parent;
    (parent ? parent->children_ : roots_).push_back(raw);
    placeInOrder(*raw);
    raw->activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
    raw->built_ = buildDepth_ == 0;
    raw->transform_->created_ = true;
    raw->transform_->live_ = raw->built_ && raw->activeInHierarchy_;
    return raw;
}

void World::componentAttached(Component& c) {
    if (Behaviour* b = c.asBehaviour()) arrive(*b);
    Entity& e = c.entity();
    if (!e.built_ || !e.activeInHierarchy_) return;
    if (!c.created_) {
        c.created_ = true;
        c.onCreate();
    }
    if (c.enabled_ && !c.live_ && e.activeInHierarchy_ && !c.destroyMarked_) goLive(c);
}

void World::goLive(Component& c) {
    c.live_ = true;
    c.onEnable();
    if (c.behaviour_) pendingStarts_ = true;
}

void World::goDead(Component& c) {
    c.live_ = false;
    c.onDisable();
    if (Behaviour* b = c.asBehaviour()) killRoutinesOf(b->id());
}

void World::componentEnabledChanged(Component& c) {
    Entity& e = c.entity();
    if (!e.built_ || !e.activeInHierarchy_ || c.destroyMarked_) return;
    if (c.enabled_ && !c.live_) {
        if (!c.created_) {
            c.created_ = true;
            c.onCreate();
        }
        if (c.enabled_ && !c.live_) goLive(c);
    } else if (!c.enabled_ && c.live_) {
        goDead(c);
    }
}

void World::enableTree(Entity* e) {
    if (!e->activeInHierarchy_ || !e->built_) return;
    for (size_t i = 0; i < e->components_.size(); ++i) {
        Component& c = *e->components_[i];
        if (c.destroyMarked_ || !e->activeInHierarchy_) continue;
        if (!c.created_) {
            c.created_ = true;
            c.onCreate();
        }
        if (c.enabled_ && !c.live_ && e->activeInHierarchy_) goLive(c);
    }
    for (size_t i = 0; i < e->children_.size(); ++i) enableTree(e->children_[i]);
}

void World::disableTree(Entity* e) {
    for (size_t i = 0; i < e->components_.size(); ++i) {
        Component& c = *e->components_[i];
        if (c.live_ && !e->activeInHierarchy_) goDead(c);
    }
    for (size_t i = 0; i < e->children_.size(); ++i) disableTree(e->children_[i]);
}

void World::entityActiveChanged(Entity& e) {
    bool parentActive = e.parent_ ? e.parent_->activeInHierarchy_ : true;
    bool was = e.activeInHierarchy_;
    e.refreshActive(parentActive);
    if (!e.built_) return;
    // Children may differ from the root (an inactive child stays inactive), so
    // walk the whole subtree both ways.
    if (e.activeInHierarchy_ && !was) enableTree(&e);
    else if (!e.activeInHierarchy_ && was) disableTree(&e);
}

void World::activateBuilt(Entity* root) {
    std::vector<Entity*> stack{root};
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        e->built_ = true;
        e->transform_->live_ = e->activeInHierarchy_;
        for (Entity* c : e->children_) stack.push_back(c);
    }
    enableTree(root);
}

void World::discardBuilt(Entity* root) {
    std::vector<Entity*> all = treeOf(root);
    auto& list = root->parent_ ? root->parent_->children_ : roots_;
    list.erase(std::remove(list.begin(), list.end(), root), list.end());
    freeTree(all);
}

void World::freeTree(std::vector<Entity*>& all) {
    // Children before their parents.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Entity* e = *it;
        for (auto& c : e->components_)
            if (Behaviour* b = c->asBehaviour()) leaveOrder(*b);
        size_t idx = e->poolIndex_;
        std::swap(pool_[idx], pool_.back());
        pool_[idx]->poolIndex_ = idx;
        if (tearingDown_) {
            // Still in roots_ until the teardown ends: gone for handles and
            // for every search (marked), freed at the end.
            e->retired_ = true;
            for (auto& c : e->components_) {
                c->destroyMarked_ = true;
                retireObject(*c);
            }
            retireObject(*e);
            retired_.push_back(std::move(pool_.back()));
        }
        pool_.pop_back();  // deletes the entity and its components (unless retired)
    }
}

void World::destroy(Entity* e, float delay) {
    if (!e) return;
    if (delay > 0) {
        delayedDestroy_.push_back({e->id(), time::sinceStart() + delay});
        return;
    }
    if (e->destroyMarked_) return;
    e->destroyMarked_ = true;
    toDestroy_.push_back(e->id());
}

void World::destroy(Component* c, float delay) {
    if (!c) return;
    if (c->entity_ && c == c->entity_->transform_) {
        log::error("A transform cannot be removed from its entity '" + c->entity().path() + "'");
        return;
    }
    if (delay > 0) {
        delayedDestroy_.push_back({c->id(), time::sinceStart() + delay});
        return;
    }
    if (c->destroyMarked_) return;
    c->destroyMarked_ = true;
    toDestroy_.push_back(c->id());
}

void World::destroyComponentNow(Component* c) {
    if (c->live_) goDead(*c);
    if (c->created_) c->onDestroy();
    if (Behaviour* b = c->asBehaviour()) {
        killRoutinesOf(b->id());
        leaveOrder(*b);
    }
    Entity& e = c->entity();
    auto it = std::find_if(e.components_.begin(), e.components_.end(), [c](auto& p) { return p.get() == c; });
    if (it != e.components_.end()) e.components_.erase(it);
}

void World::destroyNow(Entity* root) {
    // Everything below goes too: first the callbacks over the whole tree, then
    // the memory, so that no callback meets a half-deleted tree.
    std::vector<Entity*> all = treeOf(root);
    for (Entity* e : all) e->destroyMarked_ = true;
    for (Entity* e : all)
        for (size_t i = 0; i < e->components_.size(); ++i) {
            Component& c = *e->components_[i];
            if (c.live_) goDead(c);
        }
    for (Entity* e : all)
        for (size_t i = 0; i < e->components_.size(); ++i) {
            Component& c = *e->components_[i];
            if (c.created_ && &c != e->transform_) c.onDestroy();
            if (Behaviour* b = c.asBehaviour()) killRoutinesOf(b->id());
        }
    // A root torn down with its scene leaves roots_ at the teardown's end,
    // with all the others in one pass: one erase per root would cost the
    // square of their number.
    if (!(tearingDown_ && !root->parent_)) {
        auto& list = root->parent_ ? root->parent_->children_ : roots_;
        list.erase(std::remove(list.begin(), list.end(), root), list.end());
    }
    const bool retire = tearingDown_;
    tearingDown_ = retire && !root->parent_;
    freeTree(all);
    tearingDown_ = retire;
}

namespace {

// A template's tree built under `parent` and not yet activated; none (and a
// logged error) for no template or a parent that is being destroyed.
Entity* buildDormant(World& w, const TemplateRef& t, Entity* parent) {
    if (!t) {
        log::error("instantiate: the template reference is none");
        return nullptr;
    }
    if (parent && parent->destroyMarked()) {
        log::error("instantiate: '" + t.name() + "' cannot go under '" + parent->path() + "', which is being destroyed");
        return nullptr;
    }
    w.beginBuild();
    Entity* root = t.asset->build(w, parent);
    w.endBuild();
    return root;
}

}  // namespace

Entity* World::instantiate(const TemplateRef& t, Entity* parent) {
    Entity* root = buildDormant(*this, t, parent);
    if (root) activateBuilt(root);
    return root;
}

Entity* World::instantiate(const TemplateRef& t, Vector3 position, Quaternion rotation, Entity* parent) {
    Entity* root = buildDormant(*this, t, parent);
    if (!root) return nullptr;
    root->transform().setPosition(position);
    root->transform().setRotation(rotation);
    activateBuilt(root);
    return root;
}

// ---- finding ------------------------------------------------------------------

void World::visit(const std::function<bool(Entity&)>& fn) const {
    std::vector<Entity*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        Entity* e = stack.back();
        stack.pop_back();
        if (e->destroyMarked_) continue;
        if (!fn(*e)) return;
        for (auto it = e->children_.rbegin(); it != e->children_.rend(); ++it) stack.push_back(*it);
    }
}

namespace {

// The first active entity of the walk that `match` takes.
template <class Match>
Entity* firstActive(const World& w, Match match) {
    Entity* found = nullptr;
    w.visit([&](Entity& e) {
        if (e.activeInHierarchy() && match(e)) {
            found = &e;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace

Entity* World::findWithTag(std::string_view tag) const {
    return firstActive(*this, [&](const Entity& e) { return e.tag() == tag; });
}

std::vector<Entity*> World::findAllWithTag(std::string_view tag) const {
    std::vector<Entity*> out;
    visit([&](Entity& e) {
        if (e.activeInHierarchy_ && e.tag_ == tag) out.push_back(&e);
        return true;
    });
    return out;
}

Entity* World::find(std::string_view nameOrPath) const {
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view p = nameOrPath;
        bool absolute = p.front() == '/';
        if (absolute) p.remove_prefix(1);
        size_t slash = p.find('/');
        std::string_view first = p.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
        Entity* found = nullptr;
        visit([&](Entity& e) {
            if (absolute && e.parent_) return true;
            if (e.name_ == first && e.activeInHierarchy_) {
                Entity* t = rest.empty() ? &e : e.findChild(rest);
                if (t && t->activeInHierarchy_) {
                    found = t;
                    return false;
                }
            }
            return true;
        });
        return found;
    }
    return firstActive(*this, [&](const Entity& e) { return e.name() == nameOrPath; });
}

// ---- scenes -------------------------------------------------------------------

bool World::loadScene(const std::string& name) {
    if (!source_) {
        log::error("Scene '" + name + "' cannot be loaded: no scene source");
        return false;
    }
    const auto& order = source_->buildOrder();
    if (std::find(order.begin(), order.end(), name) == order.end()) {
        log::error("Scene '" + name + "' couldn't be loaded because it is not in the build order");
        return false;
    }
    pendingLoad_ = true;
    pendingName_ = name;
    return true;
}

bool World::loadScene(int buildIndex) {
    if (!source_ || buildIndex < 0 || buildIndex >= static_cast<int>(source_->buildOrder().size())) {
        log::error("Scene with build index " + std::to_string(buildIndex) + " couldn't be loaded: not in the build order");
        return false;
    }
    pendingLoad_ = true;
    pendingName_ = source_->buildOrder()[buildIndex];
    return true;
}

void World::reloadScene() {
    if (sceneIndex_ < 0) {
        log::error("reloadScene: no scene is loaded");
        return;
    }
    loadScene(sceneIndex_);
}

void World::unloadScene() {
    std::vector<ObjectId> all;
    for (Entity* r : roots_) all.push_back(r->id());
    tearDown(all);
}

void World::tearDown(const std::vector<ObjectId>& roots) {
    for (Subsystem* s : subsystems_) s->sceneUnloading();
    tearingDown_ = true;
    for (ObjectId id : roots)
        if (auto* r = dynamic_cast<Entity*>(findObject(id))) destroyNow(r);
    tearingDown_ = false;
    std::erase_if(roots_, [](const Entity* e) { return e->retired_; });
    retired_.clear();
    toDestroy_.clear();
    delayedDestroy_.clear();
    calls_.clear();
    // A routine that is mid-run is freed by its own resume once it suspends.
    for (auto& r : routines_) {
        r.dead = true;
        if (r.handle && !isRunning(r.id)) {
            r.handle.destroy();
            r.handle = {};
        }
    }
    std::erase_if(routines_, [](const RoutineRecord& r) { return !r.handle; });
    orderDirty_ = true;
}

bool World::loadSceneNow(const std::string& name, std::string* error) {
    std::string err;
    if (inFrame_) {
        // Behaviours of this frame still run after the caller: tearing the
        // scene down now would leave them dangling. Load at the frame's end.
        return loadScene(name);
    }
    static const std::vector<std::string> none;
    const auto& order = source_ ? source_->buildOrder() : none;
    auto it = std::find(order.begin(), order.end(), name);
    if (!source_ || it == order.end()) {
        err = "Scene '" + name + "' couldn't be loaded because it is not in the build order";
        log::error(err);
        if (error) *error = err;
        return false;
    }
    // Build the new scene first, dormant, so that a broken file leaves the
    // running scene as it was.
    std::vector<ObjectId> old;
    for (Entity* r : roots_) old.push_back(r->id());
    beginBuild();
    bool ok = source_->build(*this, name, err);
    endBuild();
    std::vector<Entity*> fresh(roots_.begin() + static_cast<long>(old.size()), roots_.end());
    if (!ok) {
        for (Entity* r : fresh) discardBuilt(r);
        log::error(err);
        if (error) *error = err;
        return false;
    }
    tearDown(old);

    sceneName_ = name;
    sceneIndex_ = static_cast<int>(it - order.begin());
    for (Entity* r : fresh)
        if (findObject(r->id())) activateBuilt(r);
    for (Subsystem* s : subsystems_) s->sceneLoaded();
    pendingStarts_ = true;
    return true;
}

// ---- frame --------------------------------------------------------------------

void World::addSubsystem(Subsystem* s) {
    if (std::find(subsystems_.begin(), subsystems_.end(), s) == subsystems_.end()) subsystems_.push_back(s);
}
void World::removeSubsystem(Subsystem* s) {
    subsystems_.erase(std::remove(subsystems_.begin(), subsystems_.end(), s), subsystems_.end());
}

// ---- frame order ----------------------------------------------------------------
//
// Scene order is kept as labels: every entity has one, and depth-first order
// is label order. A full relabel (rebuildOrder, after a scene load or a
// change of parent) spaces the labels out and leaves room after each
// entity's subtree; an entity created later takes a slice of the room its
// parent has left (placeInOrder), so it sorts after every descendant the
// parent has and before whatever follows the parent. When a slice would be
// too small the next phase relabels everything. So creating or destroying
// an entity never walks the scene: its behaviours are merged into their
// lists at the next phase, or appended when they sort last (the usual case).

namespace {
constexpr uint32_t kNoSlot = static_cast<uint32_t>(-1);
// Of the room a parent has left, the share one new child takes.
constexpr unsigned kSliceShare = 64;

int executionOrderOf(const Behaviour& b) {
    const ClassInfo* ci = b.classInfo();
    return ci ? ci->executionOrder : 0;
}
// Where a behaviour stands among its entity's components, which are kept in
// the order they were attached.
size_t rankOf(const Behaviour& b) {
    const auto& list = b.entity().components();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == &b) return i;
    return list.size();
}
unsigned frameCallbacksOf(const Behaviour& b) {
    const ClassInfo* ci = b.classInfo();
    return ci ? ci->frameCallbacks : ClassInfo::kAllFrameCallbacks;
}
// Every phase's bit, and one more for the starts, which every behaviour has.
constexpr unsigned kStarts = ClassInfo::kAllFrameCallbacks + 1;

constexpr size_t kPrefetchAhead = 32;
}  // namespace

int World::orderListFor(int executionOrder) {
    auto it = std::lower_bound(orderLists_.begin(), orderLists_.end(), executionOrder,
                               [](const OrderList& l, int o) { return l.executionOrder < o; });
    int at = static_cast<int>(it - orderLists_.begin());
    if (it != orderLists_.end() && it->executionOrder == executionOrder) return at;
    orderLists_.insert(it, OrderList{executionOrder, {}, 0});
    // A class order not seen before (rare): the lists after it move up one.
    for (size_t k = static_cast<size_t>(at) + 1; k < orderLists_.size(); ++k)
        for (const OrderEntry& o : orderLists_[k].entries)
            if (Behaviour* b = o.behaviour()) b->orderList_ = static_cast<int16_t>(k);
    return at;
}

void World::placeInOrder(Entity& e) {
    if (orderDirty_) return;  // every label is given afresh before the next phase
    OrderLabel& free = e.parent_ ? e.parent_->orderFree_ : rootFree_;
    const OrderLabel end = e.parent_ ? e.parent_->orderEnd_ : rootEnd_;
    const OrderLabel slice = (end - free) / kSliceShare;
    if (slice < 4) {
        orderDirty_ = true;
        return;
    }
    e.orderLabel_ = free;
    e.orderFree_ = free + 1;
    e.orderEnd_ = free + slice;
    free += slice;
}

void World::arrive(Behaviour& b) {
    if (orderDirty_) return;  // the rebuild finds it
    // Its list is found at the next phase: the lists must not change while
    // a phase walks them.
    b.arriving_ = true;
    b.orderSlot_ = arrivals_.size();
    arrivals_.push_back(&b);
}

void World::leaveOrder(Behaviour& b) {
    if (b.orderSlot_ == kNoSlot) return;
    if (b.arriving_) {
        arrivals_[b.orderSlot_] = nullptr;
    } else {
        OrderList& l = orderLists_[static_cast<size_t>(b.orderList_)];
        l.entries[b.orderSlot_] = OrderEntry();
        ++l.holes;
    }
    b.orderSlot_ = kNoSlot;
    b.arriving_ = false;
}

void World::rebuildOrder() {
    static_assert(kStarts == OrderEntry::kStarts && ClassInfo::kAllFrameCallbacks == OrderEntry::kCallbacks);
    static_assert(alignof(Behaviour) > ClassInfo::kAllFrameCallbacks);
    for (OrderList& l : orderLists_) {
        for (const OrderEntry& o : l.entries)
            if (Behaviour* b = o.behaviour()) b->orderSlot_ = kNoSlot;
        l.entries.clear();
        l.holes = 0;
        l.calls = 0;
    }
    for (Behaviour* b : arrivals_)
        if (b) {
            b->orderSlot_ = kNoSlot;
            b->arriving_ = false;
        }
    arrivals_.clear();
    orderDirty_ = false;

    // A quarter of the label space for the entities there are now, each
    // with room after its subtree; the rest for roots added later.
    const OrderLabel top = ~OrderLabel(0);
    const OrderLabel room = (top / 4) / (pool_.size() + 1);
    OrderLabel next = 1;
    auto enter = [&](Entity& e, bool marked) {
        e.orderLabel_ = next++;
        if (marked) return;  // going at the end of the frame: no longer in the order
        for (size_t i = 0; i < e.components_.size(); ++i)
            if (Behaviour* b = e.components_[i]->asBehaviour()) {
                b->orderList_ = static_cast<int16_t>(orderListFor(executionOrderOf(*b)));
                auto& list = orderLists_[static_cast<size_t>(b->orderList_)].entries;
                b->orderSlot_ = static_cast<uint32_t>(list.size());
                list.push_back({b, frameCallbacksOf(*b)});
                orderLists_[static_cast<size_t>(b->orderList_)].calls |= list.back().calls();
            }
    };
    struct Step {
        Entity* e;
        size_t child;
        bool marked;
    };
    std::vector<Step> stack;
    for (Entity* r : roots_) {
        enter(*r, r->destroyMarked_);
        stack.push_back({r, 0, r->destroyMarked_});
        while (!stack.empty()) {
            Step& top = stack.back();
            if (top.child < top.e->children_.size()) {
                Entity* c = top.e->children_[top.child++];
                bool marked = top.marked || c->destroyMarked_;
                enter(*c, marked);
                stack.push_back({c, 0, marked});
            } else {
                top.e->orderFree_ = next;
                next += room;
                top.e->orderEnd_ = next;
                stack.pop_back();
            }
        }
    }
    rootFree_ = next;
    rootEnd_ = top;
}

void World::settleOrder() {
    if (orderDirty_) {
        rebuildOrder();
        return;
    }
    if (!arrivals_.empty()) {
        std::erase(arrivals_, nullptr);
        for (Behaviour* b : arrivals_) orderListFor(executionOrderOf(*b));  // every list there first
        for (Behaviour* b : arrivals_) b->orderList_ = static_cast<int16_t>(orderListFor(executionOrderOf(*b)));
        auto before = [](const Behaviour* a, const Behaviour* b) {
            if (a->orderList_ != b->orderList_) return a->orderList_ < b->orderList_;
            if (a->entity_ != b->entity_) return a->entity_->orderLabel_ < b->entity_->orderLabel_;
            return rankOf(*a) < rankOf(*b);
        };
        std::sort(arrivals_.begin(), arrivals_.end(), before);
        for (size_t g = 0; g < arrivals_.size();) {
            const int k = arrivals_[g]->orderList_;
            size_t g1 = g;
            while (g1 < arrivals_.size() && arrivals_[g1]->orderList_ == k) arrivals_[g1++]->arriving_ = false;
            OrderList& l = orderLists_[static_cast<size_t>(k)];
            auto& list = l.entries;
            const Behaviour* last = nullptr;
            for (size_t i = list.size(); i-- > 0 && !last;) last = list[i].behaviour();
            auto entry = [](Behaviour* b) { return OrderEntry{b, frameCallbacksOf(*b)}; };
            if (last && before(arrivals_[g], last)) {
                // Some go between others: one merge of the list.
                std::vector<OrderEntry> merged;
                merged.reserve(list.size() - l.holes + (g1 - g));
                size_t i = 0;
                for (size_t a = g; a < g1; ++a) {
                    for (; i < list.size() && (!list[i].behaviour() || before(list[i].behaviour(), arrivals_[a])); ++i)
                        if (list[i].behaviour()) merged.push_back(list[i]);
                    merged.push_back(entry(arrivals_[a]));
                    l.calls |= merged.back().calls();
                }
                for (; i < list.size(); ++i)
                    if (list[i].behaviour()) merged.push_back(list[i]);
                list = std::move(merged);
                l.holes = 0;
                for (size_t j = 0; j < list.size(); ++j) list[j].behaviour()->orderSlot_ = static_cast<uint32_t>(j);
            } else {
                for (size_t a = g; a < g1; ++a) {
                    arrivals_[a]->orderSlot_ = static_cast<uint32_t>(list.size());
                    list.push_back(entry(arrivals_[a]));
                    l.calls |= list.back().calls();
                }
            }
            g = g1;
        }
        arrivals_.clear();
    }
    // Holes are skipped; squeeze them out once they are half of a list.
    for (OrderList& l : orderLists_)
        if (l.holes > 0 && l.holes * 2 >= l.entries.size()) {
            std::erase_if(l.entries, [](const OrderEntry& o) { return !o.behaviour(); });
            l.holes = 0;
            for (size_t i = 0; i < l.entries.size(); ++i) l.entries[i].behaviour()->orderSlot_ = static_cast<uint32_t>(i);
        }
}

// Every behaviour in frame order. A behaviour added meanwhile waits for the
// next phase; one freed meanwhile leaves a hole, which is skipped.
// Only those whose class has the callback (`calls`) are touched.
template <class Fn>
void World::forEachInOrder(unsigned calls, Fn&& fn) {
    for (size_t k = 0; k < orderLists_.size(); ++k) {
        if (!(orderLists_[k].calls & calls)) continue;
        const size_t n = orderLists_[k].entries.size();
        for (size_t i = 0; i < n && i < orderLists_[k].entries.size(); ++i) {
            const OrderEntry* e = orderLists_[k].entries.data();
            // Behaviours are apart in memory: ask for one a few places ahead
            // while this one runs, so that a large scene does not wait on
            // memory for each in turn.
            if (i + kPrefetchAhead < n && (e[i + kPrefetchAhead].calls() & calls)) {
                const char* ahead = reinterpret_cast<const char*>(e[i + kPrefetchAhead].behaviour());
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + 64);
            }
            if (Behaviour* b = e[i].behaviour(); b && (e[i].calls() & calls)) fn(*b);
        }
    }
}

void World::runStarts() {
    // New behaviours may appear while others start; give them their start too.
    for (int round = 0; pendingStarts_ && round < 16; ++round) {
        pendingStarts_ = false;
        settleOrder();
        forEachInOrder(kStarts, [](Behaviour& b) {
            if (b.started_ || !b.live_ || b.destroyMarked_) return;
            b.started_ = true;
            b.onStart();
        });
    }
}

void World::frame(float dt) {
    // A phase calls every behaviour that has started and is live (enabled
    // and active in the hierarchy: onEnable ran and onDisable did not), read
    // from the behaviour itself, never through its entity.
    auto runPhase = [this](unsigned calls, auto&& fn) {
        settleOrder();
        forEachInOrder(calls, [&](Behaviour& b) {
            if (b.started_ && b.live_ && !b.destroyMarked_) fn(b);
        });
    };
    inFrame_ = true;
    time::engine::beginFrame(dt);
    for (Subsystem* s : subsystems_) s->pollInput();
    runStarts();

    // Physics steps at the fixed rate, as many as the frame's time holds.
    physicsAccumulator_ += time::deltaTime();
    const double step = time::fixedDeltaTime();
    int steps = 0;
    while (physicsAccumulator_ + kTimeEpsilon >= step && steps < kMaxPhysicsStepsPerFrame) {
        physicsAccumulator_ -= step;
        // The step's time follows from the game clock, so that it never drifts
        // from it (nor outlives a reset of the clock).
        physicsTime_ = time::engine::frameTime() - physicsAccumulator_;
        ++steps;
        time::engine::beginPhysicsStep(physicsTime_);
        runPhase(ClassInfo::kOnPhysicsStep, [](Behaviour& b) { b.onPhysicsStep(); });
        for (Subsystem* s : subsystems_) s->physicsStep(static_cast<float>(step));
        time::engine::endPhysicsStep();
    }
    if (steps == kMaxPhysicsStepsPerFrame) physicsAccumulator_ = 0;  // a stall: do not spiral

    for (Subsystem* s : subsystems_) s->pointerEvents();
    runStarts();

    runPhase(ClassInfo::kOnUpdate, [](Behaviour& b) { b.onUpdate(); });
    runDelayedCalls();
    runRoutines();
    runPhase(ClassInfo::kOnAfterUpdate, [](Behaviour& b) { b.onAfterUpdate(); });

    endOfFrame();
    for (Subsystem* s : subsystems_) s->render();
    inFrame_ = false;
}

void World::endOfFrame() {
    if (!delayedDestroy_.empty()) {
        double now = time::sinceStart();
        for (size_t i = 0; i < delayedDestroy_.size();) {
            if (delayedDestroy_[i].due <= now + kTimeEpsilon) {
                Object* o = findObject(delayedDestroy_[i].target);
                if (auto* e = dynamic_cast<Entity*>(o)) destroy(e);
                else if (auto* c = dynamic_cast<Component*>(o)) destroy(c);
                delayedDestroy_.erase(delayedDestroy_.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    // onDestroy may destroy more: keep going until nothing is marked.
    for (size_t i = 0; i < toDestroy_.size(); ++i) {
        Object* o = findObject(toDestroy_[i]);
        if (auto* e = dynamic_cast<Entity*>(o)) destroyNow(e);
        else if (auto* c = dynamic_cast<Component*>(o)) destroyComponentNow(c);
    }
    toDestroy_.clear();
    for (Subsystem* s : subsystems_) s->endOfFrame();

    if (pendingLoad_) {
        pendingLoad_ = false;
        inFrame_ = false;  // every behaviour of the frame has run
        loadSceneNow(pendingName_);
    }
}

void World::clear() {
    unloadScene();
    sceneName_.clear();
    sceneIndex_ = -1;
    pendingLoad_ = false;
    physicsAccumulator_ = 0;
}

// ---- delayed calls ------------------------------------------------------------

void World::schedule(Behaviour* b, const std::string& method, float delay, float repeat) {
    std::string err;
    const ClassInfo* ci = b->classInfo();
    const MethodInfo* m = ci ? Registry::instance().findMethod(ci, method) : nullptr;
    if (!m) {
        log::error("callLater: " + b->className() + " has no method '" + method + "' (on '" + b->entity().path() + "')");
        return;
    }
    calls_.push_back({b->id(), method, time::engine::frameTime() + std::max(0.0f, delay), repeat, callCounter_++});
}

void World::cancelCalls(Behaviour* b, const std::string& method) {
    std::erase_if(calls_, [&](const DelayedCall& c) { return c.target == b->id() && c.method == method; });
}

void World::cancelAllCalls(Behaviour* b) {
    std::erase_if(calls_, [&](const DelayedCall& c) { return c.target == b->id(); });
}

bool World::isCallPending(const Behaviour* b, const std::string& method) const {
    return std::any_of(calls_.begin(), calls_.end(),
                       [&](const DelayedCall& c) { return c.target == b->id() && c.method == method; });
}

void World::runDelayedCalls() {
    if (calls_.empty()) return;
    const double now = time::engine::frameTime();
    std::vector<DelayedCall> due;
    for (size_t i = 0; i < calls_.size();) {
        if (calls_[i].due <= now + kTimeEpsilon) {
            due.push_back(std::move(calls_[i]));
            calls_.erase(calls_.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    RuntimeContext ctx;
    for (DelayedCall& c : due) {
        // The id was a behaviour's when the call was asked for; ids are never
        // reused for another object, so what it finds is that behaviour.
        auto* b = static_cast<Behaviour*>(static_cast<Component*>(findObject(c.target)));
        if (!b || b->destroyMarked() || b->entity().destroyMarked()) continue;  // destroyed first: dropped
        if (c.repeat > 0) calls_.push_back({c.target, c.method, c.due + c.repeat, c.repeat, callCounter_++});
        std::string err;
        if (!invokeMethod(*b, c.method, nullptr, ctx, err)) log::error("delayed call " + b->className() + "." + c.method + ": " + err);
    }
}

// ---- routines -----------------------------------------------------------------

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
    h.promise().resumeAt = time::engine::frameTime() + seconds;
}

void Routine::promise_type::unhandled_exception() noexcept {
    log::error("A timed routine failed with an exception");
}

uint64_t World::startRoutine(Behaviour* b, Routine&& r) {
    Routine::Handle h = r.release();
    if (!h) return 0;
    if (!b->isActiveAndEnabled()) {
        log::warning("Routine couldn't be started on '" + b->entity().path() + "' because the behaviour is inactive");
        h.destroy();
        return 0;
    }
    uint64_t id = ++routineCounter_;
    routines_.push_back({b->id(), id, h, false});
    b->hasRoutines_ = true;
    resumeRoutine(routines_.size() - 1);
    return id;
}

void World::resumeRoutine(size_t index) {
    uint64_t id = routines_[index].id;
    Routine::Handle h = routines_[index].handle;
    auto& p = h.promise();
    p.until = nullptr;
    p.resumeAt = 0;
    uint64_t outer = runningRoutine_;
    runningRoutine_ = id;
    runningRoutines().push_back(id);
    h.resume();
    runningRoutines().pop_back();
    runningRoutine_ = outer;
    p.suspendedFrame = time::frameCount();
    // Look the record up again: others may have been started meanwhile.
    for (auto& rec : routines_)
        if (rec.id == id) {
            if (h.done() || rec.dead) {
                h.destroy();
                rec.handle = {};
                rec.dead = true;
            }
            break;
        }
}

void World::runRoutines() {
    if (routines_.empty()) return;
    const double now = time::engine::frameTime();
    const size_t n = routines_.size();
    for (size_t i = 0; i < n && i < routines_.size(); ++i) {
        RoutineRecord& r = routines_[i];
        if (r.dead || !r.handle) continue;
        if (!findObject(r.owner)) {
            r.dead = true;
            continue;
        }
        auto& p = r.handle.promise();
        // A routine never goes on within the frame in which it waited.
        bool ready = time::frameCount() > p.suspendedFrame;
        if (ready) ready = p.until ? p.until() : now + kTimeEpsilon >= p.resumeAt;
        if (ready) resumeRoutine(i);
    }
    // Drop finished and stopped routines.
    for (auto& r : routines_)
        if (r.dead && r.handle && !isRunning(r.id)) {
            r.handle.destroy();
            r.handle = {};
        }
    std::erase_if(routines_, [](const RoutineRecord& r) { return !r.handle; });
}

void World::killRoutinesOf(ObjectId owner) {
    for (auto& r : routines_)
        if (r.owner == owner && !r.dead) {
            r.dead = true;
            if (!isRunning(r.id) && r.handle) {
                r.handle.destroy();
                r.handle = {};
            }
        }
}

void World::stopRoutine(Behaviour* b, uint64_t id) {
    for (auto& r : routines_)
        if (r.owner == b->id() && r.id == id && !r.dead) {
            r.dead = true;
            if (!isRunning(r.id) && r.handle) {
                r.handle.destroy();
                r.handle = {};
            }
        }
}

void World::stopAllRoutines(Behaviour* b) { killRoutinesOf(b->id()); }

}  // namespace ty

#pragma once
// Behaviour classes for the scene-file fuzzer: between them they have a field
// of every type a scene file can fill (so the fuzzer reaches every codec),
// methods with and without an argument for callback lists and delayed calls,
// a registered base class, an abstract class and a class with a later place
// in the frame. Switches read from the file make them do awkward things at
// awkward moments (deactivate in onEnable, destroy in onStart, spawn a
// template, press their callbacks), so the world's lifecycle is fuzzed too.
#include <array>
#include <string>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace fuzz {

enum class Size { Small, Medium, Large };

struct Point {
    int x = 0;
    float weight = 1;
    std::string name;
};

struct Lane {
    std::vector<Point> points;
    ty::Color colour;
    bool open = true;
    Size size = Size::Small;
    ty::EntityRef marker;
};

// Limits on what one input may make the behaviours do, reset per input.
struct Budget {
    static inline int spawnsLeft = 0;
    static inline int pressDepth = 0;
    static void reset() {
        spawnsLeft = 24;
        pressDepth = 0;
    }
};

class FuzzBase : public ty::Behaviour {
public:
    int baseValue = 0;
    void Bump() { ++baseValue; }
};

class FuzzProbe : public FuzzBase {
public:
    static ty::StaticEvent OnPing;

    // Plain values.
    int count = 0;
    long long big = 0;
    unsigned short small = 0;
    float speed = 1;
    double precise = 0;
    bool flag = false;
    std::string label;
    ty::Vector2 flat;
    ty::Vector3 offset;
    ty::Quaternion turn;
    ty::Color colour;
    Size size = Size::Small;
    // Collections and records.
    std::vector<int> numbers;
    std::vector<std::string> words;
    std::array<float, 3> triple{};
    Point point;
    Lane lane;
    std::vector<Lane> lanes;
    // References.
    ty::EntityRef target;
    std::vector<ty::EntityRef> targets;
    ty::ComponentRef<FuzzProbe> peer;
    ty::ComponentRef<FuzzBase> base;
    ty::ComponentRef<ty::Component> anyComponent;
    ty::ComponentRef<ty::Transform> anchor;
    ty::TemplateRef item;
    ty::AssetRef mesh;
    ty::CallbackList onClick;
    // Switches.
    bool deactivateOnEnable = false;
    bool destroyOnStart = false;
    bool spawnOnStart = false;
    bool pressOnStart = false;
    bool raiseOnStart = false;
    float callLaterDelay = -1;
    // What happened.
    int heard = 0;
    int pings = 0;
    int updates = 0;

    void onEnable() override;
    void onDisable() override;
    void onStart() override;
    void onUpdate() override;

    void Ping() { ++pings; }
    void Hear() { ++heard; }
    void Raise() { OnPing.raise(); }
    void SetCount(int n) { count = n; }
    void SetLabel(std::string s) { label = std::move(s); }
    void SetTarget(ty::EntityRef e) { target = e; }
    void SetPoint(Point p) { point = std::move(p); }
    void SetSize(Size s) { size = s; }
    void SetItem(ty::TemplateRef t) { item = std::move(t); }
    void Spawn();
    void Press();
    void Deactivate();
    void DestroySelf();
    void DestroyTarget();
    void Toggle() { setEnabled(!enabled()); }
    void Reparent();
};

// Registered with FuzzBase as its base, so fields and methods are found
// through the base too.
class FuzzDerived : public FuzzBase {
public:
    float extra = 0;
    ty::ComponentRef<FuzzDerived> twin;
};

// Cannot be made from a file: a file naming it is an error.
class FuzzAbstract : public ty::Behaviour {
public:
    virtual void mustOverride() = 0;
};

// Runs after the others in every phase.
class FuzzLate : public ty::Behaviour {
public:
    int seen = 0;
    ty::ComponentRef<FuzzProbe> watch;
    void onUpdate() override;
};

void registerFuzzTypes(ty::Registry& r);

}  // namespace fuzz

#pragma once
// The reflection registry: each component class registers its factory, its
// fields (under their documented names) and its callable methods once. The
// scene loader, the test driver and button callbacks all go through it.
//
//   void registerRunner(Registry& r) {
//       r.add<GameManagerGame7>("GameManagerGame7")
//           .field("_levelComplete", &GameManagerGame7::_levelComplete)
//           .method("LevelComplete", &GameManagerGame7::LevelComplete);
//   }
#include <array>
#include <cmath>
#include <limits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/entity.h"
#include "platform/core/value.h"
#include "platform/core/world.h"

namespace ty {

// Turns file and driver values into live references.
class ConvertContext {
public:
    virtual ~ConvertContext() = default;
    // The object a Path value names; null with a message when there is none.
    virtual Object* resolvePath(const Value& path, std::string& error) = 0;
    virtual TemplateRef loadTemplate(const std::string& name, std::string& error) = 0;
    // Where a value came from, for a problem that is logged while the file
    // still loads ("Name.scene:12: "); "line 12: " when only
    // the line is known, empty when not from a file.
    virtual std::string where(const Value& v) const { return v.line > 0 ? "line " + std::to_string(v.line) + ": " : ""; }
};

// A context for run-time values: paths from the scene roots, templates from
// the data layer's library.
class RuntimeContext : public ConvertContext {
public:
    Object* resolvePath(const Value& path, std::string& error) override;
    TemplateRef loadTemplate(const std::string& name, std::string& error) override;
};

// The template library hook: the data layer installs it.
using TemplateLoader = std::function<TemplateRef(const std::string& name, std::string& error)>;
void setTemplateLoader(TemplateLoader loader);
TemplateRef loadTemplate(const std::string& name, std::string& error);

// A named asset (mesh, material, sprite, font) referenced from data.
struct AssetRef {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    bool operator==(const AssetRef&) const = default;
};

// A button's callback list: callbacks configured with the scene plus
// callbacks added at run time. clear() removes only the run-time ones.
struct PersistentCall {
    Handle<Component> target;
    std::string method;
    Value argument;  // Null when the method takes none
};
class CallbackList {
public:
    std::vector<PersistentCall> persistent;

    void add(std::function<void()> fn) { runtime_.push_back(std::move(fn)); }
    void clear() { runtime_.clear(); }
    size_t runtimeCount() const { return runtime_.size(); }
    // Runs the configured calls, then the run-time ones, in order. Calls whose
    // target is gone are skipped.
    void invoke() const;
    // True when a configured call runs `className.method` (with `arg`, when given).
    bool calls(const std::string& className, const std::string& method, const Value* arg) const;

private:
    std::vector<std::function<void()>> runtime_;
};

// ---- codecs: how a C++ field type reads from and writes to a Value --------

template <class T, class Enable = void>
struct Codec;  // specialised below; an unsupported field type fails to compile

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, int>> values;
    const std::string* nameOf(int v) const;
    bool valueOf(const std::string& n, int& out) const;
};
struct FieldInfo;
struct StructInfo {
    std::string name;
    std::vector<FieldInfo> fields;
};

const EnumInfo* enumInfo(std::type_index t);
const StructInfo* structInfo(std::type_index t);

struct FieldInfo {
    std::string name;
    std::string typeName;
    // obj points at the owning class or struct (already cast).
    std::function<Value(const void* obj)> get;
    std::function<bool(void* obj, const Value& v, ConvertContext& ctx, std::string& error)> set;
};

struct MethodInfo {
    std::string name;
    int arity = 0;  // 0 or 1
    std::string argType;
    std::function<bool(void* obj, const Value* arg, ConvertContext& ctx, std::string& error)> invoke;
};

struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    const ClassInfo* base = nullptr;
    std::function<std::unique_ptr<Component>()> factory;  // null: cannot be made from data
    std::function<void*(Component*)> cast;                 // Component* to this class, or null
    std::vector<FieldInfo> fields;
    std::vector<MethodInfo> methods;
    int executionOrder = 0;  // earlier (negative) or later (positive) in each phase
    // The per-frame callbacks the class has its own onPhysicsStep, onUpdate,
    // onAfterUpdate for (kOnPhysicsStep | ...): the frame calls only those.
    unsigned frameCallbacks = kAllFrameCallbacks;
    static constexpr unsigned kOnPhysicsStep = 1, kOnUpdate = 2, kOnAfterUpdate = 4;
    static constexpr unsigned kAllFrameCallbacks = kOnPhysicsStep | kOnUpdate | kOnAfterUpdate;
    // For UI buttons: the callback list a press runs, and whether it can be pressed.
    std::function<const CallbackList*(Component*)> buttonCallbacks;

    const FieldInfo* findField(const std::string& n) const;
    const MethodInfo* findMethod(const std::string& n) const;
    bool isA(const std::string& className) const;
    bool isA(const ClassInfo* other) const;
};

class Registry;

namespace detail {
// Which per-frame callbacks T has its own of: where neither T nor a class
// between it and Behaviour declares one, &T::onUpdate names Behaviour's.
// One that cannot be named from here (not public) counts as its own.
template <class T>
constexpr unsigned frameCallbacksOf() {
    if constexpr (!std::is_base_of_v<Behaviour, T>) {
        return 0;
    } else {
        using Base = void (Behaviour::*)();
        unsigned m = 0;
        if constexpr (requires { &T::onPhysicsStep; }) {
            if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), Base>) m |= ClassInfo::kOnPhysicsStep;
        } else {
            m |= ClassInfo::kOnPhysicsStep;
        }
        if constexpr (requires { &T::onUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::onUpdate), Base>) m |= ClassInfo::kOnUpdate;
        } else {
            m |= ClassInfo::kOnUpdate;
        }
        if constexpr (requires { &T::onAfterUpdate; }) {
            if constexpr (!std::is_same_v<decltype(&T::onAfterUpdate), Base>) m |= ClassInfo::kOnAfterUpdate;
        } else {
            m |= ClassInfo::kOnAfterUpdate;
        }
        return m;
    }
}
}  // namespace detail

template <class T>
class ClassBuilder {
public:
    ClassBuilder(Registry& r, ClassInfo& info) : registry_(r), info_(info) {}

    template <class F, class C>
    ClassBuilder& field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T> || std::is_same_v<C, T>);
        FieldInfo f;
        f.name = name;
        f.typeName = Codec<F>::typeName();
        f.get = [member](const void* obj) { return Codec<F>::toValue(static_cast<const T*>(obj)->*member); };
        f.set = [member](void* obj, const Value& v, ConvertContext& ctx, std::string& err) {
            return Codec<F>::fromValue(v, static_cast<T*>(obj)->*member, ctx, err);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // A field read and written through accessor functions.
    template <class F>
    ClassBuilder& property(const char* name, std::function<F(const T&)> getter, std::function<void(T&, F)> setter) {
        FieldInfo f;
        f.name = name;
        f.typeName = Codec<F>::typeName();
        f.get = [getter](const void* obj) { return Codec<F>::toValue(getter(*static_cast<const T*>(obj))); };
        std::string fieldName = name;
        f.set = [getter, setter, fieldName](void* obj, const Value& v, ConvertContext& ctx, std::string& err) {
            if (!setter) {
                err = "'" + fieldName + "' can only be read";
                return false;
            }
            F tmp = getter(*static_cast<T*>(obj));
            if (!Codec<F>::fromValue(v, tmp, ctx, err)) return false;
            setter(*static_cast<T*>(obj), std::move(tmp));
            return true;
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    template <class C>
    ClassBuilder& method(const char* name, void (C::*fn)()) {
        MethodInfo m;
        m.name = name;
        m.invoke = [fn](void* obj, const Value*, ConvertContext&, std::string&) {
            (static_cast<T*>(obj)->*fn)();
            return true;
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }
    template <class C, class A>
    ClassBuilder& method(const char* name, void (C::*fn)(A)) {
        using Arg = std::remove_cvref_t<A>;
        MethodInfo m;
        m.name = name;
        m.arity = 1;
        m.argType = Codec<Arg>::typeName();
        m.invoke = [fn, name](void* obj, const Value* arg, ConvertContext& ctx, std::string& err) {
            Arg a{};
            if (!arg) {
                err = std::string("method '") + name + "' needs an argument";
                return false;
            }
            if (!Codec<Arg>::fromValue(*arg, a, ctx, err)) return false;
            (static_cast<T*>(obj)->*fn)(a);
            return true;
        };
        info_.methods.push_back(std::move(m));
        return *this;
    }
    template <class B>
    ClassBuilder& base();
    ClassBuilder& order(int o) {
        info_.executionOrder = o;
        return *this;
    }
    // For engine classes that data files may name but never make.
    ClassBuilder& noFactory() {
        info_.factory = nullptr;
        return *this;
    }
    ClassBuilder& button(std::function<const CallbackList*(Component*)> fn) {
        info_.buttonCallbacks = std::move(fn);
        return *this;
    }

private:
    Registry& registry_;
    ClassInfo& info_;
};

template <class T>
class StructBuilder {
public:
    explicit StructBuilder(StructInfo& info) : info_(info) {}
    template <class F>
    StructBuilder& field(const char* name, F T::*member) {
        FieldInfo f;
        f.name = name;
        f.typeName = Codec<F>::typeName();
        f.get = [member](const void* obj) { return Codec<F>::toValue(static_cast<const T*>(obj)->*member); };
        f.set = [member](void* obj, const Value& v, ConvertContext& ctx, std::string& err) {
            return Codec<F>::fromValue(v, static_cast<T*>(obj)->*member, ctx, err);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }

private:
    StructInfo& info_;
};

class Registry {
public:
    static Registry& instance();

    // Registers a component class that data files can create.
    template <class T>
    ClassBuilder<T> add(const std::string& name) {
        ClassInfo& info = addClass(name, typeid(T));
        if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
            info.factory = [] { return std::unique_ptr<Component>(new T()); };
        info.cast = [](Component* c) -> void* { return dynamic_cast<T*>(c); };
        info.frameCallbacks = detail::frameCallbacksOf<T>();
        return ClassBuilder<T>(*this, info);
    }
    template <class T>
    StructBuilder<T> addStruct(const std::string& name) {
        StructInfo& s = structs_[typeid(T)];
        s.name = name;
        s.fields.clear();
        return StructBuilder<T>(s);
    }
    template <class E>
    void addEnum(const std::string& name, std::vector<std::pair<std::string, int>> values) {
        EnumInfo& e = enums_[typeid(E)];
        e.name = name;
        e.values = std::move(values);
    }

    const ClassInfo* find(const std::string& name) const;
    const ClassInfo* find(std::type_index t) const;
    const EnumInfo* findEnum(std::type_index t) const;
    const StructInfo* findStruct(std::type_index t) const;
    std::vector<const ClassInfo*> classes() const;

    // A class's field, searching its bases too.
    const FieldInfo* findField(const ClassInfo* cls, const std::string& name, const ClassInfo** owner = nullptr) const;
    const MethodInfo* findMethod(const ClassInfo* cls, const std::string& name, const ClassInfo** owner = nullptr) const;

private:
    ClassInfo& addClass(const std::string& name, std::type_index t);
    std::map<std::string, std::unique_ptr<ClassInfo>> byName_;
    std::unordered_map<std::type_index, ClassInfo*> byType_;
    std::unordered_map<std::type_index, EnumInfo> enums_;
    std::unordered_map<std::type_index, StructInfo> structs_;
};

// The component as a T, or null, told by its registered class: a pointer
// comparison (and for a class that others derive from, a walk up the
// registered bases), where dynamic_cast compares type names. For per-frame
// code that asks it of every component it meets. A T that is not registered
// falls back to dynamic_cast.
template <class T>
T* registeredCast(Component& c) {
    static const ClassInfo* want = nullptr;
    if (!want) want = Registry::instance().find(typeid(T));
    if (!want) return dynamic_cast<T*>(&c);
    const ClassInfo* ci = c.classInfo();
    if (ci == want) return static_cast<T*>(&c);
    if constexpr (!std::is_final_v<T>)
        if (ci && ci->isA(want)) return static_cast<T*>(&c);
    return nullptr;
}

template <class T>
template <class B>
ClassBuilder<T>& ClassBuilder<T>::base() {
    info_.base = registry_.find(typeid(B));
    return *this;
}

// Reads or writes one field of a component by name (bases included).
bool getField(Component& c, const std::string& field, Value& out, std::string& error);
bool setField(Component& c, const std::string& field, const Value& v, ConvertContext& ctx, std::string& error);
// Calls a registered method by name, with an optional argument.
bool invokeMethod(Component& c, const std::string& method, const Value* arg, ConvertContext& ctx, std::string& error);
bool invokeMethod(Component& c, const std::string& method, std::string& error);

// ---- codecs for the field types behaviours use ----------------------------

namespace codec {
bool number(const Value& v, double& out, std::string& err);
bool vector(const Value& v, float* out, int n, std::string& err);
}  // namespace codec

template <class T>
struct Codec<T, std::enable_if_t<std::is_arithmetic_v<T> && !std::is_same_v<T, bool>>> {
    static const char* typeName() { return std::is_integral_v<T> ? "int" : "float"; }
    static Value toValue(T v) {
        if constexpr (std::is_integral_v<T>) return Value::fromInt(static_cast<int64_t>(v));
        else return Value::fromNumber(static_cast<double>(v));
    }
    static bool fromValue(const Value& v, T& out, ConvertContext&, std::string& err) {
        double d;
        if (!codec::number(v, d, err)) return false;
        if constexpr (std::is_integral_v<T>) {
            // T's range as doubles: [lowest, 2^digits). max() itself rounds up
            // to 2^digits for 64-bit types, which the cast below cannot take.
            const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
            const double end = std::ldexp(1.0, std::numeric_limits<T>::digits);
            if (!(d >= lo && d < end)) {
                err = "the number " + v.toJson() + " is out of range for this field";
                return false;
            }
            if (d != std::floor(d)) {
                err = "expected a whole number, got " + v.toJson();
                return false;
            }
        } else {
            if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<T>::max())) {
                err = "the number " + v.toJson() + " is out of range for this field";
                return false;
            }
        }
        out = static_cast<T>(d);
        return true;
    }
};

template <>
struct Codec<bool> {
    static const char* typeName() { return "bool"; }
    static Value toValue(bool v) { return Value::fromBool(v); }
    static bool fromValue(const Value& v, bool& out, ConvertContext&, std::string& err);
};
template <>
struct Codec<std::string> {
    static const char* typeName() { return "text"; }
    static Value toValue(const std::string& v) { return Value::fromString(v); }
    static bool fromValue(const Value& v, std::string& out, ConvertContext&, std::string& err);
};
template <>
struct Codec<Vector2> {
    static const char* typeName() { return "vector2"; }
    static Value toValue(Vector2 v);
    static bool fromValue(const Value& v, Vector2& out, ConvertContext&, std::string& err);
};
template <>
struct Codec<Vector3> {
    static const char* typeName() { return "vector"; }
    static Value toValue(Vector3 v);
    static bool fromValue(const Value& v, Vector3& out, ConvertContext&, std::string& err);
};
template <>
struct Codec<Quaternion> {
    static const char* typeName() { return "rotation"; }
    // Read and written as Euler angles in degrees.
    static Value toValue(Quaternion q);
    static bool fromValue(const Value& v, Quaternion& out, ConvertContext&, std::string& err);
};
template <>
struct Codec<Color> {
    static const char* typeName() { return "colour"; }
    static Value toValue(Color c);
    static bool fromValue(const Value& v, Color& out, ConvertContext&, std::string& err);
};
template <>
struct Codec<AssetRef> {
    static const char* typeName() { return "asset"; }
    static Value toValue(const AssetRef& a);
    static bool fromValue(const Value& v, AssetRef& out, ConvertContext&, std::string& err);
};
template <>
struct Codec<TemplateRef> {
    static const char* typeName() { return "template"; }
    static Value toValue(const TemplateRef& t);
    static bool fromValue(const Value& v, TemplateRef& out, ConvertContext& ctx, std::string& err);
};
template <>
struct Codec<CallbackList> {
    static const char* typeName() { return "callbacks"; }
    static Value toValue(const CallbackList& l);
    static bool fromValue(const Value& v, CallbackList& out, ConvertContext& ctx, std::string& err);
};

// Entity and component handles.
bool resolveHandle(const Value& v, ConvertContext& ctx, const std::type_info& want,
                   std::function<bool(Object*)> accepts, ObjectId& out, std::string& err);
template <class T>
struct Codec<Handle<T>> {
    static const char* typeName() {
        if constexpr (std::is_same_v<T, Entity>) return "entity";
        else return "component";
    }
    static Value toValue(const Handle<T>& h) { return h ? Value::fromObject(h.id()) : Value::null(); }
    static bool fromValue(const Value& v, Handle<T>& out, ConvertContext& ctx, std::string& err) {
        ObjectId id;
        bool ok = resolveHandle(v, ctx, typeid(T), [](Object* o) { return dynamic_cast<T*>(o) != nullptr; }, id, err);
        if (ok) out = Handle<T>::fromId(id);
        return ok;
    }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static const char* typeName() { return "enum"; }
    static Value toValue(E e) {
        const EnumInfo* info = enumInfo(typeid(E));
        if (info)
            if (const std::string* n = info->nameOf(static_cast<int>(e))) return Value::word(*n);
        return Value::fromInt(static_cast<int>(e));
    }
    static bool fromValue(const Value& v, E& out, ConvertContext&, std::string& err) {
        const EnumInfo* info = enumInfo(typeid(E));
        if ((v.kind == Value::Kind::Word || v.kind == Value::Kind::String) && info) {
            int n;
            if (!info->valueOf(v.text, n)) {
                err = "'" + v.text + "' is not a value of " + info->name;
                return false;
            }
            out = static_cast<E>(n);
            return true;
        }
        if (v.kind == Value::Kind::Number && v.integral) {
            using U = std::underlying_type_t<E>;
            if (!(v.number >= static_cast<double>(std::numeric_limits<U>::lowest()) &&
                  v.number < std::ldexp(1.0, std::numeric_limits<U>::digits))) {
                err = "the number " + v.toJson() + " is out of range for " + (info ? info->name : std::string("the enumeration"));
                return false;
            }
            out = static_cast<E>(static_cast<U>(v.number));
            return true;
        }
        err = std::string("expected a name of ") + (info ? info->name : "the enumeration") + ", got " + v.toJson();
        return false;
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static const char* typeName() { return "list"; }
    static Value toValue(const std::vector<T>& v) {
        Value out = Value::list({});
        out.items.reserve(v.size());
        for (const auto& e : v) out.items.push_back(Codec<T>::toValue(e));
        return out;
    }
    static bool fromValue(const Value& v, std::vector<T>& out, ConvertContext& ctx, std::string& err) {
        if (v.kind != Value::Kind::List) {
            err = "expected a list [...], got " + v.toJson();
            return false;
        }
        std::vector<T> tmp(v.items.size());
        for (size_t i = 0; i < v.items.size(); ++i)
            if (!Codec<T>::fromValue(v.items[i], tmp[i], ctx, err)) {
                err = "item " + std::to_string(i) + ": " + err;
                return false;
            }
        out = std::move(tmp);
        return true;
    }
};

template <class T, size_t N>
struct Codec<std::array<T, N>> {
    static const char* typeName() { return "list"; }
    static Value toValue(const std::array<T, N>& v) {
        Value out = Value::list({});
        for (const auto& e : v) out.items.push_back(Codec<T>::toValue(e));
        return out;
    }
    static bool fromValue(const Value& v, std::array<T, N>& out, ConvertContext& ctx, std::string& err) {
        if (v.kind != Value::Kind::List || v.items.size() != N) {
            err = "expected a list of " + std::to_string(N) + ", got " + v.toJson();
            return false;
        }
        for (size_t i = 0; i < N; ++i)
            if (!Codec<T>::fromValue(v.items[i], out[i], ctx, err)) {
                err = "item " + std::to_string(i) + ": " + err;
                return false;
            }
        return true;
    }
};

// Sets the fields a record value names on `obj` (a `record` instance),
// leaving out the field named `skip`; an unknown field is an error.
bool setRecordFields(const StructInfo& record, void* obj, const Value& v, ConvertContext& ctx, std::string& err,
                     const char* skip = nullptr);

// Types with a codec of their own; every other class type is a record.
template <class T>
struct HasOwnCodec : std::false_type {};
template <class T>
struct HasOwnCodec<std::vector<T>> : std::true_type {};
template <class T, size_t N>
struct HasOwnCodec<std::array<T, N>> : std::true_type {};
template <class T>
struct HasOwnCodec<Handle<T>> : std::true_type {};

// Records: any class type registered with Registry::addStruct.
template <class T>
struct Codec<T, std::enable_if_t<std::is_class_v<T> && std::is_default_constructible_v<T> &&
                                 !HasOwnCodec<T>::value>> {
    static const char* typeName() { return "record"; }
    static Value toValue(const T& v) {
        Value out;
        out.kind = Value::Kind::Record;
        if (const StructInfo* s = structInfo(typeid(T)))
            for (const auto& f : s->fields) out.fields.emplace_back(f.name, f.get(&v));
        return out;
    }
    static bool fromValue(const Value& v, T& out, ConvertContext& ctx, std::string& err) {
        const StructInfo* s = structInfo(typeid(T));
        if (!s) {
            err = "record type is not registered";
            return false;
        }
        if (v.kind != Value::Kind::Record) {
            err = "expected a record { ... } of " + s->name + ", got " + v.toJson();
            return false;
        }
        return setRecordFields(*s, &out, v, ctx, err);
    }
};

}  // namespace ty

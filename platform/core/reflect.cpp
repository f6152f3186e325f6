/*
 * Lets components be read, written and called by text names, and turns loosely typed Values into
 * typed data and back. A lookup starts at a component's ClassInfo, climbs the base chain to the
 * class that declares the member, casts the component to that class and hands over to the member's
 * own get, set or invoke. Conversions go through the Codec functions, which ask a ConvertContext
 * whenever a value names an entity path or a template; RuntimeContext answers from the running
 * world. The registry and the template loader are shared by the whole process, so classes must be
 * registered and a loader installed before they are needed. Refusals come back as false or null
 * with a text for the user.
 */
#include "platform/core/reflect.h"

#include <algorithm>

#include "platform/core/log.h"

namespace ty {

// ---- registry -----------------------------------------------------------------

Registry& Registry::instance() {
    static Registry r;
    return r;
}

// Registers a class under its name and type and returns the entry for the caller to fill in.
// Entries are held by pointer, so their addresses stay the same when the table grows.
ClassInfo& Registry::addClass(const std::string& name, std::type_index t) {
    auto& slot = byName_[name];
    // The old type key has to be erased while the entry still holds it; after the reset the type
    // is lost and the stale key would go on finding this entry.
    if (slot) {
        // Registered again (tests re-register): start afresh, in the same
        // place, since derived classes and live components point at it.
        byType_.erase(slot->type);
        *slot = ClassInfo{};
    } else {
        slot = std::make_unique<ClassInfo>();
    }
    slot->name = name;
    slot->type = t;
    // If the same type was registered under another name before, lookup by type now gives this
    // later entry, while both names still work.
    byType_[t] = slot.get();
    return *slot;
}

const ClassInfo* Registry::find(const std::string& name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}
const ClassInfo* Registry::find(std::type_index t) const {
    auto it = byType_.find(t);
    return it == byType_.end() ? nullptr : it->second;
}
const EnumInfo* Registry::findEnum(std::type_index t) const {
    auto it = enums_.find(t);
    return it == enums_.end() ? nullptr : &it->second;
}
const StructInfo* Registry::findStruct(std::type_index t) const {
    auto it = structs_.find(t);
    return it == structs_.end() ? nullptr : &it->second;
}
// The pointers belong to the registry; a later addClass of the same name empties and reuses the
// object behind them.
std::vector<const ClassInfo*> Registry::classes() const {
    std::vector<const ClassInfo*> out;
    for (auto& [n, c] : byName_) out.push_back(c.get());
    return out;
}

// The search goes from the class itself up to its bases, so a field in a derived class hides one
// of the same name further up. The owner is the class that declares the field, which callers need
// for the cast; it is left untouched when nothing is found.
const FieldInfo* Registry::findField(const ClassInfo* cls, const std::string& name, const ClassInfo** owner) const {
    for (const ClassInfo* c = cls; c; c = c->base)
        if (const FieldInfo* f = c->findField(name)) {
            if (owner) *owner = c;
            return f;
        }
    return nullptr;
}
const MethodInfo* Registry::findMethod(const ClassInfo* cls, const std::string& name, const ClassInfo** owner) const {
    for (const ClassInfo* c = cls; c; c = c->base)
        if (const MethodInfo* m = c->findMethod(name)) {
            if (owner) *owner = c;
            return m;
        }
    return nullptr;
}

// Looks only at the fields declared by this class; Registry::findField adds the bases. The result
// points into this class's own list, so it does not outlive a fresh registration of the class.
const FieldInfo* ClassInfo::findField(const std::string& n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}
const MethodInfo* ClassInfo::findMethod(const std::string& n) const {
    for (const auto& m : methods)
        if (m.name == n) return &m;
    return nullptr;
}
// A class counts as being itself, and an unknown name simply gives false. The overload below
// compares registry entries instead of names.
bool ClassInfo::isA(const std::string& className) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c->name == className) return true;
    return false;
}
bool ClassInfo::isA(const ClassInfo* other) const {
    for (const ClassInfo* c = this; c; c = c->base)
        if (c == other) return true;
    return false;
}

const EnumInfo* enumInfo(std::type_index t) { return Registry::instance().findEnum(t); }
const StructInfo* structInfo(std::type_index t) { return Registry::instance().findStruct(t); }

// When two names share one number the first listed wins. A number outside the list gives null, so
// callers must test the result.
const std::string* EnumInfo::nameOf(int v) const {
    for (const auto& [n, x] : values)
        if (x == v) return &n;
    return nullptr;
}
// The output is written only on a match; on false it keeps what it held.
bool EnumInfo::valueOf(const std::string& n, int& out) const {
    for (const auto& [name, x] : values)
        if (name == n) {
            out = x;
            return true;
        }
    return false;
}

// ---- fields and methods by name -------------------------------------------------

bool getField(Component& c, const std::string& field, Value& out, std::string& error) {
    const ClassInfo* cls = c.classInfo();
    const ClassInfo* owner = nullptr;
    const FieldInfo* f = cls ? Registry::instance().findField(cls, field, &owner) : nullptr;
    // The built-in switch is tried only after the registry, so a class that declares a field
    // called "enabled" gets its own. It also works for a component without class info.
    if (!f && field == "enabled") {
        out = Value::fromBool(c.enabled());
        return true;
    }
    if (!f) {
        error = c.className() + " has no field '" + field + "'";
        return false;
    }
    // The accessor expects a pointer to the class that declared the field, which need not be the
    // component's own class. The owner is set whenever a field was found, so it is not null here.
    out = f->get(owner->cast(&c));
    return true;
}

bool setField(Component& c, const std::string& field, const Value& v, ConvertContext& ctx, std::string& error) {
    const ClassInfo* cls = c.classInfo();
    const ClassInfo* owner = nullptr;
    const FieldInfo* f = cls ? Registry::instance().findField(cls, field, &owner) : nullptr;
    if (!f && field == "enabled") {
        // Every component can be switched on and off.
        bool on;
        // Only a real true or false is accepted: a number such as 1 is refused and the component
        // keeps its state.
        if (!Codec<bool>::fromValue(v, on, ctx, error)) return false;
        c.setEnabled(on);
        return true;
    }
    if (!f) {
        error = c.className() + " has no field '" + field + "'";
        return false;
    }
    return f->set(owner->cast(&c), v, ctx, error);
}

bool invokeMethod(Component& c, const std::string& method, const Value* arg, ConvertContext& ctx, std::string& error) {
    const ClassInfo* cls = c.classInfo();
    const ClassInfo* owner = nullptr;
    const MethodInfo* m = cls ? Registry::instance().findMethod(cls, method, &owner) : nullptr;
    if (!m) {
        error = c.className() + " has no method '" + method + "'";
        return false;
    }
    // A null argument counts as no argument, so it passes for a method without parameters. A
    // missing argument for a method that wants one is left to its invoke function to deal with.
    if (m->arity == 0 && arg && !arg->isNull()) {
        error = c.className() + "." + method + " takes no argument";
        return false;
    }
    return m->invoke(owner->cast(&c), arg, ctx, error);
}

bool invokeMethod(Component& c, const std::string& method, std::string& error) {
    RuntimeContext ctx;
    return invokeMethod(c, method, nullptr, ctx, error);
}

// ---- run-time references ------------------------------------------------------

namespace {
// Being local to a function, the loader is built on first use, so it can be installed from another
// file's static initialiser without depending on the order of initialisation.
TemplateLoader& templateLoader() {
    static TemplateLoader l;
    return l;
}

// Finds an entity by absolute path. "/A/B/C" splits into the root name "A" and the rest "B/C",
// which the root looks up itself; "/A" leaves the rest empty and gives the root. A path without
// the leading slash finds nothing.
Entity* findByPathFromRoots(const std::string& path) {
    std::string_view p = path;
    if (p.empty() || p.front() != '/') return nullptr;
    p.remove_prefix(1);
    size_t slash = p.find('/');
    std::string_view first = p.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : p.substr(slash + 1);
    for (Entity* r : world().roots()) {
        // Roots marked for destruction are passed over, so a path does not lead to an entity on
        // its way out.
        if (r->destroyMarked() || r->name() != first) continue;
        Entity* t = rest.empty() ? r : r->findChild(rest);
        // Several roots may share a name, so a root that lacks the rest of the path does not end
        // the search; the next one of that name is tried.
        if (t) return t;
    }
    return nullptr;
}
}  // namespace

void setTemplateLoader(TemplateLoader loader) { templateLoader() = std::move(loader); }

TemplateRef loadTemplate(const std::string& name, std::string& error) {
    if (!templateLoader()) {
        error = "no template library is installed";
        return {};
    }
    return templateLoader()(name, error);
}

Object* RuntimeContext::resolvePath(const Value& path, std::string& error) {
    Entity* e = findByPathFromRoots(path.text);
    if (!e) {
        error = "no entity at '" + path.text + "'";
        return nullptr;
    }
    // Without a component type the path means the entity itself; with one, it means that component
    // on the entity. A missing component sets the error and returns null.
    if (path.componentType.empty()) return e;
    Component* c = e->findComponentByClass(path.componentType);
    if (!c) error = "'" + path.text + "' has no " + path.componentType;
    return c;
}

TemplateRef RuntimeContext::loadTemplate(const std::string& name, std::string& error) {
    // The namespace must be spelled out: the bare name would find this method again and recurse
    // without end.
    return ty::loadTemplate(name, error);
}

// Turns a value into the id of an object the field can hold. The accepts test decides whether the
// type fits, while want serves for the entity case and the error texts. An exact fit is taken
// first; otherwise an entity and its components may stand in for each other.
bool resolveHandle(const Value& v, ConvertContext& ctx, const std::type_info& want, std::function<bool(Object*)> accepts,
                   ObjectId& out, std::string& err) {
    auto wantName = [&]() -> std::string {
        if (want == typeid(Entity)) return "entity";
        if (want == typeid(Component)) return "component";
        const ClassInfo* ci = Registry::instance().find(std::type_index(want));
        return ci ? ci->name : std::string("component of the field's type");
    };
    Object* o = nullptr;
    switch (v.kind) {
        case Value::Kind::Null: out = {}; return true;
        case Value::Kind::Object:
            o = findObject(v.object);
            if (!o) {
                out = {};
                return true;  // a destroyed object reads as none
            }
            break;
        case Value::Kind::Path:
            o = ctx.resolvePath(v, err);
            if (!o) return false;
            break;
        default: err = "expected a reference @/path or none, got " + v.toJson(); return false;
    }
    // This test comes before the conversions, so a component field given a fitting component keeps
    // exactly that one, even if its entity has others of the same type.
    if (accepts(o)) {
        out = o->id();
        return true;
    }
    if (want == typeid(Entity)) {
        // An entity field given a component takes the entity that the component sits on.
        if (auto* c = dynamic_cast<Component*>(o)) {
            out = c->entity().id();
            return true;
        }
    } else if (auto* e = dynamic_cast<Entity*>(o)) {
        // A component field given an entity takes the first fitting component in the entity's
        // order that is not marked for destruction.
        for (auto& c : e->components())
            if (!c->destroyMarked() && accepts(c.get())) {
                out = c->id();
                return true;
            }
        err = "'" + e->path() + "' has no " + wantName();
        return false;
    }
    err = "the reference is not a " + wantName();
    return false;
}

// ---- callback lists -----------------------------------------------------------

void CallbackList::invoke() const {
    RuntimeContext ctx;
    auto calls = persistent;  // a callback may change the list
    for (const auto& call : calls) {
        Component* target = call.target.get();
        // The target is looked up just before its call, so one destroyed by an earlier callback in
        // this round is skipped quietly.
        if (!target) continue;
        std::string err;
        // A failed call is logged and the loop goes on, so one bad entry does not stop the others.
        if (!invokeMethod(*target, call.method, call.argument.isNull() ? nullptr : &call.argument, ctx, err))
            log::error("button callback: " + err);
    }
    // Copied only after the persistent calls have run, so a function they add is still called in
    // this round; one added by the functions below waits for the next.
    auto fns = runtime_;
    for (auto& f : fns) f();
}

// Tells whether a persistent call with a live target of the class, or of one derived from it,
// names this method. A null arg matches whatever argument is stored. Functions added at run time
// are not considered, as they carry no names.
bool CallbackList::calls(const std::string& className, const std::string& method, const Value* arg) const {
    for (const auto& call : persistent) {
        Component* target = call.target.get();
        if (!target || call.method != method) continue;
        const ClassInfo* ci = target->classInfo();
        if (!ci || !ci->isA(className)) continue;
        if (arg && !valuesEqual(*arg, call.argument)) continue;
        return true;
    }
    return false;
}

// ---- codecs -------------------------------------------------------------------

bool setRecordFields(const StructInfo& record, void* obj, const Value& v, ConvertContext& ctx, std::string& err,
                     const char* skip) {
    // Fields are set in the order given, and those before a failure stay set, so a caller that
    // needs all or nothing must fill a temporary object. A name given twice ends with its later
    // value.
    for (const auto& [name, fv] : v.fields) {
        if (skip && name == skip) continue;
        const FieldInfo* f = nullptr;
        for (const auto& cand : record.fields)
            if (cand.name == name) f = &cand;
        if (!f) {
            err = "unknown field '" + name + "' of " + record.name;
            return false;
        }
        if (!f->set(obj, fv, ctx, err)) {
            // The field name goes in front of the error, so with records inside records the text
            // grows into a path to the bad value.
            err = name + ": " + err;
            return false;
        }
    }
    return true;
}

namespace codec {
bool number(const Value& v, double& out, std::string& err) {
    if (v.kind != Value::Kind::Number) {
        err = std::string("expected a number, got ") + kindName(v.kind) + " " + v.toJson();
        return false;
    }
    out = v.number;
    return true;
}
// Reads exactly n numbers, where n is 2 to 4 to match the component names below. On failure part
// of the output may already be written, so callers pass a local array and copy it only on success.
bool vector(const Value& v, float* out, int n, std::string& err) {
    if (v.kind != Value::Kind::List || static_cast<int>(v.items.size()) != n) {
        err = "expected " + std::to_string(n) + " numbers (" + (n == 2 ? "x, y" : n == 3 ? "x, y, z" : "x, y, z, w") +
              "), got " + v.toJson();
        return false;
    }
    static const char* const names[] = {"x", "y", "z", "w"};
    for (int i = 0; i < n; ++i) {
        double d;
        if (!number(v.items[i], d, err)) return false;
        // As for a float field: a number a float cannot hold is refused,
        // never turned into infinity.
        if (!std::isfinite(d) || std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max())) {
            err = std::string("the number ") + v.items[i].toJson() + " is out of range for " + names[i] + " in " +
                  v.toJson();
            return false;
        }
        out[i] = static_cast<float>(d);
    }
    return true;
}
}  // namespace codec

bool Codec<bool>::fromValue(const Value& v, bool& out, ConvertContext&, std::string& err) {
    if (v.kind != Value::Kind::Bool) {
        err = "expected true or false, got " + v.toJson();
        return false;
    }
    out = v.boolean;
    return true;
}

bool Codec<std::string>::fromValue(const Value& v, std::string& out, ConvertContext&, std::string& err) {
    switch (v.kind) {
        case Value::Kind::String:
        case Value::Kind::Word: out = v.text; return true;
        // A bare number is taken as text in its printed form, so such a value need not be quoted.
        case Value::Kind::Number: out = v.toJson(); return true;
        default: err = "expected text in quotes, got " + v.toJson(); return false;
    }
}

Value Codec<Vector2>::toValue(Vector2 v) { return Value::list({Value::fromNumber(v.x), Value::fromNumber(v.y)}); }
bool Codec<Vector2>::fromValue(const Value& v, Vector2& out, ConvertContext&, std::string& err) {
    float f[2];
    if (!codec::vector(v, f, 2, err)) return false;
    out = {f[0], f[1]};
    return true;
}

Value Codec<Vector3>::toValue(Vector3 v) {
    return Value::list({Value::fromNumber(v.x), Value::fromNumber(v.y), Value::fromNumber(v.z)});
}
bool Codec<Vector3>::fromValue(const Value& v, Vector3& out, ConvertContext&, std::string& err) {
    float f[3];
    if (!codec::vector(v, f, 3, err)) return false;
    out = {f[0], f[1], f[2]};
    return true;
}

// Rotations are written as three Euler angles, not as four raw components. Reading them back gives
// the same rotation up to rounding, though the components may differ in sign.
Value Codec<Quaternion>::toValue(Quaternion q) { return Codec<Vector3>::toValue(q.eulerAngles()); }
bool Codec<Quaternion>::fromValue(const Value& v, Quaternion& out, ConvertContext&, std::string& err) {
    float f[3];
    if (!codec::vector(v, f, 3, err)) {
        // Replaces the text from the vector reader, so the user learns that angles in degrees are
        // wanted.
        err = "expected Euler angles in degrees (x, y, z), got " + v.toJson();
        return false;
    }
    out = Quaternion::euler(f[0], f[1], f[2]);
    return true;
}

Value Codec<Color>::toValue(Color c) {
    return Value::list({Value::fromNumber(c.r), Value::fromNumber(c.g), Value::fromNumber(c.b), Value::fromNumber(c.a)});
}
bool Codec<Color>::fromValue(const Value& v, Color& out, ConvertContext&, std::string& err) {
    if (v.kind == Value::Kind::String) {
        if (Color::fromHex(v.text, out)) return true;
        err = "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", got " + v.toJson();
        return false;
    }
    if (v.kind == Value::Kind::List && (v.items.size() == 3 || v.items.size() == 4)) {
        // Alpha starts at 1, so three numbers give an opaque colour: (1, 0.5, 0) becomes 1, 0.5,
        // 0, 1.
        float f[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.items.size(); ++i) {
            double d;
            if (!codec::number(v.items[i], d, err)) return false;
            f[i] = static_cast<float>(d);
        }
        out = {f[0], f[1], f[2], f[3]};
        return true;
    }
    err = "expected a colour (r, g, b[, a]) or \"#RRGGBB\", got " + v.toJson();
    return false;
}

Value Codec<AssetRef>::toValue(const AssetRef& a) {
    // An empty name stands for no asset and is written as null, which fromValue turns back into an
    // empty reference.
    if (a.name.empty()) return Value::null();
    Value v;
    v.kind = Value::Kind::Asset;
    v.text = a.name;
    return v;
}
bool Codec<AssetRef>::fromValue(const Value& v, AssetRef& out, ConvertContext&, std::string& err) {
    if (v.isNull()) {
        out = {};
        return true;
    }
    if (v.kind == Value::Kind::Asset || v.kind == Value::Kind::String) {
        out.name = v.text;
        return true;
    }
    err = "expected asset(\"name\") or none, got " + v.toJson();
    return false;
}

Value Codec<TemplateRef>::toValue(const TemplateRef& t) {
    if (!t) return Value::null();
    Value v;
    v.kind = Value::Kind::Template;
    v.text = t.name();
    return v;
}
bool Codec<TemplateRef>::fromValue(const Value& v, TemplateRef& out, ConvertContext& ctx, std::string& err) {
    if (v.isNull()) {
        out = {};
        return true;
    }
    if (v.kind != Value::Kind::Template && v.kind != Value::Kind::String) {
        err = "expected template(\"Name\") or none, got " + v.toJson();
        return false;
    }
    // Loading happens during the conversion, so an unknown template is reported here and the field
    // keeps its old value. The error text is the one set by the context.
    TemplateRef t = ctx.loadTemplate(v.text, err);
    if (!t) return false;
    out = std::move(t);
    return true;
}

// Writes only the persistent calls; functions added at run time cannot be expressed as values. A
// target that is already destroyed is written as null.
Value Codec<CallbackList>::toValue(const CallbackList& l) {
    Value out = Value::list({});
    for (const auto& c : l.persistent) {
        Value r;
        r.kind = Value::Kind::Record;
        r.fields.emplace_back("target", c.target ? Value::fromObject(c.target.id()) : Value::null());
        r.fields.emplace_back("method", Value::fromString(c.method));
        r.fields.emplace_back("argument", c.argument);
        out.items.push_back(std::move(r));
    }
    return out;
}

bool Codec<CallbackList>::fromValue(const Value& v, CallbackList& out, ConvertContext& ctx, std::string& err) {
    if (v.kind != Value::Kind::List) {
        err = "expected a list of call(@/path:Type, Method[, argument]), got " + v.toJson();
        return false;
    }
    // Calls are gathered here and moved into the list only when every item has passed, so a bad
    // item leaves the old list whole. The run-time functions are not touched.
    std::vector<PersistentCall> calls;
    for (size_t i = 0; i < v.items.size(); ++i) {
        const Value& item = v.items[i];
        std::string where = "callback " + std::to_string(i) + ": ";
        const Value* target = item.kind == Value::Kind::Record ? item.field("target") : nullptr;
        const Value* method = item.kind == Value::Kind::Record ? item.field("method") : nullptr;
        if (!target || !method || (method->kind != Value::Kind::Word && method->kind != Value::Kind::String)) {
            err = where + "expected call(@/path:Type, Method[, argument])";
            return false;
        }
        Object* o = nullptr;
        if (target->kind == Value::Kind::Path) {
            o = ctx.resolvePath(*target, err);
            if (!o) {
                err = where + err;
                return false;
            }
        } else if (target->kind == Value::Kind::Object) {
            o = findObject(target->object);
        }
        // The cast gives null both for a missing object and for an entity, so a path without a
        // component type ends in the error below.
        auto* comp = dynamic_cast<Component*>(o);
        if (!comp) {
            err = where + "the target must name a component, as @/path:Type";
            return false;
        }
        const ClassInfo* cls = comp->classInfo();
        // Method and argument count are checked while loading, so a misspelt name shows up here
        // with its callback number and not first when the list is invoked.
        const MethodInfo* m = cls ? Registry::instance().findMethod(cls, method->text) : nullptr;
        if (!m) {
            err = where + comp->className() + " has no method '" + method->text + "'";
            return false;
        }
        const Value* arg = item.field("argument");
        bool hasArg = arg && !arg->isNull();
        if (m->arity == 1 && !hasArg) {
            err = where + comp->className() + "." + m->name + " needs an argument (" + m->argType + ")";
            return false;
        }
        if (m->arity == 0 && hasArg) {
            err = where + comp->className() + "." + m->name + " takes no argument";
            return false;
        }
        // The target is kept as a handle, not a pointer, so the list may outlive it.
        calls.push_back({Handle<Component>(comp), method->text, hasArg ? *arg : Value::null()});
    }
    out.persistent = std::move(calls);
    return true;
}

}  // namespace ty

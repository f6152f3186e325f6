#include "platform/automation/driver.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/core/entity.h"
#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/scene_file.h"
#include "platform/prefs/prefs.h"

namespace ty {
namespace {

// ---- words ---------------------------------------------------------------------

struct Word {
    std::string text;
    size_t begin;  // offset in the line
};

// Splits on spaces, keeping "quoted text" and bracketed groups whole.
std::vector<Word> splitWords(const std::string& line) {
    std::vector<Word> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        if (i >= line.size()) break;
        size_t start = i;
        int depth = 0;
        bool quoted = false;
        while (i < line.size()) {
            char c = line[i];
            if (quoted) {
                if (c == '\\' && i + 1 < line.size()) ++i;
                else if (c == '"') quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '[' || c == '{' || c == '(') {
                ++depth;
            } else if (c == ']' || c == '}' || c == ')') {
                if (depth > 0) --depth;
            } else if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
                break;
            }
            ++i;
        }
        out.push_back({line.substr(start, i - start), start});
    }
    return out;
}

std::string unquote(const std::string& s) {
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') {
        Value v;
        std::string err;
        if (data::parseValue(s, v, err) && v.kind == Value::Kind::String) return v.text;
        return s.substr(1, s.size() - 2);
    }
    return s;
}

// The index just past the "quoted text" that starts at s[i].
size_t skipQuoted(const std::string& s, size_t i) {
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '"') return i + 1;
    }
    return s.size();
}

// A value as a script writes it: a number, "text", true, [1, 2, 3], a bare
// word, or /A/B for an entity. Anything else is taken as plain text.
Value parseScriptValue(const std::string& raw) {
    std::string text = raw;
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start]))) ++start;
    text = text.substr(start);
    if (!text.empty() && text[0] == '/') {
        Value v;
        v.kind = Value::Kind::Path;
        size_t colon = text.rfind(':');
        if (colon != std::string::npos && colon > text.rfind('/')) {
            v.text = text.substr(0, colon);
            v.componentType = text.substr(colon + 1);
        } else {
            v.text = text;
        }
        return v;
    }
    Value v;
    std::string err;
    if (data::parseValue(text, v, err)) return v;
    return Value::fromString(text);
}

bool parseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}
bool parseInt(const std::string& s, long& out) {
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0';
}

// ---- property paths ------------------------------------------------------------

struct Segment {
    std::string name;
    std::vector<long> indices;
};

bool parseProperty(const std::string& text, std::vector<Segment>& out, std::string& err) {
    out.clear();
    size_t i = 0;
    while (i <= text.size()) {
        Segment seg;
        size_t start = i;
        while (i < text.size() && text[i] != '.' && text[i] != '[') ++i;
        seg.name = text.substr(start, i - start);
        while (i < text.size() && text[i] == '[') {
            size_t close = text.find(']', i);
            long k;
            if (close == std::string::npos || !parseInt(text.substr(i + 1, close - i - 1), k)) {
                err = "bad index in '" + text + "'";
                return false;
            }
            seg.indices.push_back(k);
            i = close + 1;
        }
        if (seg.name.empty()) {
            err = "empty name in property '" + text + "'";
            return false;
        }
        out.push_back(std::move(seg));
        if (i >= text.size()) break;
        if (text[i] != '.') {
            err = "unexpected '" + std::string(1, text[i]) + "' in property '" + text + "'";
            return false;
        }
        ++i;
    }
    return !out.empty();
}

const char* const kEntityProperties[] = {"name", "tag", "layer", "activeSelf", "activeInHierarchy", "position",
                                         "localPosition", "eulerAngles", "localEulerAngles", "localScale",
                                         "childCount", "parent", "path"};
bool isEntityProperty(const std::string& n) {
    for (const char* p : kEntityProperties)
        if (n == p) return true;
    return false;
}

Value entityProperty(Entity& e, const std::string& n) {
    Transform& t = e.transform();
    if (n == "name") return Value::fromString(e.name());
    if (n == "tag") return Value::fromString(e.tag());
    if (n == "layer") return Value::fromInt(e.layer());
    if (n == "activeSelf") return Value::fromBool(e.activeSelf());
    if (n == "activeInHierarchy") return Value::fromBool(e.activeInHierarchy());
    if (n == "position") return Codec<Vector3>::toValue(t.position());
    if (n == "localPosition") return Codec<Vector3>::toValue(t.localPosition());
    if (n == "eulerAngles") return Codec<Vector3>::toValue(t.eulerAngles());
    if (n == "localEulerAngles") return Codec<Vector3>::toValue(t.localEulerAngles());
    if (n == "localScale") return Codec<Vector3>::toValue(t.localScale());
    if (n == "childCount") return Value::fromInt(static_cast<int64_t>(e.children().size()));
    if (n == "parent") return e.parent() ? Value::fromObject(e.parent()->id()) : Value::null();
    if (n == "path") return Value::fromString(e.path());
    return Value::null();
}

bool setEntityProperty(Entity& e, const std::string& n, const Value& v, std::string& err) {
    RuntimeContext ctx;
    Transform& t = e.transform();
    if (n == "name" || n == "tag") {
        std::string s;
        if (!Codec<std::string>::fromValue(v, s, ctx, err)) return false;
        n == "name" ? e.setName(s) : e.setTag(s);
        return true;
    }
    if (n == "layer") {
        if (v.kind == Value::Kind::Number && v.integral && v.number >= 0 && v.number < layers::kCount) {
            e.setLayer(static_cast<int>(v.number));
            return true;
        }
        int i = (v.kind == Value::Kind::Word || v.kind == Value::Kind::String) ? layers::index(v.text) : -1;
        if (i < 0) {
            err = "unknown layer " + v.toJson();
            return false;
        }
        e.setLayer(i);
        return true;
    }
    if (n == "activeSelf") {
        bool on;
        if (!Codec<bool>::fromValue(v, on, ctx, err)) return false;
        e.setActive(on);
        return true;
    }
    Vector3 vec;
    if (n == "position" || n == "localPosition" || n == "eulerAngles" || n == "localEulerAngles" || n == "localScale") {
        if (!Codec<Vector3>::fromValue(v, vec, ctx, err)) return false;
        if (n == "position") t.setPosition(vec);
        else if (n == "localPosition") t.setLocalPosition(vec);
        else if (n == "eulerAngles") t.setEulerAngles(vec);
        else if (n == "localEulerAngles") t.setLocalEulerAngles(vec);
        else t.setLocalScale(vec);
        return true;
    }
    if (n == "parent") {
        Handle<Entity> p;
        if (!Codec<Handle<Entity>>::fromValue(v, p, ctx, err)) return false;
        e.setParent(p.get(), true);
        return true;
    }
    err = "'" + n + "' cannot be set";
    return false;
}

const char* const kComponentNames[] = {"x", "y", "z", "w"};
const char* const kColourNames[] = {"r", "g", "b", "a"};

bool readEntity(Entity& e, const std::vector<Segment>& segs, size_t i, Value& out, std::string& err);

bool applyIndices(Value& v, const Segment& seg, std::string& err) {
    for (long k : seg.indices) {
        if (v.kind != Value::Kind::List) {
            err = "'" + seg.name + "' is not a list";
            return false;
        }
        if (k < 0 || k >= static_cast<long>(v.items.size())) {
            err = "index " + std::to_string(k) + " is out of range for '" + seg.name + "' of size " +
                  std::to_string(v.items.size());
            return false;
        }
        Value item = v.items[static_cast<size_t>(k)];
        v = std::move(item);
    }
    return true;
}

// Goes on from a value along the remaining segments.
bool navigate(Value v, const std::vector<Segment>& segs, size_t i, Value& out, std::string& err) {
    if (i >= segs.size()) {
        out = std::move(v);
        return true;
    }
    const Segment& seg = segs[i];
    if (v.kind == Value::Kind::Object) {
        Object* o = findObject(v.object);
        if (auto* e = dynamic_cast<Entity*>(o)) return readEntity(*e, segs, i, out, err);
        if (auto* c = dynamic_cast<Component*>(o)) {
            Value f;
            std::string ferr;
            if (getField(*c, seg.name, f, ferr)) {
                if (!applyIndices(f, seg, err)) return false;
                return navigate(std::move(f), segs, i + 1, out, err);
            }
            return readEntity(c->entity(), segs, i, out, err);
        }
        v = Value::null();
    }
    if (v.isNull()) {
        err = "cannot read '" + seg.name + "' of none";
        return false;
    }
    if (v.kind == Value::Kind::List) {
        if (seg.name == "size" || seg.name == "Count" || seg.name == "Length") {
            return navigate(Value::fromInt(static_cast<int64_t>(v.items.size())), segs, i + 1, out, err);
        }
        for (int k = 0; k < 4; ++k)
            if ((seg.name == kComponentNames[k] || seg.name == kColourNames[k]) && k < static_cast<int>(v.items.size())) {
                Value item = v.items[static_cast<size_t>(k)];
                if (!applyIndices(item, seg, err)) return false;
                return navigate(std::move(item), segs, i + 1, out, err);
            }
    }
    if (v.kind == Value::Kind::Record) {
        if (const Value* f = v.field(seg.name)) {
            Value sub = *f;
            if (!applyIndices(sub, seg, err)) return false;
            return navigate(std::move(sub), segs, i + 1, out, err);
        }
    }
    err = "no '" + seg.name + "' in " + v.toJson();
    return false;
}

bool readEntity(Entity& e, const std::vector<Segment>& segs, size_t i, Value& out, std::string& err) {
    const Segment& seg = segs[i];
    if (isEntityProperty(seg.name)) {
        Value v = entityProperty(e, seg.name);
        if (!applyIndices(v, seg, err)) return false;
        return navigate(std::move(v), segs, i + 1, out, err);
    }
    Component* c = e.findComponentByClass(seg.name);
    if (!c) {
        if (!Registry::instance().find(seg.name)) err = "unknown property or component '" + seg.name + "'";
        else err = "'" + e.path() + "' has no " + seg.name;
        return false;
    }
    if (i + 1 >= segs.size()) {
        out = Value::fromObject(c->id());
        return true;
    }
    const Segment& field = segs[i + 1];
    Value v;
    if (!getField(*c, field.name, v, err)) return false;
    if (!applyIndices(v, field, err)) return false;
    return navigate(std::move(v), segs, i + 2, out, err);
}

// Writes `nv` at segs[i..] inside `v`. Sets `delegated` when the path went
// through a live object, which then took the write itself.
bool writeEntity(Entity& e, const std::vector<Segment>& segs, size_t i, const Value& nv, std::string& err);

bool writeInto(Value& v, const std::vector<Segment>& segs, size_t i, const Value& nv, bool& delegated,
               std::string& err) {
    if (i >= segs.size()) {
        v = nv;
        return true;
    }
    const Segment& seg = segs[i];
    if (v.kind == Value::Kind::Object) {
        Object* o = findObject(v.object);
        delegated = true;
        if (auto* e = dynamic_cast<Entity*>(o)) return writeEntity(*e, segs, i, nv, err);
        if (auto* c = dynamic_cast<Component*>(o)) {
            const ClassInfo* ci = c->classInfo();
            if (ci && (Registry::instance().findField(ci, seg.name) || seg.name == "enabled")) {
                Value f;
                if (!getField(*c, seg.name, f, err)) return false;
                std::vector<Segment> rest(segs.begin() + static_cast<long>(i), segs.end());
                rest[0].name = seg.name;
                bool inner = false;
                Value* target = &f;
                // Apply indices of this segment, then the rest.
                for (long k : seg.indices) {
                    if (target->kind != Value::Kind::List || k < 0 || k >= static_cast<long>(target->items.size())) {
                        err = "index " + std::to_string(k) + " is out of range for '" + seg.name + "'";
                        return false;
                    }
                    target = &target->items[static_cast<size_t>(k)];
                }
                if (!writeInto(*target, segs, i + 1, nv, inner, err)) return false;
                if (inner) return true;
                RuntimeContext ctx;
                return setField(*c, seg.name, f, ctx, err);
            }
            return writeEntity(c->entity(), segs, i, nv, err);
        }
        err = "cannot write '" + seg.name + "' of none";
        return false;
    }
    if (v.isNull()) {
        err = "cannot write '" + seg.name + "' of none";
        return false;
    }
    Value* target = nullptr;
    if (v.kind == Value::Kind::Record) {
        for (auto& [n, fv] : v.fields)
            if (n == seg.name) target = &fv;
    } else if (v.kind == Value::Kind::List) {
        for (int k = 0; k < 4; ++k)
            if ((seg.name == kComponentNames[k] || seg.name == kColourNames[k]) && k < static_cast<int>(v.items.size()))
                target = &v.items[static_cast<size_t>(k)];
    }
    if (!target) {
        err = "no '" + seg.name + "' to write in " + v.toJson();
        return false;
    }
    for (long k : seg.indices) {
        if (target->kind != Value::Kind::List || k < 0 || k >= static_cast<long>(target->items.size())) {
            err = "index " + std::to_string(k) + " is out of range for '" + seg.name + "'";
            return false;
        }
        target = &target->items[static_cast<size_t>(k)];
    }
    return writeInto(*target, segs, i + 1, nv, delegated, err);
}

bool writeEntity(Entity& e, const std::vector<Segment>& segs, size_t i, const Value& nv, std::string& err) {
    const Segment& seg = segs[i];
    if (isEntityProperty(seg.name)) {
        if (i + 1 == segs.size() && seg.indices.empty()) return setEntityProperty(e, seg.name, nv, err);
        Value v = entityProperty(e, seg.name);
        bool delegated = false;
        Segment self = seg;
        std::vector<Segment> rest(segs.begin() + static_cast<long>(i) + 1, segs.end());
        Value* target = &v;
        for (long k : seg.indices) {
            if (target->kind != Value::Kind::List || k < 0 || k >= static_cast<long>(target->items.size())) {
                err = "index out of range for '" + seg.name + "'";
                return false;
            }
            target = &target->items[static_cast<size_t>(k)];
        }
        if (!writeInto(*target, segs, i + 1, nv, delegated, err)) return false;
        return delegated ? true : setEntityProperty(e, seg.name, v, err);
    }
    Component* c = e.findComponentByClass(seg.name);
    if (!c) {
        if (!Registry::instance().find(seg.name)) err = "unknown property or component '" + seg.name + "'";
        else err = "'" + e.path() + "' has no " + seg.name;
        return false;
    }
    if (i + 1 >= segs.size()) {
        err = "name a field of " + seg.name + ", as " + seg.name + ".field";
        return false;
    }
    // Component.field names a field of the class, never a property of its
    // entity (that is what a handle to a component leads on to).
    const std::string& field = segs[i + 1].name;
    const ClassInfo* ci = c->classInfo();
    if (field != "enabled" && !(ci && Registry::instance().findField(ci, field))) {
        err = c->className() + " has no field '" + field + "'";
        return false;
    }
    Value comp = Value::fromObject(c->id());
    bool delegated = false;
    return writeInto(comp, segs, i + 1, nv, delegated, err);
}

// ---- selectors -----------------------------------------------------------------

struct Selector {
    enum class Base { Path, Name, Tag, Type, Action } base = Base::Path;
    std::string text;
    std::string cls, method;
    bool hasArg = false;
    Value arg;
    std::vector<std::pair<std::string, Value>> filters;
    long index = -1;
};

// A filter's property must be one an entity or a registered class has, so
// that a misspelt filter is an error rather than a selector matching nothing.
bool checkFilterProperty(const std::string& prop, std::string& err) {
    std::vector<Segment> segs;
    if (!parseProperty(prop, segs, err)) return false;
    const std::string& first = segs[0].name;
    if (isEntityProperty(first)) return true;
    const ClassInfo* ci = Registry::instance().find(first);
    if (!ci) {
        err = "unknown property or component '" + first + "' in a filter";
        return false;
    }
    if (segs.size() < 2) return true;
    const std::string& field = segs[1].name;
    if (field != "enabled" && !Registry::instance().findField(ci, field)) {
        err = ci->name + " has no field '" + field + "'";
        return false;
    }
    return true;
}

bool parseSelector(const std::string& word, Selector& sel, std::string& err) {
    std::string s = word;
    // Trailing [k].
    if (!s.empty() && s.back() == ']') {
        size_t open = s.rfind('[');
        long k;
        if (open != std::string::npos && parseInt(s.substr(open + 1, s.size() - open - 2), k)) {
            if (k < 0) {
                err = "bad index [" + std::to_string(k) + "] in '" + word + "': the first match is [0]";
                return false;
            }
            sel.index = k;
            s.erase(open);
        }
    }
    // Filters {Prop=value} follow the base; their values may hold braces,
    // brackets and quoted text of their own.
    size_t brace = std::string::npos;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '"') {
            i = skipQuoted(s, i);
            continue;
        }
        if (s[i] == '{') {
            brace = i;
            break;
        }
        ++i;
    }
    if (brace != std::string::npos) {
        const std::string filters = s.substr(brace);
        s.erase(brace);
        size_t i = 0;
        while (i < filters.size()) {
            if (filters[i] != '{') {
                err = "unexpected '" + filters.substr(i) + "' after the filters of '" + word + "'";
                return false;
            }
            int depth = 0;
            size_t j = i;
            while (j < filters.size()) {
                char c = filters[j];
                if (c == '"') {
                    j = skipQuoted(filters, j);
                    continue;
                }
                if (c == '{' || c == '[' || c == '(') ++depth;
                else if ((c == '}' || c == ']' || c == ')') && --depth == 0) break;
                ++j;
            }
            if (j >= filters.size()) {
                err = "a filter is not closed with '}' in '" + word + "'";
                return false;
            }
            std::string f = filters.substr(i + 1, j - i - 1);
            size_t eq = f.find('=');
            if (eq == std::string::npos) {
                err = "a filter reads {Property=value}, not {" + f + "}";
                return false;
            }
            std::string prop = f.substr(0, eq);
            while (!prop.empty() && std::isspace(static_cast<unsigned char>(prop.back()))) prop.pop_back();
            prop.erase(0, std::min(prop.size(), prop.find_first_not_of(" \t")));
            if (!checkFilterProperty(prop, err)) return false;
            sel.filters.push_back({prop, parseScriptValue(f.substr(eq + 1))});
            i = j + 1;
        }
    }
    auto take = [&](const char* prefix) {
        size_t n = std::strlen(prefix);
        if (s.compare(0, n, prefix) != 0) return false;
        sel.text = unquote(s.substr(n));
        return true;
    };
    if (take("name:")) sel.base = Selector::Base::Name;
    else if (take("tag:")) sel.base = Selector::Base::Tag;
    else if (take("type:")) sel.base = Selector::Base::Type;
    else if (take("action:")) {
        sel.base = Selector::Base::Action;
        std::string a = sel.text;
        size_t paren = a.find('(');
        if (paren != std::string::npos) {
            if (a.back() != ')') {
                err = "an action reads action:Class.method(ARG)";
                return false;
            }
            sel.hasArg = true;
            sel.arg = parseScriptValue(a.substr(paren + 1, a.size() - paren - 2));
            a.erase(paren);
        }
        size_t dot = a.find('.');
        if (dot == std::string::npos) {
            err = "an action reads action:Class.method";
            return false;
        }
        sel.cls = a.substr(0, dot);
        sel.method = a.substr(dot + 1);
        const ClassInfo* ci = Registry::instance().find(sel.cls);
        if (!ci) {
            err = "unknown class '" + sel.cls + "' in selector";
            return false;
        }
        if (!Registry::instance().findMethod(ci, sel.method)) {
            err = sel.cls + " has no method '" + sel.method + "'";
            return false;
        }
    } else {
        sel.text = unquote(s);
        if (sel.text.empty() || sel.text[0] != '/') {
            err = "unknown selector '" + word + "' (expected /Path, name:, tag:, type: or action:)";
            return false;
        }
    }
    if (sel.base == Selector::Base::Type && !Registry::instance().find(sel.text)) {
        err = "unknown class '" + sel.text + "' in selector";
        return false;
    }
    return true;
}

void matchPath(Entity& e, const std::vector<std::string>& parts, size_t i, std::vector<Entity*>& out) {
    if (e.name() != parts[i]) return;
    if (i + 1 == parts.size()) {
        out.push_back(&e);
        return;
    }
    for (Entity* c : e.children())
        if (!c->destroyMarked()) matchPath(*c, parts, i + 1, out);
}

const CallbackList* buttonList(Component& c) {
    for (const ClassInfo* ci = c.classInfo(); ci; ci = ci->base)
        if (ci->buttonCallbacks) return ci->buttonCallbacks(&c);
    return nullptr;
}

bool valueMatches(const Value& actual, const Value& expected);

std::vector<Entity*> resolve(const Selector& sel, std::string& err) {
    std::vector<Entity*> found;
    World& w = world();
    switch (sel.base) {
        case Selector::Base::Path: {
            // A name in the path may be quoted: /Yard/"Big Truck".
            std::vector<std::string> parts;
            std::string part;
            const std::string& p = sel.text;
            for (size_t i = 1; i < p.size();) {
                if (p[i] == '"') {
                    size_t end = skipQuoted(p, i);
                    part += unquote(p.substr(i, end - i));
                    i = end;
                } else if (p[i] == '/') {
                    parts.push_back(std::move(part));
                    part.clear();
                    ++i;
                } else {
                    part += p[i++];
                }
            }
            if (!part.empty()) parts.push_back(std::move(part));
            if (parts.empty()) break;
            for (Entity* r : w.roots())
                if (!r->destroyMarked()) matchPath(*r, parts, 0, found);
            break;
        }
        case Selector::Base::Name:
        case Selector::Base::Tag:
            w.visit([&](Entity& e) {
                if ((sel.base == Selector::Base::Name ? e.name() : e.tag()) == sel.text) found.push_back(&e);
                return true;
            });
            break;
        case Selector::Base::Type:
            w.visit([&](Entity& e) {
                if (e.findComponentByClass(sel.text)) found.push_back(&e);
                return true;
            });
            break;
        case Selector::Base::Action:
            w.visit([&](Entity& e) {
                if (!e.activeInHierarchy()) return true;
                for (auto& c : e.components()) {
                    if (!c->isActiveAndEnabled()) continue;
                    const CallbackList* list = buttonList(*c);
                    if (list && list->calls(sel.cls, sel.method, sel.hasArg ? &sel.arg : nullptr)) {
                        found.push_back(&e);
                        return false;
                    }
                }
                return true;
            });
            break;
    }
    if (!sel.filters.empty()) {
        std::vector<Entity*> kept;
        for (Entity* e : found) {
            bool all = true;
            for (const auto& [prop, want] : sel.filters) {
                std::vector<Segment> segs;
                Value v;
                std::string ferr;
                if (!parseProperty(prop, segs, ferr) || !readEntity(*e, segs, 0, v, ferr) || !valueMatches(v, want)) {
                    all = false;
                    break;
                }
            }
            if (all) kept.push_back(e);
        }
        found = std::move(kept);
    }
    if (sel.index >= 0) {
        if (sel.index >= static_cast<long>(found.size())) {
            err = "index [" + std::to_string(sel.index) + "] but only " + std::to_string(found.size()) + " match";
            return {};
        }
        return {found[static_cast<size_t>(sel.index)]};
    }
    return found;
}

// ---- comparing -----------------------------------------------------------------

bool valueMatches(const Value& actual, const Value& expected) {
    if (valuesEqual(actual, expected)) return true;
    // A bare word in a script stands for text ("Game1Menu"), an enum name or
    // a layer: compare it as text.
    if (expected.kind == Value::Kind::Word && actual.kind == Value::Kind::String) return actual.text == expected.text;
    // Layers read as numbers; a script may name them.
    if (expected.kind == Value::Kind::Word && actual.kind == Value::Kind::Number && actual.integral)
        return layers::index(expected.text) == static_cast<int>(actual.number);
    return false;
}

bool asNumber(const Value& v, double& out) {
    if (v.kind != Value::Kind::Number) return false;
    out = v.number;
    return true;
}

std::string textOf(const Value& v) {
    if (v.kind == Value::Kind::String || v.kind == Value::Kind::Word) return v.text;
    return v.toJson();
}

bool compareValues(const Value& a, const std::string& op, const Value& b, std::string& err) {
    if (op == "==") return valueMatches(a, b);
    if (op == "!=") return !valueMatches(a, b);
    if (op == "~=") return valuesNear(a, b, 1e-4) || valueMatches(a, b);
    if (op == "contains") {
        if (a.kind == Value::Kind::String) return a.text.find(textOf(b)) != std::string::npos;
        if (a.kind == Value::Kind::List) {
            for (const Value& item : a.items) {
                if (valueMatches(item, b)) return true;
                if (item.kind == Value::Kind::String && (b.kind == Value::Kind::String || b.kind == Value::Kind::Word) &&
                    item.text.find(b.text) != std::string::npos)
                    return true;
            }
            return false;
        }
        err = "'contains' needs text or a list on the left, got " + a.toJson();
        return false;
    }
    double x, y;
    if (!asNumber(a, x) || !asNumber(b, y)) {
        err = "'" + op + "' compares numbers, got " + a.toJson() + " and " + b.toJson();
        return false;
    }
    // As with ==, numbers that are the same float are equal: a float field
    // holding 0.1 is <= 0.1 and not < 0.1.
    const bool same = x == y || static_cast<float>(x) == static_cast<float>(y);
    if (op == "<") return x < y && !same;
    if (op == "<=") return x <= y || same;
    if (op == ">") return x > y && !same;
    if (op == ">=") return x >= y || same;
    err = "unknown comparison '" + op + "'";
    return false;
}

bool isOperator(const std::string& w) {
    return w == "==" || w == "!=" || w == "<" || w == "<=" || w == ">" || w == ">=" || w == "~=" || w == "contains";
}

Value listOf(const std::vector<std::string>& lines) {
    Value v = Value::list({});
    for (const auto& l : lines) v.items.push_back(Value::fromString(l));
    return v;
}

}  // namespace

// ---- commands --------------------------------------------------------------------

namespace {
// The first entity a selector picks; false with a message naming it.
bool selectFirst(const std::string& word, Entity*& out, std::string& error) {
    Selector sel;
    std::string err;
    if (!parseSelector(word, sel, err)) {
        error = err;
        return false;
    }
    auto found = resolve(sel, err);
    if (found.empty()) {
        error = err.empty() ? "nothing matches '" + word + "'" : err + " ('" + word + "')";
        return false;
    }
    out = found.front();
    return true;
}
}  // namespace

Driver::Result Driver::query(const std::vector<std::string>& w, size_t b, size_t e) {
    Result r;
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    size_t n = e - b;
    if (n == 0) return fail("expected a command");
    const std::string& cmd = w[b];
    auto selectOne = [&](const std::string& word, Entity*& out) {
        if (!selectFirst(word, out, r.error)) {
            r.ok = false;
            return false;
        }
        return true;
    };
    if (cmd == "count") {
        if (n != 2) return fail("usage: count SELECTOR");
        Selector sel;
        std::string err;
        if (!parseSelector(w[b + 1], sel, err)) return fail(err);
        auto found = resolve(sel, err);
        if (!err.empty() && sel.index < 0) return fail(err);
        r.value = Value::fromInt(static_cast<int64_t>(found.size()));
        return r;
    }
    if (cmd == "get") {
        if (n != 3) return fail("usage: get SELECTOR PROPERTY");
        Entity* ent;
        if (!selectOne(w[b + 1], ent)) return r;
        std::vector<Segment> segs;
        std::string err;
        if (!parseProperty(w[b + 2], segs, err) || !readEntity(*ent, segs, 0, r.value, err)) return fail(err);
        return r;
    }
    if (cmd == "scene") {
        r.value.kind = Value::Kind::Record;
        r.value.fields.emplace_back("name", Value::fromString(world().sceneName()));
        r.value.fields.emplace_back("index", Value::fromInt(world().sceneBuildIndex()));
        return r;
    }
    if (cmd == "prefs") {
        if (n != 3 || w[b + 1] != "get") return fail("usage: prefs get KEY | prefs set KEY INTEGER");
        r.value = Value::fromInt(preferences().getInt(unquote(w[b + 2])));
        return r;
    }
    if (cmd == "sounds" || cmd == "ads") {
        r.value = listOf(host_.take(cmd));
        return r;
    }
    if (cmd == "log") {
        std::vector<std::string> lines;
        for (auto& l : log::take()) lines.push_back(l.text);
        r.value = listOf(lines);
        return r;
    }
    if (cmd == "layout") {
        if (n > 2) return fail("usage: layout [SELECTOR]");
        Entity* under = nullptr;
        if (n == 2 && !selectOne(w[b + 1], under)) return r;
        std::vector<std::string> faults;
        std::string err;
        if (!host_.layoutFaults(under, faults, err)) return fail(err);
        r.value = listOf(faults);
        return r;
    }
    return fail("'" + cmd + "' is not a reading command");
}

Driver::Result Driver::execute(const std::vector<std::string>& w, const std::string& line) {
    Result r;
    auto fail = [&](std::string msg) {
        r.ok = false;
        r.error = std::move(msg);
        return r;
    };
    const std::string& cmd = w[0];
    const size_t n = w.size();
    auto selectOne = [&](const std::string& word, Entity*& out) {
        if (!selectFirst(word, out, r.error)) {
            r.ok = false;
            return false;
        }
        return true;
    };
    auto rest = [&](size_t from) {
        std::vector<Word> words = splitWords(line);
        return from < words.size() ? line.substr(words[from].begin) : std::string();
    };
    auto stepFrames = [&](long frames) {
        for (long i = 0; i < frames && !world().quitRequested(); ++i) host_.step();
        r.value = Value::fromNumber(time::sinceStart());
    };
    auto framesFor = [&](float seconds) {
        float dt = host_.frameTime();
        return static_cast<long>(std::ceil(seconds / dt - 1e-4));
    };

    if (cmd == "count" || cmd == "get" || cmd == "scene" || cmd == "sounds" || cmd == "ads" || cmd == "log" ||
        cmd == "layout" || (cmd == "prefs" && n >= 2 && w[1] == "get"))
        return query(w, 0, n);

    if (cmd == "expect") {
        size_t op = 0;
        for (size_t i = 2; i < n; ++i)
            if (isOperator(w[i])) {
                op = i;
                break;
            }
        if (op == 0 || op + 1 >= n) {
            ++failed_;
            return fail("usage: expect QUERY OP VALUE, with OP one of == != < <= > >= ~= contains");
        }
        Result q = query(w, 1, op);
        if (!q.ok) {
            ++failed_;
            return q;
        }
        Value want = parseScriptValue(rest(op + 1));
        std::string err;
        bool pass = compareValues(q.value, w[op], want, err);
        if (!err.empty()) {
            ++failed_;
            return fail(err);
        }
        if (!pass) {
            ++failed_;
            return fail("expected " + w[op] + " " + want.toJson() + ", got " + q.value.toJson());
        }
        ++passed_;
        r.value = q.value;
        return r;
    }
    if (cmd == "set") {
        if (n < 4) return fail("usage: set SELECTOR PROPERTY VALUE");
        Entity* ent;
        if (!selectOne(w[1], ent)) return r;
        std::vector<Segment> segs;
        std::string err;
        if (!parseProperty(w[2], segs, err)) return fail(err);
        Value v = parseScriptValue(rest(3));
        if (!writeEntity(*ent, segs, 0, v, err)) return fail(err);
        readEntity(*ent, segs, 0, r.value, err);
        return r;
    }
    if (cmd == "call") {
        if (n < 3) return fail("usage: call SELECTOR Component.method [ARG]");
        Entity* ent;
        if (!selectOne(w[1], ent)) return r;
        size_t dot = w[2].find('.');
        if (dot == std::string::npos) return fail("name the method as Component.method");
        std::string cls = w[2].substr(0, dot), method = w[2].substr(dot + 1);
        Component* c = ent->findComponentByClass(cls);
        if (!c) return fail(Registry::instance().find(cls) ? "'" + ent->path() + "' has no " + cls : "unknown class '" + cls + "'");
        RuntimeContext ctx;
        std::string err;
        Value arg;
        if (n > 3) arg = parseScriptValue(rest(3));
        if (!invokeMethod(*c, method, n > 3 ? &arg : nullptr, ctx, err)) return fail(err);
        return r;
    }
    if (cmd == "step") {
        if (n != 1) return fail("usage: step (one frame); frames N for more");
        stepFrames(1);
        return r;
    }
    if (cmd == "frames") {
        long k;
        if (n != 2 || !parseInt(w[1], k) || k < 0) return fail("usage: frames N");
        stepFrames(k);
        return r;
    }
    if (cmd == "wait") {
        float s;
        if (n != 2 || !parseFloat(w[1], s) || s < 0) return fail("usage: wait SECONDS");
        stepFrames(framesFor(s));
        return r;
    }
    if (cmd == "load") {
        if (n != 2) return fail("usage: load SCENE");
        std::string name = unquote(w[1]);
        if (!world().loadScene(name)) return fail("scene '" + name + "' is not in the build order");
        host_.step();  // the load happens at the end of this frame
        if (world().sceneName() != name) {
            std::string why;
            for (auto it = log::lines().rbegin(); it != log::lines().rend(); ++it)
                if (it->level == LogLevel::Error) {
                    why = it->text;
                    break;
                }
            return fail("scene '" + name + "' failed to load: " + why);
        }
        host_.step();  // its first frame
        return query({"scene"}, 0, 1);
    }
    if (cmd == "prefs") {
        long v;
        if (n == 4 && w[1] == "set" && parseInt(w[3], v)) {
            if (v < INT32_MIN || v > INT32_MAX) return fail("a preference is a 32-bit integer");
            preferences().setInt(unquote(w[2]), static_cast<int32_t>(v));
            r.value = Value::fromInt(v);
            return r;
        }
        return fail("usage: prefs get KEY | prefs set KEY INTEGER");
    }
    if (cmd == "seed") {
        long v;
        if (n != 2 || !parseInt(w[1], v)) return fail("usage: seed N");
        random::seed(static_cast<uint64_t>(v));
        return r;
    }
    if (cmd == "screenshot") {
        if (n != 2) return fail("usage: screenshot FILE");
        std::string err;
        if (!host_.screenshot(unquote(w[1]), err)) return fail(err);
        return r;
    }
    if (cmd == "screen") {
        long width, height;
        if (n != 3 || !parseInt(w[1], width) || !parseInt(w[2], height) || width < 64 || height < 64 || width > 8192 ||
            height > 8192)
            return fail("usage: screen WIDTH HEIGHT (pixels, 64 to 8192)");
        std::string err;
        if (!host_.resize(static_cast<int>(width), static_cast<int>(height), err)) return fail(err);
        host_.step();  // a frame laid out for the new size
        return r;
    }
    if (cmd == "quit") {
        quit_ = true;
        return r;
    }
    if (cmd == "pointer") {
        std::string err;
        float x, y;
        if (n == 4 && (w[1] == "down" || w[1] == "move" || w[1] == "up") && parseFloat(w[2], x) && parseFloat(w[3], y)) {
            if (!host_.pointer(w[1], x, y, err)) return fail(err);
            return r;
        }
        if (n == 5 && w[1] == "world") {
            Value p = parseScriptValue("[" + w[2] + "," + w[3] + "," + w[4] + "]");
            if (!host_.worldToScreen(p, x, y, err) || !host_.pointer("move", x, y, err)) return fail(err);
            r.value = Value::list({Value::fromNumber(x), Value::fromNumber(y)});
            return r;
        }
        return fail("usage: pointer down|move|up X Y | pointer world X Y Z");
    }
    if (cmd == "hold") {
        float s;
        if (n != 2 || !parseFloat(w[1], s) || s < 0) return fail("usage: hold SECONDS");
        std::string err;
        if (!host_.pointer("hold", 0, 0, err)) return fail(err);
        stepFrames(framesFor(s));
        if (!host_.pointer("release", 0, 0, err)) return fail(err);
        return r;
    }
    if (cmd == "press" || cmd == "tap") {
        if (n != 2) return fail("usage: " + cmd + " SELECTOR");
        Entity* ent;
        if (!selectOne(w[1], ent)) return r;
        std::string err;
        if (cmd == "press") {
            if (!host_.press(*ent, err)) return fail(err);
            return r;
        }
        float x, y;
        Value p = Codec<Vector3>::toValue(ent->transform().position());
        if (!host_.worldToScreen(p, x, y, err) || !host_.pointer("down", x, y, err)) return fail(err);
        host_.step();
        if (!host_.pointer("up", x, y, err)) return fail(err);
        host_.step();
        return r;
    }
    if (cmd == "drag") {
        // drag SEL X Z [X Z ...] over SECONDS
        if (n < 6 || w[n - 2] != "over") return fail("usage: drag SELECTOR X Z [X Z ...] over SECONDS");
        Entity* ent;
        if (!selectOne(w[1], ent)) return r;
        float seconds;
        if (!parseFloat(w[n - 1], seconds) || seconds < 0) return fail("drag: bad duration '" + w[n - 1] + "'");
        std::vector<Vector3> points;
        float y0 = ent->transform().position().y;
        for (size_t i = 2; i + 1 < n - 2; i += 2) {
            float x, z;
            if (!parseFloat(w[i], x) || !parseFloat(w[i + 1], z)) return fail("drag: bad point " + w[i] + " " + w[i + 1]);
            points.push_back({x, y0, z});
        }
        if ((n - 4) % 2 != 0 || points.empty()) return fail("drag: points come in X Z pairs");
        std::string err;
        float sx, sy;
        if (!host_.worldToScreen(Codec<Vector3>::toValue(ent->transform().position()), sx, sy, err) ||
            !host_.pointer("down", sx, sy, err))
            return fail(err);
        host_.step();
        // Walk the polyline at an even speed over the given time.
        std::vector<Vector3> path{ent->transform().position()};
        path.insert(path.end(), points.begin(), points.end());
        float total = 0;
        for (size_t i = 1; i < path.size(); ++i) total += distance(path[i - 1], path[i]);
        long frames = std::max(1L, framesFor(seconds));
        for (long f = 1; f <= frames; ++f) {
            float target = total * static_cast<float>(f) / static_cast<float>(frames);
            Vector3 at = path.back();
            float acc = 0;
            for (size_t i = 1; i < path.size(); ++i) {
                float seg = distance(path[i - 1], path[i]);
                if (acc + seg >= target && seg > 0) {
                    at = lerp(path[i - 1], path[i], (target - acc) / seg);
                    break;
                }
                acc += seg;
            }
            float x, y;
            if (!host_.worldToScreen(Codec<Vector3>::toValue(at), x, y, err) || !host_.pointer("move", x, y, err))
                return fail(err);
            host_.step();
        }
        float ex, ey;
        host_.worldToScreen(Codec<Vector3>::toValue(path.back()), ex, ey, err);
        host_.pointer("up", ex, ey, err);
        host_.step();
        return r;
    }
    if (cmd == "touches") {
        long k;
        std::string err;
        if (n != 2 || !parseInt(w[1], k) || k < 0 || k > 10) return fail("usage: touches N (0 to 10)");
        if (!host_.touches(static_cast<int>(k), err)) return fail(err);
        return r;
    }
    if (cmd == "key") {
        long code;
        std::string err;
        if (n != 3 || (w[1] != "down" && w[1] != "up") || !parseInt(w[2], code)) return fail("usage: key down|up CODE");
        if (!host_.key(w[1] == "down", static_cast<int>(code), err)) return fail(err);
        return r;
    }
    if (cmd == "axis") {
        float v;
        std::string err;
        if (n != 3 || !parseFloat(w[2], v)) return fail("usage: axis NAME VALUE");
        if (!host_.axis(unquote(w[1]), v, err)) return fail(err);
        return r;
    }
    if (cmd == "joystick") {
        float v;
        std::string err;
        if (n != 2 || !parseFloat(w[1], v)) return fail("usage: joystick VALUE");
        if (!host_.joystick(v, err)) return fail(err);
        return r;
    }
    return fail("unknown command '" + cmd + "'");
}

void Driver::print(const Result& r) {
    std::string out = r.ok ? "{\"ok\":true,\"value\":" + r.value.toJson() + "}"
                           : "{\"ok\":false,\"error\":" + jsonEscape("line " + std::to_string(lineNo_) + ": " + r.error) + "}";
    std::fputs(out.c_str(), out_);
    std::fputc('\n', out_);
    std::fflush(out_);
}

bool Driver::runLine(const std::string& raw) {
    ++lineNo_;
    if (quit_) return false;
    std::string line = raw;
    // A '#' outside quotes starts a comment.
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '"') {
            i = skipQuoted(line, i);
        } else if (line[i] == '#') {
            line.erase(i);
            break;
        } else {
            ++i;
        }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto words = splitWords(line);
    if (words.empty()) return true;
    std::vector<std::string> w;
    for (auto& x : words) w.push_back(x.text);
    Result r = execute(w, line);
    if (!r.ok) hadError_ = true;
    print(r);
    return !quit_;
}

int Driver::finish() {
    std::fprintf(out_, "%d passed, %d failed\n", passed_, failed_);
    std::fflush(out_);
    return (failed_ > 0 || hadError_) ? 1 : 0;
}

int Driver::runScript(std::istream& in) {
    std::string line;
    while (std::getline(in, line))
        if (!runLine(line)) break;
    return finish();
}

}  // namespace ty

/*
 * Runs a line-based script against the live world. A line is cut into words, looked up in a static
 * command table, checked for its argument count and handed to a Driver handler, whose Result is
 * printed as one JSON object. Handlers find entities through selectors and reach values through
 * property paths; both report trouble by a return value plus a message, so a bad line is answered
 * and the script goes on. Frames, input and screen geometry are asked of host_. The line number,
 * the quit and error flags and the pass and fail counts last from line to line, and finish(),
 * called after the last one, turns them into the exit code.
 */
#include "platform/automation/driver.h"

#include <algorithm>
#include <cerrno>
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
    // Still carries its quotes and backslashes; unquote or parseScriptValue takes them off later,
    // where a command wants the plain text.
    std::string text;
    size_t begin;  // offset in the line
};

// Splits on spaces, keeping "quoted text" and bracketed groups whole.
std::vector<Word> splitWords(const std::string& line) {
    std::vector<Word> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
        // Trailing spaces end here, so the text after the last word never yields an empty word.
        if (i >= line.size()) break;
        size_t start = i;
        // Counts the three kinds of bracket together: what matters is how many are open, not which
        // kind closes which.
        int depth = 0;
        bool quoted = false;
        while (i < line.size()) {
            char c = line[i];
            if (quoted) {
                // Passes over the backslash here and the character after it at the end of the
                // loop, so an escaped quote does not end the quoted text.
                if (c == '\\' && i + 1 < line.size()) ++i;
                else if (c == '"') quoted = false;
            } else if (c == '"') {
                quoted = true;
            } else if (c == '[' || c == '{' || c == '(') {
                ++depth;
            } else if (c == ']' || c == '}' || c == ')') {
                // A stray closing bracket stays part of the word. Letting depth go below 0 would
                // keep the depth == 0 test from holding again, and the following spaces would be
                // swallowed.
                if (depth > 0) --depth;
            } else if (depth == 0 && std::isspace(static_cast<unsigned char>(c))) {
                break;
            }
            ++i;
        }
        // An unclosed quote or bracket is no error here: the word simply runs to the end of the
        // line. For `get /A  tag` the words begin at 0, 4 and 8, so the double space still shows
        // in the offsets.
        out.push_back({line.substr(start, i - start), start});
    }
    return out;
}

// Leaves the escapes to the value parser. When the parser refuses the text or makes something
// other than a string of it, just the two outer quotes are cut off. Text without a quote at both
// ends comes back unchanged, and so does a single quote mark, which the size test keeps from
// counting as both ends.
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
    // The first ++i steps over the opening quote, and a backslash takes the next character with
    // it. For `"a"b` starting at 0 the result is 3, the index of the b.
    for (++i; i < s.size(); ++i) {
        if (s[i] == '\\') ++i;
        else if (s[i] == '"') return i + 1;
    }
    // No closing quote was found, so the whole rest counts as quoted. size() is returned and not
    // i, because a backslash at the very end pushes i one past it.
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
    // A leading slash settles the kind before the value parser is asked, so a path needs no quotes
    // in a script.
    if (!text.empty() && text[0] == '/') {
        Value v;
        v.kind = Value::Kind::Path;
        size_t colon = text.rfind(':');
        // A colon counts only after the last slash. /Yard/Truck:Engine becomes the path
        // /Yard/Truck with component type Engine, while /A:b/C keeps its colon as part of a name
        // and gets no component type.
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
    // The parser's message is dropped on purpose: text it cannot read becomes a string, so this
    // function has no failure to report.
    if (data::parseValue(text, v, err)) return v;
    return Value::fromString(text);
}

// Accepts s only when strtof used it up: `1.5x` stops at the x and is refused. isfinite turns away
// `inf`, `nan` and numbers too big for a float, which strtof returns as infinity. The empty test
// is needed because strtof stops at once on an empty string, where *end is '\0' as well. out is
// written even when the result is false.
bool parseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !s.empty() && end && *end == '\0' && std::isfinite(out);
}
// A whole number that fits a long; one with more digits is no number.
bool parseInt(const std::string& s, long& out) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would otherwise refuse a good number.
    errno = 0;
    out = std::strtol(s.c_str(), &end, 10);
    return !s.empty() && end && *end == '\0' && errno != ERANGE;
}

// ---- property paths ------------------------------------------------------------

struct Segment {
    // The text up to the next dot or opening bracket; parseProperty refuses an empty one.
    std::string name;
    // Applied from left to right after the name is looked up: `items[2][0]` holds 2 and then 0.
    std::vector<long> indices;
};

// Cuts a path at its dots and gives each name the [k] that follow it: `Mover.points[1].x` becomes
// Mover, points with index 1, and x. A negative index parses here and is refused when it meets the
// list, whose size is not known yet. After a true return there is at least one segment, which
// readEntity and writeEntity rely on. After a false one, out may hold the segments read so far.
bool parseProperty(const std::string& text, std::vector<Segment>& out, std::string& err) {
    out.clear();
    size_t i = 0;
    // The <= gives one more round after a trailing dot, so `position.` fails with an empty name
    // instead of passing as `position`. It also makes an empty text fail with that message.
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
        // Reached with another character only behind a closing bracket, as in `a[0]b`; the scan
        // for the name stops at nothing but a dot or a bracket.
        if (text[i] != '.') {
            err = "unexpected '" + std::string(1, text[i]) + "' in property '" + text + "'";
            return false;
        }
        ++i;
    }
    return !out.empty();
}

// These names win over component classes, because readEntity and writeEntity ask this list first.
// A name added here needs a branch in entityProperty as well, or it reads as null.
const char* const kEntityProperties[] = {"name", "tag", "layer", "activeSelf", "activeInHierarchy", "position",
                                         "localPosition", "eulerAngles", "localEulerAngles", "localScale",
                                         "childCount", "parent", "path"};
bool isEntityProperty(const std::string& n) {
    for (const char* p : kEntityProperties)
        if (n == p) return true;
    return false;
}

// Builds a new value on each call. Changing part of it, such as the x of a position, does nothing
// to the entity until the whole goes back through setEntityProperty, which is how writeEntity uses
// the pair.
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
    // A handle, not a name, so that a path can go on through it: `parent.parent.name` climbs two
    // levels. A root gives null, and navigate then reports a read of none.
    if (n == "parent") return e.parent() ? Value::fromObject(e.parent()->id()) : Value::null();
    if (n == "path") return Value::fromString(e.path());
    return Value::null();
}

// Converts the value first and calls the setter only if that worked, so a value of the wrong kind
// leaves the entity as it was. activeInHierarchy, childCount and path can be read but have no
// branch here, and end in the message that they cannot be set.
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
        // A number has to be whole and from 0 to kCount - 1. Any other number, such as 2.5 or -1,
        // goes on to the name lookup, gets -1 there because it is neither word nor text, and ends
        // in the error.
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

// The position in a name table is the index in the list: `z` and `b` both mean item 2. Both places
// that search the tables also ask that the item exists, so `w` on a list of three is an unknown
// name and not a read past the end.
const char* const kComponentNames[] = {"x", "y", "z", "w"};
const char* const kColourNames[] = {"r", "g", "b", "a"};

// Declared ahead because navigate and readEntity call each other: a path may lead from an entity
// through a handle to another entity.
bool readEntity(Entity& e, const std::vector<Segment>& segs, size_t i, Value& out, std::string& err);

// Narrows v to the picked item, index by index: [1][0] on [[1, 2], [3, 4]] leaves [3, 4] and then
// 3. After a failure v may already be part of the way down, so callers drop it.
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
        // The item lives inside v.items, so it is copied out before v, the list that owns it, is
        // overwritten.
        Value item = v.items[static_cast<size_t>(k)];
        v = std::move(item);
    }
    return true;
}

// Goes on from a value along the remaining segments.
bool navigate(Value v, const std::vector<Segment>& segs, size_t i, Value& out, std::string& err) {
    // No segment is left, so v is the answer. A path that ends on a handle returns the handle
    // itself and does not follow it.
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
            // A component's own field comes first. When getField refuses the name, the same
            // segment is read from the component's entity and ferr is dropped. Through a handle to
            // a component, `tag` therefore gives the entity's tag, unless the class has a field
            // called tag.
            if (getField(*c, seg.name, f, ferr)) {
                if (!applyIndices(f, seg, err)) return false;
                return navigate(std::move(f), segs, i + 1, out, err);
            }
            return readEntity(c->entity(), segs, i, out, err);
        }
        // The id led to neither an entity nor a component. Making v null sends the read into the
        // message about none just below.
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
            // A copy, because f points into v and applyIndices changes the value it is given.
            Value sub = *f;
            if (!applyIndices(sub, seg, err)) return false;
            return navigate(std::move(sub), segs, i + 1, out, err);
        }
    }
    err = "no '" + seg.name + "' in " + v.toJson();
    return false;
}

// Tries the entity's own properties, then a component class: `position.x` takes item 0 of the
// position list, `Mover.speed` finds the component and reads its field. segs[i] has to exist, so
// callers check the length or come straight from parseProperty.
bool readEntity(Entity& e, const std::vector<Segment>& segs, size_t i, Value& out, std::string& err) {
    const Segment& seg = segs[i];
    if (isEntityProperty(seg.name)) {
        Value v = entityProperty(e, seg.name);
        if (!applyIndices(v, seg, err)) return false;
        return navigate(std::move(v), segs, i + 1, out, err);
    }
    Component* c = e.findComponentByClass(seg.name);
    if (!c) {
        // Two messages, so that a misspelt class can be told from a registered one that this
        // entity happens not to have.
        if (!Registry::instance().find(seg.name)) err = "unknown property or component '" + seg.name + "'";
        else err = "'" + e.path() + "' has no " + seg.name;
        return false;
    }
    // A class name with nothing after it reads as a handle to the component.
    if (i + 1 >= segs.size()) {
        out = Value::fromObject(c->id());
        return true;
    }
    const Segment& field = segs[i + 1];
    Value v;
    // The class and its field use up two segments, hence i + 2 below. Only getField is asked here:
    // a name that is not a field is an error and does not fall back to the entity, as it does
    // behind a handle in navigate.
    if (!getField(*c, field.name, v, err)) return false;
    if (!applyIndices(v, field, err)) return false;
    return navigate(std::move(v), segs, i + 2, out, err);
}

// Writes `nv` at segs[i..] inside `v`. Sets `delegated` when the path went
// through a live object, which then took the write itself.
bool writeEntity(Entity& e, const std::vector<Segment>& segs, size_t i, const Value& nv, std::string& err);

// Changes v in place, where v is a working copy that the caller afterwards stores whole. Writing 5
// to `position.x` of (1, 2, 3) turns the copied list into (5, 2, 3), and writeEntity then sets the
// position to that. If the path runs through an object id, the object stores the value itself, the
// copy stays as it was, and delegated tells the caller not to store it.
bool writeInto(Value& v, const std::vector<Segment>& segs, size_t i, const Value& nv, bool& delegated,
               std::string& err) {
    if (i >= segs.size()) {
        v = nv;
        return true;
    }
    const Segment& seg = segs[i];
    if (v.kind == Value::Kind::Object) {
        Object* o = findObject(v.object);
        // Set before the write is tried, which does no harm because callers look at it only after
        // a true return.
        delegated = true;
        if (auto* e = dynamic_cast<Entity*>(o)) return writeEntity(*e, segs, i, nv, err);
        if (auto* c = dynamic_cast<Component*>(o)) {
            const ClassInfo* ci = c->classInfo();
            // `enabled` is accepted by name, whether or not the registry lists it among the
            // fields. writeEntity and checkFilterProperty make the same exception, so the three
            // have to stay in step.
            if (ci && (Registry::instance().findField(ci, seg.name) || seg.name == "enabled")) {
                Value f;
                if (!getField(*c, seg.name, f, err)) return false;
                std::vector<Segment> rest(segs.begin() + static_cast<long>(i), segs.end());
                rest[0].name = seg.name;
                // Separate from delegated: it tells whether the path left this field's value
                // through another object, in which case f has nothing new to store.
                bool inner = false;
                // Points into f, so the nested write lands in f and setField can store the field
                // as a whole.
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
                // The field held a handle, and the object behind it took the write. The field
                // still holds the same handle, so setField is skipped.
                if (inner) return true;
                RuntimeContext ctx;
                return setField(*c, seg.name, f, ctx, err);
            }
            // No field of that name: the segment is taken as the entity's, the same order that
            // navigate follows when reading.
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
    // Writing does not add to a record: a name it lacks is an error, as is a list item that does
    // not exist.
    if (!target) {
        err = "no '" + seg.name + "' to write in " + v.toJson();
        return false;
    }
    // Walks by pointer, where applyIndices copies, so that the write below reaches the item inside
    // v.
    for (long k : seg.indices) {
        if (target->kind != Value::Kind::List || k < 0 || k >= static_cast<long>(target->items.size())) {
            err = "index " + std::to_string(k) + " is out of range for '" + seg.name + "'";
            return false;
        }
        target = &target->items[static_cast<size_t>(k)];
    }
    // The same flag goes down, so a handle met deeper inside a list or record is reported up to
    // whoever owns the copy.
    return writeInto(*target, segs, i + 1, nv, delegated, err);
}

// Looks names up in the same order as readEntity, entity properties before component classes, so a
// path writes where it reads. segs[i] has to exist.
bool writeEntity(Entity& e, const std::vector<Segment>& segs, size_t i, const Value& nv, std::string& err) {
    const Segment& seg = segs[i];
    if (isEntityProperty(seg.name)) {
        // The whole property is replaced, so there is no old value to read first.
        if (i + 1 == segs.size() && seg.indices.empty()) return setEntityProperty(e, seg.name, nv, err);
        // Only part of the property changes: read it, change the copy, then store it whole through
        // setEntityProperty. That makes `position.y` possible although the transform takes a full
        // vector.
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
        // After `parent.name` the parent has already taken the new name. Storing v as well would
        // set the entity's parent once more, so it is left out.
        return delegated ? true : setEntityProperty(e, seg.name, v, err);
    }
    Component* c = e.findComponentByClass(seg.name);
    if (!c) {
        if (!Registry::instance().find(seg.name)) err = "unknown property or component '" + seg.name + "'";
        else err = "'" + e.path() + "' has no " + seg.name;
        return false;
    }
    // A component as a whole cannot be assigned; the message shows the form that can.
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
    // Wraps the component in a handle so that writeInto's object branch does the work of reading
    // the field, changing it and storing it.
    Value comp = Value::fromObject(c->id());
    bool delegated = false;
    // delegated is not looked at afterwards: comp is just a local handle, and there is nothing to
    // store it back to.
    return writeInto(comp, segs, i + 1, nv, delegated, err);
}

// ---- selectors -----------------------------------------------------------------

struct Selector {
    // Path compares names from a root downwards, Name and Tag compare the whole text, Type asks
    // for a component of the class, and Action asks for a button whose callbacks call the method.
    enum class Base { Path, Name, Tag, Type, Action } base = Base::Path;
    // What is left of the word once the index, the filters and the prefix are off; for an action
    // it still includes the argument in parentheses.
    std::string text;
    // Filled for Base::Action, from the two sides of the dot in Class.method.
    std::string cls, method;
    // Tells `action:A.b(1)` from `action:A.b`; resolve passes a null argument for the second.
    bool hasArg = false;
    Value arg;
    // An entity has to pass all of them. resolve applies them before it counts off the index.
    std::vector<std::pair<std::string, Value>> filters;
    // -1 keeps every match. Otherwise it counts from 0 in the list that the filters leave.
    long index = -1;
};

// A filter's property must be one an entity or a registered class has, so
// that a misspelt filter is an error rather than a selector matching nothing.
bool checkFilterProperty(const std::string& prop, std::string& err) {
    // Looks at no more than the first two segments: an entity property, or a class and its field.
    // What lies deeper depends on live values, so `{position.q=1}` passes here and later simply
    // matches no entity.
    std::vector<Segment> segs;
    if (!parseProperty(prop, segs, err)) return false;
    const std::string& first = segs[0].name;
    if (isEntityProperty(first)) return true;
    const ClassInfo* ci = Registry::instance().find(first);
    if (!ci) {
        err = "unknown property or component '" + first + "' in a filter";
        return false;
    }
    // A class name alone is a legal filter property; it reads as a handle to the component.
    if (segs.size() < 2) return true;
    const std::string& field = segs[1].name;
    if (field != "enabled" && !Registry::instance().findField(ci, field)) {
        err = ci->name + " has no field '" + field + "'";
        return false;
    }
    return true;
}

// Takes the word apart from the right: first the trailing [k], then the filters from the first
// brace outside quotes, then the prefix. `type:Truck{tag=Big}[1]` gives index 1, the filter tag =
// Big and the class Truck. Classes and methods are checked against the registry here, so a
// misspelling is an error and not an empty result. sel is filled along the way and is meant for
// use only after a true return.
bool parseSelector(const std::string& word, Selector& sel, std::string& err) {
    std::string s = word;
    // Trailing [k].
    if (!s.empty() && s.back() == ']') {
        size_t open = s.rfind('[');
        long k;
        // Brackets that hold no whole number are left alone, so `name:Box[old]` looks for an
        // entity called Box[old].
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
            // A brace inside quotes belongs to a name and does not start a filter.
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
            // After one filter only another may follow, as in `{tag=A}{layer=2}`. Anything else
            // would be lost without notice.
            if (filters[i] != '{') {
                err = "unexpected '" + filters.substr(i) + "' after the filters of '" + word + "'";
                return false;
            }
            // Finds the brace that closes this filter by counting open brackets of all kinds. In
            // `{A.b=[1,{2}]}` the depth climbs to 3, the inner brace brings it back to 2, the
            // bracket to 1, and the last brace to 0, where the scan stops.
            int depth = 0;
            size_t j = i;
            while (j < filters.size()) {
                char c = filters[j];
                if (c == '"') {
                    // Quoted text is jumped over whole, so a brace in it does not change the
                    // depth.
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
            // The first '=' splits the filter, so the value may hold more of them: `{name=a=b}`
            // asks for the name a=b.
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
    // Does two things on a match: it answers true and puts the rest of the word, without quotes,
    // into sel.text. The branches below therefore only have to note the base.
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
            // What stands between the parentheses. In `Menu.open(3)` the parenthesis is at 9 and
            // the size is 12, so one character from 10 on is taken: the 3.
            sel.arg = parseScriptValue(a.substr(paren + 1, a.size() - paren - 2));
            // Cut off before the dot is searched for, so that a dot inside the argument, such as
            // the one in 1.5, cannot pass for the one between class and method.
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
        // No prefix is left to try, so this has to be a path. Unquoting first allows the whole
        // path to stand in quotes, as in "/Yard/Big Truck".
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

// Goes down from e, comparing one name per level exactly. Children that share a name are all
// followed, so one path may give several matches, in child order. Inactive entities match as well,
// while children marked for destruction are passed over; for the roots, resolve makes that test.
// parts must hold an entry at i.
void matchPath(Entity& e, const std::vector<std::string>& parts, size_t i, std::vector<Entity*>& out) {
    if (e.name() != parts[i]) return;
    if (i + 1 == parts.size()) {
        out.push_back(&e);
        return;
    }
    for (Entity* c : e.children())
        if (!c->destroyMarked()) matchPath(*c, parts, i + 1, out);
}

// Walks from the object's own class up through its bases and asks the nearest one that registers
// button callbacks. Null when no class in the chain does.
const CallbackList* buttonList(Component& c) {
    for (const ClassInfo* ci = c.classInfo(); ci; ci = ci->base)
        if (ci->buttonCallbacks) return ci->buttonCallbacks(&c);
    return nullptr;
}

bool valueMatches(const Value& actual, const Value& expected);

// Collects what the base matches, narrows that by the filters and then picks the index. An empty
// result with err still empty means that nothing matched; err is set only when the index lies past
// the last match. selectFirst and count depend on that difference.
std::vector<Entity*> resolve(const Selector& sel, std::string& err) {
    std::vector<Entity*> found;
    World& w = world();
    switch (sel.base) {
        case Selector::Base::Path: {
            // A name in the path may be quoted: /Yard/"Big Truck".
            std::vector<std::string> parts;
            std::string part;
            const std::string& p = sel.text;
            // Starts behind the leading slash, which parseSelector has made sure of.
            for (size_t i = 1; i < p.size();) {
                if (p[i] == '"') {
                    size_t end = skipQuoted(p, i);
                    // Added to the current part instead of being scanned, so a slash inside quotes
                    // stays in the name and does not start a new level.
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
            // A trailing slash leaves an empty last part, which is dropped: /Yard/ means /Yard. A
            // lone / leaves no parts at all and matches nothing.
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
                // This base looks only at entities active in the hierarchy, and on them only at
                // components that are active and enabled. The other bases make no such test here.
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
                // An entity without the property or the component just fails the filter, and ferr
                // is dropped. That hides no misspelt name, since checkFilterProperty has refused
                // those while parsing.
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
        // With two matches, [0] and [1] are good and [2] is an error that tells how many there
        // were.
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
    // Equality comes first; the cases after it only add matches for a bare word on the expected
    // side. The two arguments are therefore not interchangeable: the value read from the world
    // goes first.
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

// Text without its quotes, or the JSON form of any other value, so `contains` can look for a
// number inside a string.
std::string textOf(const Value& v) {
    if (v.kind == Value::Kind::String || v.kind == Value::Kind::Word) return v.text;
    return v.toJson();
}

// A false result means either that the comparison does not hold or that it could not be made. err
// is set in the second case, so the caller has to look at err before trusting the result.
bool compareValues(const Value& a, const std::string& op, const Value& b, std::string& err) {
    if (op == "==") return valueMatches(a, b);
    if (op == "!=") return !valueMatches(a, b);
    // valueMatches is asked too, so whatever passes with == also passes with ~=, words and layer
    // names included.
    if (op == "~=") return valuesNear(a, b, 1e-4) || valueMatches(a, b);
    if (op == "contains") {
        if (a.kind == Value::Kind::String) return a.text.find(textOf(b)) != std::string::npos;
        if (a.kind == Value::Kind::List) {
            for (const Value& item : a.items) {
                if (valueMatches(item, b)) return true;
                // Part of an item is enough when both sides are text: `contains horn` holds for a
                // list with the item "big_horn".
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
    // Everything below orders numbers; text has no order here and is refused with both values in
    // the message.
    if (!asNumber(a, x) || !asNumber(b, y)) {
        err = "'" + op + "' compares numbers, got " + a.toJson() + " and " + b.toJson();
        return false;
    }
    // As with ==, numbers that are the same float are equal: a float field
    // holding 0.1 is <= 0.1 and not < 0.1.
    const bool same = x == y || static_cast<float>(x) == static_cast<float>(y);
    // A float 0.1 widened to double is about 0.1000000015, which as a double is greater than the
    // script's 0.1. Taking `same` out of < and >, and adding it to <= and >=, keeps the four in
    // agreement with each other.
    if (op == "<") return x < y && !same;
    if (op == "<=") return x <= y || same;
    if (op == ">") return x > y && !same;
    if (op == ">=") return x >= y || same;
    err = "unknown comparison '" + op + "'";
    return false;
}

// `expect` uses this to find where its query ends, and compareValues has to know each word
// accepted here.
bool isOperator(const std::string& w) {
    return w == "==" || w == "!=" || w == "<" || w == "<=" || w == ">" || w == ">=" || w == "~=" || w == "contains";
}

Value listOf(const std::vector<std::string>& lines) {
    Value v = Value::list({});
    for (const auto& l : lines) v.items.push_back(Value::fromString(l));
    return v;
}

}  // namespace

// ---- the command table -----------------------------------------------------------

namespace {
// The first entity a selector picks; false with a message naming it.
bool selectFirst(const std::string& word, Entity*& out, std::string& error) {
    // Several matches are no error: the first in resolve's order is taken. out is written only on
    // success.
    Selector sel;
    std::string err;
    if (!parseSelector(word, sel, err)) {
        error = err;
        return false;
    }
    auto found = resolve(sel, err);
    if (found.empty()) {
        // err is empty when nothing matched at all, and holds resolve's message when the index was
        // too high. The script's own word goes into the text both ways.
        error = err.empty() ? "nothing matches '" + word + "'" : err + " ('" + word + "')";
        return false;
    }
    out = found.front();
    return true;
}

constexpr int kAnyNumber = -1;  // no upper bound on a command's arguments

// The most game time one command may run: a day. A script asking for more is
// mistaken, and a run that long would look like a hang.
constexpr double kMaxSeconds = 24 * 60 * 60;
}  // namespace

// A command as the console registers it: its name (one word, or two when
// the second picks a form, as "prefs get"), its usage, what it does, how many
// words follow the name, whether `expect` may read it, and its handler.
struct Driver::Command {
    const char* name;
    const char* usage;
    const char* help;
    // Counted after the name. run() checks both bounds before the handler is called, so a handler
    // may use a[0] up to a[minWords - 1] without asking for the size.
    int minWords;
    int maxWords;  // kAnyNumber for no bound
    // query() refuses a row where this is false, which keeps commands such as `step` out of an
    // `expect`.
    bool reads;
    Result (Driver::*handler)(const Args&);
};

// Built on the first call and kept until the program ends, so the row pointers that lookup returns
// and Args carries stay valid.
const std::vector<Driver::Command>& Driver::commands() {
    static const std::vector<Command> table = {
        // Reading commands: `expect` takes their value.
        {"count", "count SELECTOR", "how many entities match", 1, 1, true, &Driver::count},
        {"get", "get SELECTOR PROPERTY", "a property of the first match", 2, 2, true, &Driver::get},
        {"scene", "scene", "the running scene's name and build index", 0, 0, true, &Driver::scene},
        {"prefs get", "prefs get KEY", "a stored preference (0 when never written)", 1, 1, true, &Driver::prefsGet},
        {"sounds", "sounds", "the sounds started since the last `sounds`", 0, 0, true, &Driver::channel},
        {"music", "music", "the music loops started since the last `music`", 0, 0, true, &Driver::channel},
        {"ads", "ads", "the advertising operations since the last `ads`", 0, 0, true, &Driver::channel},
        {"log", "log", "the log lines since the last `log`", 0, 0, true, &Driver::logLines},
        {"layout", "layout [SELECTOR]",
         "what keeps the buttons (or those under SELECTOR) from being pressed: one line each, `[]` when all can be", 0,
         1, true, &Driver::layout},
        {"covers", "covers SELECTOR X Y Z",
         "whether the UI element, or an image or label under it, is drawn over the world point as the main camera "
         "shows it (false off the screen)",
         4, 4, true, &Driver::covers},
        {"onscreen", "onscreen SELECTOR [x|y|width|height]",
         "the box on the screen around the colliders of every active match (`[k]`: one) and their children, as "
         "the main camera shows them: (x, y, width, height) in pixels from the top left, or one of the four",
         1, 2, true, &Driver::onscreen},
        {"help", "help", "every command's usage", 0, 0, true, &Driver::help},
        // Checks and changes.
        {"expect", "expect QUERY OP VALUE",
         "checks a reading command's value; OP is one of `== != < <= > >= ~= contains` (`~=` is within 1e-4 a "
         "number, `==` on numbers compares as floats)",
         0, kAnyNumber, false, &Driver::expect},
        {"set", "set SELECTOR PROPERTY VALUE", "writes a property of the first match", 3, kAnyNumber, false,
         &Driver::set},
        {"call", "call SELECTOR Component.method [ARG]", "calls a registered method", 2, kAnyNumber, false,
         &Driver::call},
        {"prefs set", "prefs set KEY INTEGER", "stores a preference", 2, 2, false, &Driver::prefsSet},
        {"seed", "seed N", "seeds the random source", 1, 1, false, &Driver::seed},
        // Time and scenes.
        {"step", "step", "one frame; `frames N` for more", 0, 0, false, &Driver::step},
        {"frames", "frames N", "N frames", 1, 1, false, &Driver::frames},
        {"wait", "wait SECONDS", "whole frames covering the time", 1, 1, false, &Driver::wait},
        {"load", "load SCENE", "loads at the end of a frame and runs the new scene's first frame", 1, 1, false,
         &Driver::load},
        {"screenshot", "screenshot FILE", "the last frame as a PNG (windowed runs)", 1, 1, false,
         &Driver::screenshot},
        {"screen", "screen WIDTH HEIGHT",
         "the screen's size in pixels (64 to 8192): a window is resized, a headless run lays out for it; then one frame",
         2, 2, false, &Driver::screen},
        {"quit", "quit", "ends the script", 0, 0, false, &Driver::quit},
        // Input.
        {"pointer", "pointer down|move|up X Y | pointer world X Y Z",
         "the pointer in screen pixels (origin top left), or moved over a world point", 3, 4, false,
         &Driver::pointer},
        {"hold", "hold SECONDS", "holds the pointer down where it is", 1, 1, false, &Driver::hold},
        {"press", "press SELECTOR [finger|phone]",
         "a tap on a UI button's centre, with the mouse, a finger, or a finger with the mouse events a phone makes "
         "from it",
         1, 2, false,
         &Driver::press},
        {"tap", "tap SELECTOR [finger|phone]",
         "a tap on the first match's position in the world, with the mouse, a finger, or a finger with the mouse "
         "events a phone makes from it",
         1, 2, false, &Driver::tap},
        {"drag", "drag SELECTOR X Z [X Z ...] over SECONDS [finger|phone]",
         "presses on the first match and drags it along the points at its height (the ground plane), at an even "
         "speed, then lets go; by the mouse, or as `tap` says",
         5, kAnyNumber, false, &Driver::drag},
        {"drag2d", "drag2d SELECTOR X Y [X Y ...] over SECONDS [finger|phone]",
         "the same in the plane of a 2D level: the points are (x, y) at the first match's depth", 5,
         kAnyNumber, false, &Driver::drag2d},
        {"touches", "touches N", "N fingers down (0 to 10)", 1, 1, false, &Driver::touches},
        {"finger", "finger N down|move|up X Y [mouse]",
         "one finger by its number (0 to 9) at a screen point; the first on the screen moves the pointer; `mouse` "
         "adds the mouse events a phone makes from it",
         4, 5, false, &Driver::finger},
        {"key", "key down|up CODE", "a key by the game's code", 2, 2, false, &Driver::key},
        {"axis", "axis NAME VALUE", "sets a virtual axis", 2, 2, false, &Driver::axis},
        {"joystick", "joystick VALUE", "moves the active on-screen joystick", 1, 1, false, &Driver::joystick},
    };
    return table;
}

std::vector<std::string> Driver::usages() {
    std::vector<std::string> out;
    for (const Command& c : commands()) out.emplace_back(c.usage);
    return out;
}

// Writes one Markdown list item per row, in table order, for example "- `count SELECTOR`: how many
// entities match (reads)".
std::string Driver::commandReference() {
    std::string out;
    for (const Command& c : commands()) {
        out += "- `" + std::string(c.usage) + "`: " + c.help;
        if (c.reads) out += " (reads)";
        out += "\n";
    }
    return out;
}

// Finds the row for the words and tells in nameWords how many of them were its name, so the caller
// can cut them off. A two-word name returns as soon as both words fit; a one-word name is only
// remembered, so that a longer form further down the table still wins.
const Driver::Command* Driver::lookup(const std::vector<std::string>& w, size_t& nameWords, std::string& error) {
    if (w.empty()) {
        error = "expected a command";
        return nullptr;
    }
    const Command* one = nullptr;
    std::string forms;  // the usages of the two-word commands that start with w[0]
    for (const Command& c : commands()) {
        const std::string name = c.name;
        const size_t space = name.find(' ');
        if (space == std::string::npos) {
            if (name == w[0]) one = &c;
        } else if (name.compare(0, space, w[0]) == 0 && space == w[0].size()) {
            if (w.size() >= 2 && name.compare(space + 1, std::string::npos, w[1]) == 0) {
                nameWords = 2;
                return &c;
            }
            // The first word fits and the second is missing or wrong. `prefs` alone thus ends in
            // "usage: prefs get KEY | prefs set KEY INTEGER".
            forms += (forms.empty() ? "" : " | ") + std::string(c.usage);
        }
    }
    if (one) {
        nameWords = 1;
        return one;
    }
    error = forms.empty() ? "unknown command '" + w[0] + "'" : "usage: " + forms;
    return nullptr;
}

Driver::Result Driver::fail(std::string message) {
    Result r;
    r.ok = false;
    r.error = std::move(message);
    return r;
}

// Needs a.command, which run() fills in before any handler is called.
Driver::Result Driver::usage(const Args& a) { return fail("usage: " + std::string(a.command->usage)); }

// Checks the number of arguments against the table, then runs the handler.
Driver::Result Driver::run(const Command& c, Args args) {
    // Noted in the arguments because handlers share code: usage() takes its text from the row,
    // channel() its name, and dragAlong puts the name into its messages.
    args.command = &c;
    const int n = static_cast<int>(args.size());
    if (n < c.minWords || (c.maxWords != kAnyNumber && n > c.maxWords)) return usage(args);
    return (this->*c.handler)(args);
}

// Splits the line, finds the row and passes on the words after the name. The line itself is kept
// whole and the offsets still count from its start, so the two continue to fit each other after
// the name is cut off.
Driver::Result Driver::execute(const std::string& line) {
    Args all;
    all.line = line;
    for (const Word& word : splitWords(line)) {
        all.words.push_back(word.text);
        all.offsets.push_back(word.begin);
    }
    size_t nameWords = 0;
    std::string error;
    const Command* c = lookup(all.words, nameWords, error);
    if (!c) return fail(error);
    Args args;
    args.line = line;
    args.words.assign(all.words.begin() + static_cast<long>(nameWords), all.words.end());
    args.offsets.assign(all.offsets.begin() + static_cast<long>(nameWords), all.offsets.end());
    return run(*c, std::move(args));
}

// Runs the words from begin up to end, without end, as a command of their own; `expect` passes
// what stands before its operator. Words and offsets are cut to the same range, while the line
// stays whole because the offsets count from its start.
Driver::Result Driver::query(const Args& whole, size_t begin, size_t end) {
    std::vector<std::string> w(whole.words.begin() + static_cast<long>(begin), whole.words.begin() + static_cast<long>(end));
    size_t nameWords = 0;
    std::string error;
    const Command* c = lookup(w, nameWords, error);
    // Refused before it runs, so `expect step == 1` does not advance a frame.
    if (c && !c->reads) return fail("'" + std::string(c->name) + "' is not a reading command");
    // A two-word command named wrongly gets its usage; anything else is no
    // reading command.
    if (!c) return fail(w.empty() || error.rfind("usage: ", 0) == 0 ? error : "'" + w[0] + "' is not a reading command");
    Args args;
    args.line = whole.line;
    args.words.assign(w.begin() + static_cast<long>(nameWords), w.end());
    args.offsets.assign(whole.offsets.begin() + static_cast<long>(begin + nameWords),
                        whole.offsets.begin() + static_cast<long>(end));
    return run(*c, std::move(args));
}

// Puts the message into r and marks it failed, so a handler can return r as it stands.
bool Driver::selectOne(const std::string& word, Entity*& out, Result& r) {
    if (selectFirst(word, out, r.error)) return true;
    r.ok = false;
    return false;
}

// Stops early once the world has been asked to quit, so fewer frames may run than were requested.
// The result is the clock reading afterwards, even when no frame ran.
void Driver::stepFrames(long frames, Result& r) {
    for (long i = 0; i < frames && !world().quitRequested(); ++i) host_.step();
    r.value = Value::fromNumber(time::sinceStart());
}

// Gives the number of whole frames that cover the time, rounded up: 0.05 s at 0.02 s a frame is
// 2.5 and becomes 3. frames is left untouched on failure.
bool Driver::framesFor(float seconds, long& frames) const {
    const float dt = host_.frameTime();
    // Written as a condition that has to hold and then negated, so that a NaN fails it too. A
    // frame time of 0 is refused before the division.
    if (!(seconds >= 0 && seconds <= kMaxSeconds && dt > 0)) return false;
    // The small slack keeps rounding from adding a frame: a quotient of 3.00001 gives 3, not 4.
    // For 0 seconds it is ceil(-0.0001), which is 0 frames.
    frames = static_cast<long>(std::ceil(seconds / dt - 1e-4));
    return true;
}

// Multiplies as double, so that a huge count cannot overflow on the way. At 0.02 s a frame the
// limit is 4,320,000 frames.
bool Driver::framesAllowed(long frames) const {
    return frames >= 0 && static_cast<double>(frames) * host_.frameTime() <= kMaxSeconds;
}

// ---- reading commands ------------------------------------------------------------

Driver::Result Driver::count(const Args& a) {
    Selector sel;
    std::string err;
    if (!parseSelector(a[0], sel, err)) return fail(err);
    auto found = resolve(sel, err);
    // With an index, resolve's message only says that there are too few matches. That is an answer
    // here and not a failure: `count tag:Truck[5]` gives 0 when there are three.
    if (!err.empty() && sel.index < 0) return fail(err);
    Result r;
    r.value = Value::fromInt(static_cast<int64_t>(found.size()));
    return r;
}

Driver::Result Driver::get(const Args& a) {
    Result r;
    Entity* ent;
    if (!selectOne(a[0], ent, r)) return r;
    std::vector<Segment> segs;
    std::string err;
    // The order matters: readEntity needs the first segment, which exists only once parseProperty
    // has returned true.
    if (!parseProperty(a[1], segs, err) || !readEntity(*ent, segs, 0, r.value, err)) return fail(err);
    return r;
}

Driver::Result Driver::scene(const Args&) {
    Result r;
    r.value.kind = Value::Kind::Record;
    r.value.fields.emplace_back("name", Value::fromString(world().sceneName()));
    r.value.fields.emplace_back("index", Value::fromInt(world().sceneBuildIndex()));
    return r;
}

Driver::Result Driver::prefsGet(const Args& a) {
    Result r;
    // Unquoted so that a key with spaces can be written; `prefs set` does the same, and both
    // therefore reach the same key.
    r.value = Value::fromInt(preferences().getInt(unquote(a[0])));
    return r;
}

Driver::Result Driver::channel(const Args& a) {
    Result r;
    // Shared by `sounds`, `music` and `ads`: the row's name is what the host is asked for, so
    // renaming one of those rows also changes the request.
    r.value = listOf(host_.take(a.command->name));
    return r;
}

Driver::Result Driver::logLines(const Args&) {
    std::vector<std::string> lines;
    for (auto& l : log::take()) lines.push_back(l.text);
    Result r;
    r.value = listOf(lines);
    return r;
}

Driver::Result Driver::layout(const Args& a) {
    Result r;
    // Stays null when no selector is given, and is handed to the host that way. A selector that
    // matches nothing fails before the host is asked.
    Entity* under = nullptr;
    if (a.size() == 1 && !selectOne(a[0], under, r)) return r;
    std::vector<std::string> faults;
    std::string err;
    if (!host_.layoutFaults(under, faults, err)) return fail(err);
    r.value = listOf(faults);
    return r;
}

Driver::Result Driver::covers(const Args& a) {
    Result r;
    Entity* element = nullptr;
    if (!selectOne(a[0], element, r)) return r;
    float wx, wy, wz;
    if (!parseFloat(a[1], wx) || !parseFloat(a[2], wy) || !parseFloat(a[3], wz)) return usage(a);
    std::string err;
    float x, y;
    bool drawn = false;
    // The first call turns the world point into the pixel that the second one asks about, so the
    // order is fixed; a failure of either leaves its message in err.
    if (!host_.worldToScreen(Codec<Vector3>::toValue({wx, wy, wz}), x, y, err) ||
        !host_.uiDrawnAt(*element, x, y, drawn, err))
        return fail(err);
    r.value = Value::fromBool(drawn);
    return r;
}

// Works on all matches where most other commands take the first, so it calls resolve itself. An
// index past the end is an error here, unlike in `count`.
Driver::Result Driver::onscreen(const Args& a) {
    Selector sel;
    std::string err;
    if (!parseSelector(a[0], sel, err)) return fail(err);
    auto found = resolve(sel, err);
    if (!err.empty()) return fail(err);
    // the box around every active match (`[k]` picks one)
    float box[4] = {0, 0, 0, 0};
    bool any = false;
    for (Entity* e : found) {
        if (!e->activeInHierarchy()) continue;
        float b[4];
        if (!host_.screenBox(*e, b, err)) return fail(err);
        if (!any) {
            // The first box is copied and not merged: a union with the zeros in box would stretch
            // it to the corner at (0, 0).
            std::copy(b, b + 4, box);
        } else {
            // Boxes hold a corner and a size, so the far edges are worked out before the corner
            // moves. (10, 10, 20, 20) and (25, 5, 10, 10) have far edges 35 and 30 and the corner
            // (10, 5), which makes (10, 5, 25, 25).
            const float x1 = std::max(box[0] + box[2], b[0] + b[2]), y1 = std::max(box[1] + box[3], b[1] + b[3]);
            box[0] = std::min(box[0], b[0]), box[1] = std::min(box[1], b[1]);
            box[2] = x1 - box[0], box[3] = y1 - box[1];
        }
        any = true;
    }
    // No match and no active match end alike, in an error; an all-zero box would look like a real
    // answer.
    if (!any) return fail("nothing active matches " + a[0]);
    Result r;
    if (a.size() == 1) {
        r.value = Value::list({Value::fromNumber(box[0]), Value::fromNumber(box[1]), Value::fromNumber(box[2]),
                               Value::fromNumber(box[3])});
        return r;
    }
    const char* const parts[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i)
        if (a[1] == parts[i]) {
            r.value = Value::fromNumber(box[i]);
            return r;
        }
    return usage(a);
}

Driver::Result Driver::help(const Args&) {
    Result r;
    r.value = listOf(usages());
    return r;
}

// ---- checks and changes -------------------------------------------------------------

Driver::Result Driver::expect(const Args& a) {
    // The search starts at word 1, because word 0 names the query's command; 0 is thus free to
    // mean that no operator was found. In `expect count tag:Truck >= 2` the operator is word 2,
    // the query is words 0 and 1, and the value starts at word 3.
    size_t op = 0;
    for (size_t i = 1; i < a.size(); ++i)
        if (isOperator(a[i])) {
            op = i;
            break;
        }
    // Counting it up front lets each early return below leave a failed check behind, a usage error
    // or a query that cannot run included.
    ++failed_;  // taken back when the expectation holds
    if (op == 0 || op + 1 >= a.size())
        return fail(std::string("usage: ") + a.command->usage + ", with OP one of == != < <= > >= ~= contains");
    Result q = query(a, 0, op);
    if (!q.ok) return q;
    Value want = parseScriptValue(a.tail(op + 1));
    std::string err;
    bool pass = compareValues(q.value, a[op], want, err);
    // Looked at before pass, because compareValues returns false for values it cannot compare as
    // well.
    if (!err.empty()) return fail(err);
    if (!pass) return fail("expected " + a[op] + " " + want.toJson() + ", got " + q.value.toJson());
    --failed_;
    ++passed_;
    // The query's own result is passed on, so a check that holds prints the value it read.
    return q;
}

Driver::Result Driver::set(const Args& a) {
    Result r;
    Entity* ent;
    if (!selectOne(a[0], ent, r)) return r;
    std::vector<Segment> segs;
    std::string err;
    if (!parseProperty(a[1], segs, err)) return fail(err);
    Value v = parseScriptValue(a.tail(2));
    if (!writeEntity(*ent, segs, 0, v, err)) return fail(err);
    // Reads the property back, so the answer shows what the entity holds now and not what the
    // script wrote. The write has already succeeded, so the command stays ok whatever this read
    // returns.
    readEntity(*ent, segs, 0, r.value, err);
    return r;
}

Driver::Result Driver::call(const Args& a) {
    Result r;
    Entity* ent;
    if (!selectOne(a[0], ent, r)) return r;
    size_t dot = a[1].find('.');
    if (dot == std::string::npos) return fail("name the method as Component.method");
    std::string cls = a[1].substr(0, dot), method = a[1].substr(dot + 1);
    Component* c = ent->findComponentByClass(cls);
    // The registry tells whether the class is unknown altogether or just not on this entity.
    if (!c) return fail(Registry::instance().find(cls) ? "'" + ent->path() + "' has no " + cls : "unknown class '" + cls + "'");
    RuntimeContext ctx;
    std::string err;
    Value arg;
    const bool hasArg = a.size() > 2;
    if (hasArg) arg = parseScriptValue(a.tail(2));
    // A null pointer stands for a call without an argument, which is different from passing an
    // empty value.
    if (!invokeMethod(*c, method, hasArg ? &arg : nullptr, ctx, err)) return fail(err);
    return r;
}

Driver::Result Driver::prefsSet(const Args& a) {
    long v;
    if (!parseInt(a[1], v)) return usage(a);
    // A long may be wider than 32 bits. The range is checked before the cast, which would
    // otherwise store a different number without notice.
    if (v < INT32_MIN || v > INT32_MAX) return fail("a preference is a 32-bit integer");
    preferences().setInt(unquote(a[0]), static_cast<int32_t>(v));
    Result r;
    r.value = Value::fromInt(v);
    return r;
}

Driver::Result Driver::seed(const Args& a) {
    long v;
    if (!parseInt(a[0], v)) return usage(a);
    // A negative seed is accepted and wraps around: -1 becomes the largest 64-bit value.
    random::seed(static_cast<uint64_t>(v));
    return {};
}

// ---- time and scenes ---------------------------------------------------------------

Driver::Result Driver::step(const Args&) {
    Result r;
    stepFrames(1, r);
    return r;
}

Driver::Result Driver::frames(const Args& a) {
    long k;
    if (!parseInt(a[0], k) || k < 0) return usage(a);
    if (!framesAllowed(k)) return fail("frames: " + a[0] + " frames is more than a day of game time");
    Result r;
    // `frames 0` passes the checks, runs nothing and only reports the time.
    stepFrames(k, r);
    return r;
}

Driver::Result Driver::wait(const Args& a) {
    float s;
    long k;
    if (!parseFloat(a[0], s) || s < 0) return usage(a);
    if (!framesFor(s, k)) return fail("wait: " + a[0] + " seconds is more than a day of game time");
    Result r;
    stepFrames(k, r);
    return r;
}

Driver::Result Driver::load(const Args& a) {
    std::string name = unquote(a[0]);
    if (!world().loadScene(name)) return fail("scene '" + name + "' is not in the build order");
    // Remembers how long the log was before the step, so that only lines from the loading frame
    // can be given as the reason.
    const size_t logged = log::lines().size();
    host_.step();  // the load happens at the end of this frame
    // Success is judged by the name of the scene that is running after the frame; the true return
    // of loadScene only meant that the request was accepted.
    if (world().sceneName() != name) {
        // The reason is the last error of this frame; a load can also be
        // overtaken without one (a scene that loads another as it starts).
        std::string why;
        const auto& lines = log::lines();
        // Goes backwards, so the newest error wins. If the log became shorter during the frame,
        // min makes the lower bound equal to its size and the loop does not run.
        for (size_t i = lines.size(); i > std::min(logged, lines.size()) && why.empty(); --i)
            if (lines[i - 1].level == LogLevel::Error) why = lines[i - 1].text;
        if (why.empty()) why = "no error was logged, and the running scene is '" + world().sceneName() + "'";
        return fail("scene '" + name + "' failed to load: " + why);
    }
    host_.step();  // its first frame
    // scene() ignores its arguments, so these can be passed along; the answer is the new scene's
    // name and index.
    return scene(a);
}

Driver::Result Driver::screenshot(const Args& a) {
    std::string err;
    if (!host_.screenshot(unquote(a[0]), err)) return fail(err);
    return {};
}

Driver::Result Driver::screen(const Args& a) {
    long width = 0, height = 0;
    // The bounds are tested while the values are still long, before the casts to int.
    if (!parseInt(a[0], width) || !parseInt(a[1], height) || width < 64 || height < 64 || width > 8192 || height > 8192)
        return usage(a);
    std::string err;
    if (!host_.resize(static_cast<int>(width), static_cast<int>(height), err)) return fail(err);
    host_.step();  // a frame laid out for the new size
    return {};
}

Driver::Result Driver::quit(const Args&) {
    // Only sets a flag. runLine still prints this command's result and then returns false, which
    // ends the loop in runScript.
    quit_ = true;
    return {};
}

// ---- input ---------------------------------------------------------------------------

Driver::Result Driver::pointer(const Args& a) {
    std::string err;
    float x, y;
    // The two forms differ in their word count and first word. Anything that fits neither, a
    // coordinate that is not a number included, falls through to the usage.
    if (a.size() == 3 && (a[0] == "down" || a[0] == "move" || a[0] == "up") && parseFloat(a[1], x) &&
        parseFloat(a[2], y)) {
        if (!host_.pointer(a[0], x, y, err)) return fail(err);
        return {};
    }
    if (a.size() == 4 && a[0] == "world") {
        Value p = parseScriptValue("[" + a[1] + "," + a[2] + "," + a[3] + "]");
        // The world form sends nothing but a move: the press and the release have to be commands
        // of their own.
        if (!host_.worldToScreen(p, x, y, err) || !host_.pointer("move", x, y, err)) return fail(err);
        Result r;
        r.value = Value::list({Value::fromNumber(x), Value::fromNumber(y)});
        return r;
    }
    return usage(a);
}

Driver::Result Driver::hold(const Args& a) {
    float s;
    long k;
    if (!parseFloat(a[0], s) || s < 0) return usage(a);
    if (!framesFor(s, k)) return fail("hold: " + a[0] + " seconds is more than a day of game time");
    std::string err;
    if (!host_.pointer("hold", 0, 0, err)) return fail(err);
    Result r;
    stepFrames(k, r);
    // Sent even when the world asked to quit and stepFrames came back early, so the hold is ended
    // in that case too.
    if (!host_.pointer("release", 0, 0, err)) return fail(err);
    return r;
}

Driver::Result Driver::press(const Args& a) {
    Result r;
    Entity* ent;
    if (!selectOne(a[0], ent, r)) return r;
    std::string err;
    if (a.size() == 2 && a[1] != "finger" && a[1] != "phone") return usage(a);
    // Both finger forms go through the same host call; the flag is true for `phone`, which asks
    // for the mouse events as well.
    if (!(a.size() == 2 ? host_.pressWithFinger(*ent, a[1] == "phone", err) : host_.press(*ent, err))) return fail(err);
    return r;
}

namespace {
// A trailing `finger` or `phone` word of `tap` and `drag`; false for another word.
bool presserWord(const std::string& w, Driver::Presser& by) {
    // An unknown word leaves `by` alone, so the Mouse that callers start with stays in force.
    if (w == "finger") by = Driver::Presser::Finger;
    else if (w == "phone") by = Driver::Presser::Phone;
    else return false;
    return true;
}
}  // namespace

// The common way in for `tap` and both drags: "down", "move" and "up" mean the same phase for the
// mouse and for the finger, so the callers need not know which one presses.
bool Driver::pressAt(Presser by, const std::string& phase, float x, float y, std::string& error) {
    // Apart from the fingers `touches` puts down and the one `press` uses.
    constexpr int kFinger = 8;
    if (by == Presser::Mouse) return host_.pointer(phase, x, y, error);
    return host_.finger(kFinger, phase, x, y, by == Presser::Phone, error);
}

Driver::Result Driver::tap(const Args& a) {
    Presser by = Presser::Mouse;
    if (a.size() == 2 && !presserWord(a[1], by)) return usage(a);
    Result r;
    Entity* ent;
    if (!selectOne(a[0], ent, r)) return r;
    std::string err;
    float x, y;
    // The pixel is worked out once, before the press. The release goes to the same pixel even if
    // the entity moved during the frame between them.
    Value p = Codec<Vector3>::toValue(ent->transform().position());
    if (!host_.worldToScreen(p, x, y, err) || !pressAt(by, "down", x, y, err)) return fail(err);
    // The press gets a frame of its own; without it, down and up would both arrive before the game
    // had run in between.
    host_.step();
    if (!pressAt(by, "up", x, y, err)) return fail(err);
    host_.step();
    return r;
}

Driver::Result Driver::drag(const Args& a) { return dragAlong(a, false); }
Driver::Result Driver::drag2d(const Args& a) { return dragAlong(a, true); }

// SELECTOR, pairs of numbers, "over", SECONDS. The pairs are X Z at the
// entity's height, or X Y at its depth in the plane of a 2D level.
Driver::Result Driver::dragAlong(const Args& a, bool inPlane) {
    Presser by = Presser::Mouse;
    // n is the number of words without a trailing `finger` or `phone`, and all positions below
    // count back from it. `drag /A 1 2 over 3 finger` has six words and n = 5, so `over` is
    // expected at 3 and the seconds at 4.
    const size_t n = a.size() >= 1 && presserWord(a[a.size() - 1], by) ? a.size() - 1 : a.size();
    // Besides the pairs there are exactly three words: the selector, `over` and the seconds. An
    // odd rest means that a coordinate has lost its partner.
    if (n < 5 || a[n - 2] != "over" || (n - 3) % 2 != 0) return usage(a);
    Result r;
    Entity* ent;
    if (!selectOne(a[0], ent, r)) return r;
    float seconds;
    long frameCount;
    if (!parseFloat(a[n - 1], seconds) || !framesFor(seconds, frameCount))
        return fail(std::string(a.command->name) + ": bad duration '" + a[n - 1] + "' (0 to a day, in seconds)");
    // With `over 0` there would be no move at all between the press and the release; one frame
    // carries the pointer straight to the end.
    frameCount = std::max(1L, frameCount);
    const Vector3 start = ent->transform().position();
    std::vector<Vector3> path{start};
    // The bound stops before `over`: with n = 7 the pairs start at 1 and 3, and 5 is the word
    // `over`.
    for (size_t i = 1; i + 2 < n; i += 2) {
        float u, v;
        if (!parseFloat(a[i], u) || !parseFloat(a[i + 1], v))
            return fail(std::string(a.command->name) + ": bad point " + a[i] + " " + a[i + 1]);
        // The coordinate that is not given comes from the start position, so the drag stays at one
        // height, or at one depth in a 2D level.
        path.push_back(inPlane ? Vector3{u, v, start.z} : Vector3{u, start.y, v});
    }
    std::string err;
    float sx, sy;
    if (!host_.worldToScreen(Codec<Vector3>::toValue(start), sx, sy, err) || !pressAt(by, "down", sx, sy, err))
        return fail(err);
    const EntityRef pressed(ent);  // the press's frame may destroy it
    host_.step();
    // The walk starts where the press left the entity (it may have moved in
    // that frame); the points keep the height or depth it had before.
    if (Entity* still = pressed.get()) path.front() = still->transform().position();
    // Walk the polyline at an even speed over the given time.
    float total = 0;
    // Measured after the front of the path has been corrected, or the speed along the first leg
    // would be off.
    for (size_t i = 1; i < path.size(); ++i) total += distance(path[i - 1], path[i]);
    for (long f = 1; f <= frameCount; ++f) {
        // The distance to have covered by the end of frame f. With legs of 3 and 1 over 4 frames
        // the total is 4: frame 2 aims for 2, two thirds along the first leg, frame 3 for the
        // corner, and frame 4 for the end.
        float target = total * static_cast<float>(f) / static_cast<float>(frameCount);
        // Stands when no leg takes the target, which happens when all the points coincide, or when
        // rounding puts the sum of the legs a hair short of it.
        Vector3 at = path.back();
        float acc = 0;
        for (size_t i = 1; i < path.size(); ++i) {
            float seg = distance(path[i - 1], path[i]);
            // A leg of length 0 is passed over, since the division below would have no meaning for
            // it.
            if (acc + seg >= target && seg > 0) {
                at = lerp(path[i - 1], path[i], (target - acc) / seg);
                break;
            }
            acc += seg;
        }
        float x, y;
        if (!host_.worldToScreen(Codec<Vector3>::toValue(at), x, y, err) || !pressAt(by, "move", x, y, err))
            return fail(err);
        host_.step();
    }
    float ex, ey;
    host_.worldToScreen(Codec<Vector3>::toValue(path.back()), ex, ey, err);
    pressAt(by, "up", ex, ey, err);
    host_.step();
    return r;
}

Driver::Result Driver::touches(const Args& a) {
    long k;
    std::string err;
    // Ten fingers is the upper end here because the argument is a count; `finger` takes a number
    // from 0 to 9.
    if (!parseInt(a[0], k) || k < 0 || k > 10) return usage(a);
    if (!host_.touches(static_cast<int>(k), err)) return fail(err);
    return {};
}

Driver::Result Driver::finger(const Args& a) {
    long id;
    float x, y;
    if (!parseInt(a[0], id) || id < 0 || id > 9 || (a[1] != "down" && a[1] != "move" && a[1] != "up") ||
        !parseFloat(a[2], x) || !parseFloat(a[3], y) || (a.size() == 5 && a[4] != "mouse"))
        return usage(a);
    std::string err;
    // The checks above leave `mouse` as the only possible fifth word, so the word count alone can
    // serve as the flag.
    if (!host_.finger(static_cast<int>(id), a[1], x, y, a.size() == 5, err)) return fail(err);
    return {};
}

Driver::Result Driver::key(const Args& a) {
    long code;
    std::string err;
    // Any word but `down` or `up` is refused here, so the comparison below can turn the word into
    // a plain true or false.
    if ((a[0] != "down" && a[0] != "up") || !parseInt(a[1], code)) return usage(a);
    if (!host_.key(a[0] == "down", static_cast<int>(code), err)) return fail(err);
    return {};
}

Driver::Result Driver::axis(const Args& a) {
    float v;
    std::string err;
    if (!parseFloat(a[1], v)) return usage(a);
    // Unquoted so that the name of an axis may contain spaces.
    if (!host_.axis(unquote(a[0]), v, err)) return fail(err);
    return {};
}

Driver::Result Driver::joystick(const Args& a) {
    float v;
    std::string err;
    if (!parseFloat(a[0], v)) return usage(a);
    if (!host_.joystick(v, err)) return fail(err);
    return {};
}

// Writes one JSON object per command on a line of its own. Only errors carry the script's line
// number, which comes from lineNo_, so runLine has to count the line before it prints.
void Driver::print(const Result& r) {
    std::string out = r.ok ? "{\"ok\":true,\"value\":" + r.value.toJson() + "}"
                           : "{\"ok\":false,\"error\":" + jsonEscape("line " + std::to_string(lineNo_) + ": " + r.error) + "}";
    std::fputs(out.c_str(), out_);
    std::fputc('\n', out_);
    // Flushed each time, so a program reading the output through a pipe gets the answer to a line
    // before the next one runs.
    std::fflush(out_);
}

// Handles one line of a script and returns false when no more should follow. Empty lines and lines
// with just a comment are counted, so that the numbers in messages match the script, but they
// print nothing.
bool Driver::runLine(const std::string& raw) {
    ++lineNo_;
    if (quit_) return false;
    std::string line = raw;
    // A '#' outside quotes starts a comment.
    for (size_t i = 0; i < line.size();) {
        if (line[i] == '"') {
            // Jumps over quoted text, so the '#' in `name:"Truck #2"` is part of the name.
            i = skipQuoted(line, i);
        } else if (line[i] == '#') {
            line.erase(i);
            break;
        } else {
            ++i;
        }
    }
    // getline leaves the carriage return of a file with Windows line ends. It is taken off here so
    // that it does not stay in the line that the handlers are given.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto words = splitWords(line);
    if (words.empty()) return true;
    Result r = execute(line);
    // A failed command does not stop the script: the next lines still run, and the flag only makes
    // the exit code nonzero at the end.
    if (!r.ok) hadError_ = true;
    print(r);
    return !quit_;
}

// Returns 1 if a check failed or any command did, so a script with a misspelt command fails even
// when the summary says 0 failed.
int Driver::finish() {
    std::fprintf(out_, "%d passed, %d failed\n", passed_, failed_);
    std::fflush(out_);
    return (failed_ > 0 || hadError_) ? 1 : 0;
}

// Ends at the end of the input or after `quit`, and prints the summary in both cases.
int Driver::runScript(std::istream& in) {
    std::string line;
    while (std::getline(in, line))
        if (!runLine(line)) break;
    return finish();
}

}  // namespace ty

/*
 * Builds loosely typed values, prints them as JSON and compares them. The factories set a kind and
 * the member that goes with it, and readers look at the kind first to know which member counts.
 * Printing and comparing both recurse through lists and records, and both look live objects up by
 * id at the moment of the call, so the result follows the scene as it is then. Comparing an object
 * with text relies on the JSON printer for the object's path.
 */
#include "platform/core/value.h"

#include <cmath>
#include <cstdio>

#include "platform/core/entity.h"

namespace ty {

Value Value::fromBool(bool b) {
    Value v;
    v.kind = Kind::Bool;
    v.boolean = b;
    return v;
}
Value Value::fromNumber(double n) {
    Value v;
    v.kind = Kind::Number;
    v.number = n;
    // 3.0 counts as whole, 0.5 does not; NaN fails the first test and infinity the second. The
    // bound lies just under 2^53, up to which a double holds every whole number exactly.
    v.integral = std::floor(n) == n && std::fabs(n) < 9.0e15;
    return v;
}
// Beyond 2^53 the double may round n, yet the value stays marked as whole.
Value Value::fromInt(int64_t n) {
    Value v;
    v.kind = Kind::Number;
    v.number = static_cast<double>(n);
    v.integral = true;
    return v;
}
Value Value::fromString(std::string s) {
    Value v;
    v.kind = Kind::String;
    v.text = std::move(s);
    return v;
}
Value Value::word(std::string s) {
    Value v;
    v.kind = Kind::Word;
    v.text = std::move(s);
    return v;
}
Value Value::list(std::vector<Value> items) {
    Value v;
    v.kind = Kind::List;
    v.items = std::move(items);
    return v;
}
Value Value::fromObject(ObjectId id) {
    Value v;
    v.kind = Kind::Object;
    v.object = id;
    return v;
}

// The first field of that name wins. The pointer leads into this value's own fields, so it lasts
// only until they change or the value goes.
const Value* Value::field(const std::string& name) const {
    for (const auto& [n, v] : fields)
        if (n == name) return &v;
    return nullptr;
}

const char* kindName(Value::Kind kind) {
    switch (kind) {
        case Value::Kind::Null: return "none";
        case Value::Kind::Bool: return "boolean";
        case Value::Kind::Number: return "number";
        case Value::Kind::String: return "text";
        case Value::Kind::Word: return "name";
        case Value::Kind::List: return "list";
        case Value::Kind::Record: return "record";
        case Value::Kind::Path: return "reference";
        case Value::Kind::Object: return "object";
        case Value::Kind::Template: return "template";
        case Value::Kind::Asset: return "asset";
    }
    return "?";
}

namespace {
// The length of the well-formed UTF-8 sequence at s[i], or 0 when the bytes
// there are not one (a stray continuation byte, a cut or overlong sequence,
// a surrogate, or past U+10FFFF).
size_t utf8Length(const std::string& s, size_t i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = byte(i);
    size_t n;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the second byte
    // C0 and C1 are left out because they could only begin overlong forms of ASCII; bytes from F5
    // up would lead past U+10FFFF.
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        // E0 followed by less than A0 would encode something below U+0800, which fits in two
        // bytes.
        if (c == 0xE0) lo = 0xA0;
        // ED A0 would begin the surrogates at U+D800.
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        // F0 followed by less than 90 would encode something below U+10000, which fits in three
        // bytes.
        if (c == 0xF0) lo = 0x90;
        // F4 90 would be U+110000, one past the last code point.
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // This has to come before the reads below, which index up to i + n - 1.
    if (i + n > s.size()) return 0;
    if (byte(i + 1) < lo || byte(i + 1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    return n;
}
}  // namespace

// The result includes the surrounding quotes. Bad bytes are replaced one at a time, so a
// three-byte character cut after two bytes becomes two replacement characters.
std::string jsonEscape(const std::string& s) {
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else if (c < 0x80) {
                    out += static_cast<char>(c);
                } else if (size_t n = utf8Length(s, i)) {
                    out.append(s, i, n);
                    // The loop's own ++i steps over the last byte of the sequence.
                    i += n - 1;
                } else {
                    // JSON is UTF-8: a byte that is not stands as U+FFFD.
                    out += "\\ufffd";
                }
        }
    }
    out += '"';
    return out;
}

namespace {
std::string numberText(double n, bool integral) {
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(n)) return "null";
    char buf[32];
    if (integral && std::fabs(n) < 9.0e15) {
        std::snprintf(buf, sizeof buf, "%.0f", n);
    } else {
        // Shortest form that reads back as the same float (fields are floats).
        std::snprintf(buf, sizeof buf, "%.9g", n);
        // The float 0.1 is held as about 0.1000000015. Six digits print it as 0.1, which reads
        // back as the same float, so the loop stops at its first try.
        for (int prec = 6; prec <= 17; ++prec) {
            char tmp[32];
            std::snprintf(tmp, sizeof tmp, "%.*g", prec, n);
            if (static_cast<float>(std::strtod(tmp, nullptr)) == static_cast<float>(n)) {
                std::snprintf(buf, sizeof buf, "%s", tmp);
                break;
            }
        }
    }
    return buf;
}
}  // namespace

std::string Value::toJson() const {
    switch (kind) {
        case Kind::Null: return "null";
        case Kind::Bool: return boolean ? "true" : "false";
        case Kind::Number: return numberText(number, integral);
        case Kind::String:
        case Kind::Word:
        case Kind::Template:
        // These kinds all print as plain strings, so the JSON no longer tells a word from a text.
        case Kind::Asset: return jsonEscape(text);
        case Kind::Path: return jsonEscape(componentType.empty() ? text : text + ":" + componentType);
        case Kind::Object: {
            // An id that finds no object prints as null. A component prints its entity's path
            // without its own type, so it reads the same as the entity.
            Object* o = findObject(object);
            if (auto* e = dynamic_cast<Entity*>(o)) return jsonEscape(e->path());
            if (auto* c = dynamic_cast<Component*>(o)) return jsonEscape(c->entity().path());
            return "null";
        }
        case Kind::List: {
            std::string out = "[";
            for (size_t i = 0; i < items.size(); ++i) {
                if (i) out += ",";
                out += items[i].toJson();
            }
            return out + "]";
        }
        case Kind::Record: {
            std::string out = "{";
            for (size_t i = 0; i < fields.size(); ++i) {
                if (i) out += ",";
                out += jsonEscape(fields[i].first) + ":" + fields[i].second.toJson();
            }
            return out + "}";
        }
    }
    return "null";
}

namespace {
bool isTextual(const Value& v) {
    return v.kind == Value::Kind::String || v.kind == Value::Kind::Word || v.kind == Value::Kind::Template ||
           v.kind == Value::Kind::Asset || v.kind == Value::Kind::Path;
}
// Live objects compare as their path text, so a driver can write a path.
std::string textOf(const Value& v) {
    // A missing object prints as null without quotes, which can't be mistaken for an entity named
    // null, whose path comes quoted. The substr takes those quotes off.
    if (v.kind == Value::Kind::Object) {
        std::string j = v.toJson();
        return j == "null" ? std::string() : j.substr(1, j.size() - 2);
    }
    return v.kind == Value::Kind::Path && !v.componentType.empty() ? v.text + ":" + v.componentType : v.text;
}
bool compare(const Value& a, const Value& b, double tol) {
    // An object whose id no longer finds anything counts as none, so two such references are equal
    // even if their ids differ.
    bool aNull = a.isNull() || (a.kind == Value::Kind::Object && !findObject(a.object));
    bool bNull = b.isNull() || (b.kind == Value::Kind::Object && !findObject(b.object));
    if (aNull || bNull) return aNull && bNull;
    if (a.kind == Value::Kind::Number && b.kind == Value::Kind::Number) {
        // With a tolerance above 0 this test alone decides. The float comparison below is for
        // exact equality, and leaves out pairs of whole numbers because 16777216 and 16777217
        // become the same float.
        if (std::fabs(a.number - b.number) <= tol) return true;
        // Fields are floats: 0.1 written in a script equals the float 0.1.
        // Whole numbers (counters, preference values) compare exactly.
        return tol == 0 && !(a.integral && b.integral) && static_cast<float>(a.number) == static_cast<float>(b.number);
    }
    if (a.kind == Value::Kind::Bool && b.kind == Value::Kind::Bool) return a.boolean == b.boolean;
    // Textual kinds mix freely here: the text "Red" equals the bare name Red, and an entity equals
    // a reference holding its path.
    if ((isTextual(a) || a.kind == Value::Kind::Object) && (isTextual(b) || b.kind == Value::Kind::Object))
        return textOf(a) == textOf(b);
    if (a.kind == Value::Kind::List && b.kind == Value::Kind::List) {
        if (a.items.size() != b.items.size()) return false;
        for (size_t i = 0; i < a.items.size(); ++i)
            if (!compare(a.items[i], b.items[i], tol)) return false;
        return true;
    }
    // Fields are matched by name, so their order doesn't matter. With equal counts and distinct
    // names, finding each field of a in b leaves none of b unchecked.
    if (a.kind == Value::Kind::Record && b.kind == Value::Kind::Record) {
        if (a.fields.size() != b.fields.size()) return false;
        for (const auto& [n, v] : a.fields) {
            const Value* o = b.field(n);
            if (!o || !compare(v, *o, tol)) return false;
        }
        return true;
    }
    // Other mixes of kinds are unequal, such as the number 1 and the text "1", or true and 1.
    return false;
}
}  // namespace

bool valuesEqual(const Value& a, const Value& b) { return compare(a, b, 0); }
// The tolerance applies to each number separately, however deep it is nested: with 0.1, the lists
// [1, 2] and [1.05, 2.05] are near. A tolerance of 0 gives the same answer as valuesEqual.
bool valuesNear(const Value& a, const Value& b, double tolerance) { return compare(a, b, tolerance); }

}  // namespace ty

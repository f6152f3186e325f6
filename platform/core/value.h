#pragma once
// A loosely typed value: what scene files hold before it becomes a field, and
// what the test driver reads, writes and compares. References to scene objects
// are kept as paths (from a file) or as live object ids (at run time).
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace ty {

struct ValueField;

struct Value {
    enum class Kind {
        Null,      // none
        Bool,
        Number,
        String,    // "text"
        Word,      // a bare name: an enum value or a layer name
        List,      // [a, b] or (x, y, z)
        Record,    // { field: value }
        Path,      // @/A/B or @/A/B:Type, from a file or a driver command
        Object,    // a live entity or component
        Template,  // template("Name")
        Asset,     // asset("name")
    };

    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    bool integral = false;      // the number was written without a fraction
    std::string text;           // String, Word, Path (the path), Template, Asset
    std::string componentType;  // Path: the component type after ':'; empty for an entity
    ObjectId object;            // Object
    std::vector<Value> items;   // List
    std::vector<ValueField> fields;  // Record, in file order
    int line = 0;               // where a file value starts; 0 when not from a file

    static Value null();
    static Value fromBool(bool b);
    static Value fromNumber(double n);
    static Value fromInt(int64_t n);
    static Value fromString(std::string s);
    static Value word(std::string s);
    static Value list(std::vector<Value> items);
    static Value fromObject(ObjectId id);

    bool isNull() const { return kind == Kind::Null; }
    const Value* field(const std::string& name) const;

    // Compact JSON text. Live objects print as their entity's path.
    std::string toJson() const;
};

// One field of a record value.
struct ValueField {
    std::string first;  // the name
    Value second;       // the value
    ValueField() = default;
    ValueField(std::string n, Value v) : first(std::move(n)), second(std::move(v)) {}
};

inline Value Value::null() { return Value{}; }

const char* kindName(Value::Kind kind);

// Structural equality: numbers by value, lists item by item.
bool valuesEqual(const Value& a, const Value& b);
// As valuesEqual, but numbers may differ by up to tolerance each.
bool valuesNear(const Value& a, const Value& b, double tolerance);

std::string jsonEscape(const std::string& s);

}  // namespace ty

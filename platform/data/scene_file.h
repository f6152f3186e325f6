#pragma once
// The scene and template file format: a tree of entities with their
// properties, components and field values. Human-edited and commented.
//
//   # The hub: one button per game.
//   entity Canvas {
//     layer: UI
//     entity "Play Game 7" {
//       position: (0, -120, 0)
//       Button { onClick: [call(@/Canvas/Hub:ButtonManager, LoadMenuGame)] }
//     }
//   }
//
// Values: numbers, "text", true/false, none, bare names (enum values,
// layers), (x, y, z) tuples, [lists], { records }, @/path references
// (@/A/B:Type for a component; @. and @./Child relative to the entity),
// template("Name"), asset("name") and call(@/path:Type, Method[, argument]).
// Commas between items are optional; # starts a comment.
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace ty::data {

struct FieldDesc {
    std::string name;
    Value value;
    int line = 0;
};

struct ComponentDesc {
    std::string type;
    int line = 0;
    std::vector<FieldDesc> fields;
};

struct EntityDesc {
    std::string name;
    int line = 0;
    std::vector<FieldDesc> properties;  // tag, layer, active, position, rotation, scale
    std::vector<ComponentDesc> components;
    std::vector<EntityDesc> children;
};

struct FileDesc {
    std::string file;  // for messages
    std::vector<EntityDesc> roots;
};

// Parses a whole file. On a syntax error returns false with a message
// "file:line: ..." and leaves `out` partly filled.
bool parseFile(const std::string& text, const std::string& fileName, FileDesc& out, std::string& error);

// Parses one value as written in a file (the test driver uses this too).
bool parseValue(const std::string& text, Value& out, std::string& error);

}  // namespace ty::data

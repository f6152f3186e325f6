// Named materials and animation controllers: the built-in palette and
// animations, and the asset library files that add to them.
//
//   # assets/materials.txt
//   material TruckRed { color: "#FF3B30" }
//   material Road     { color: "#4A4A55", shading: Flat }
//
//   # assets/animations.txt
//   animation Wobble { clips: [{ name: "Wobble", loop: true, tracks: [
//       { property: localRotation, relative: true, keys: [(0, 0, 0, 0), (0.5, 0, 0, 8), (1, 0, 0, 0)] }] }] }
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/core/log.h"
#include "platform/data/scene_file.h"
#include "platform/render/animator.h"
#include "platform/render/material.h"
#include "platform/render/library.h"
#include "platform/render/texture_gen.h"
#include "platform/render/window.h"

namespace ty {

namespace {

// A static inside a function is built on first use, so a definition made during start-up finds a
// ready map. The map is sorted, which puts the names listed in error messages in alphabetical
// order.
std::map<std::string, Material>& materials() {
    static std::map<std::string, Material> m;
    return m;
}
std::map<std::string, AnimatorController>& controllers() {
    static std::map<std::string, AnimatorController> m;
    return m;
}

// Fills a registered record type from a record value, field by field.
template <class T>
bool decodeRecord(const Value& v, T& out, ConvertContext& ctx, std::string& err, const char* skip = nullptr) {
    // The fields come from the reflection registry, so T must be registered before any record of
    // it is read. `skip` names a key that the caller has dealt with itself.
    const StructInfo* s = structInfo(typeid(T));
    if (!s) {
        err = "record type is not registered";
        return false;
    }
    return setRecordFields(*s, &out, v, ctx, err, skip);
}
template <class T>
Value encodeRecord(const T& v) {
    // An unregistered type gives a record with no fields, not an error.
    Value out;
    out.kind = Value::Kind::Record;
    if (const StructInfo* s = structInfo(typeid(T)))
        for (const auto& f : s->fields) out.fields.emplace_back(f.name, f.get(&v));
    return out;
}

// A problem in data that is logged, not refused: once for each place, however
// often a template that holds it is built.
void reportOnce(const std::string& message) {
    // The whole message is the key. Callers put the place in it, so the same mistake in two places
    // is logged twice.
    static std::set<std::string> said;
    if (said.insert(message).second) log::error(message);
}

std::string known(const std::map<std::string, Material>& m) {
    std::string out;
    for (const auto& [n, _] : m) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

// `out` is written only when the name is found. It receives a copy, so redefining the material
// later does not change those already handed out.
bool render::findMaterial(const std::string& name, Material& out) {
    auto it = materials().find(name);
    if (it == materials().end()) return false;
    out = it->second;
    return true;
}
void render::defineMaterial(const std::string& name, Material m) {
    // The key overrides whatever name the material carried, for instance one copied from its base.
    m.name = name;
    materials()[name] = std::move(m);
}
bool render::findController(const std::string& name, AnimatorController& out) {
    auto it = controllers().find(name);
    if (it == controllers().end()) return false;
    out = it->second;
    return true;
}
void render::defineController(const std::string& name, AnimatorController c) {
    c.name = name;
    controllers()[name] = std::move(c);
}

// ---- codecs -----------------------------------------------------------------------

Value Codec<Material>::toValue(const Material& m) { return encodeRecord(m); }

// Accepts a "#" colour, a material's name or a record. `out` is touched only on success, so a
// caller's old material survives a bad value.
bool Codec<Material>::fromValue(const Value& v, Material& out, ConvertContext& ctx, std::string& err) {
    if (v.kind == Value::Kind::String || v.kind == Value::Kind::Asset || v.kind == Value::Kind::Word) {
        Color c;
        // The first character decides: text that begins with # is read as a colour and never
        // looked up as a name.
        if (!v.text.empty() && v.text[0] == '#') {
            if (!Color::fromHex(v.text, c)) {
                err = "expected a colour \"#RRGGBB\" or a material name, got " + v.toJson();
                return false;
            }
            out = Material::lit(c);
            return true;
        }
        if (render::findMaterial(v.text, out)) return true;
        err = "unknown material '" + v.text + "' (named materials: " + known(materials()) + ")";
        return false;
    }
    if (v.kind != Value::Kind::Record) {
        err = "expected a material { color: ..., shading: Lit } or asset(\"Name\"), got " + v.toJson();
        return false;
    }
    // With a base, m starts as a full copy of that material and the record's own fields go on top:
    // { base: "Road", renderQueue: 3002 } keeps Road's colour and shading.
    Material m;
    if (const Value* base = v.field("base")) {
        if (base->kind != Value::Kind::String && base->kind != Value::Kind::Asset && base->kind != Value::Kind::Word) {
            err = "base: expected a material name, got " + base->toJson();
            return false;
        }
        // The base must already be defined when this runs. In a library file that means the
        // built-in palette or an entry further up, since entries are defined as they are read.
        if (!render::findMaterial(base->text, m)) {
            err = "base: unknown material '" + base->text + "' (named materials: " + known(materials()) + ")";
            return false;
        }
    }
    // "base" is a key of the record but not a field of Material, so it is skipped here.
    if (!decodeRecord(v, m, ctx, err, "base")) return false;
    if (!m.texture.empty() && !render::surfaceTextureExists(m.texture)) {
        // Not worth refusing the scene for: the surface shows its colour.
        const Value* named = v.field("texture");
        // The texture may have come from the base, in which case the record has no such field and
        // the message points at the record itself.
        std::string names;
        for (const std::string& n : render::surfaceTextureNames()) names += (names.empty() ? "" : ", ") + n;
        reportOnce(ctx.where(named ? *named : v) + "unknown texture '" + m.texture + "' (textures: " + names +
                   "); the surface is drawn in its plain colour");
        // An empty name selects the plain colour, so drawing does not look up the bad name again.
        m.texture.clear();
    }
    out = std::move(m);
    return true;
}

Value Codec<AnimatorController>::toValue(const AnimatorController& c) { return encodeRecord(c); }

// Takes a name or a record, with no base. It does not run check() on the result; loadLibraryText
// does that before it defines a controller.
bool Codec<AnimatorController>::fromValue(const Value& v, AnimatorController& out, ConvertContext& ctx, std::string& err) {
    if (v.kind == Value::Kind::String || v.kind == Value::Kind::Asset || v.kind == Value::Kind::Word) {
        if (render::findController(v.text, out)) return true;
        std::string names;
        for (const auto& [n, _] : controllers()) names += (names.empty() ? "" : ", ") + n;
        err = "unknown animation controller '" + v.text + "' (named ones: " + names + ")";
        return false;
    }
    if (v.kind != Value::Kind::Record) {
        err = "expected a controller { clips: [...] } or asset(\"Name\"), got " + v.toJson();
        return false;
    }
    AnimatorController c;
    if (!decodeRecord(v, c, ctx, err)) return false;
    out = std::move(c);
    return true;
}

// ---- library files ------------------------------------------------------------------

namespace render {

// Reads "material NAME { ... }" and "animation NAME { ... }" entries.
bool loadLibraryText(const std::string& text, const std::string& file, std::vector<std::string>& errors) {
    // The lambdas below share i and line. Whatever moves i past a newline has to count it, or
    // later errors name the wrong line.
    size_t i = 0;
    int line = 1;
    // `errors` may already hold problems from another file, so success means that this call added
    // none.
    size_t before = errors.size();
    auto skip = [&] {
        while (i < text.size()) {
            char c = text[i];
            if (c == '\n') {
                ++line;
                ++i;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i;
            } else if (c == '#') {
                while (i < text.size() && text[i] != '\n') ++i;
            } else {
                break;
            }
        }
    };
    // A quoted word runs to its closing quote or the line's end, without escapes; the newline is
    // left for skip() to count. A bare word takes letters, digits, _ and -, and comes back empty,
    // without moving i, at anything else.
    auto word = [&] {
        std::string w;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"' && text[i] != '\n') w += text[i++];
            if (i < text.size() && text[i] == '"') ++i;
            return w;
        }
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_' || text[i] == '-'))
            w += text[i++];
        return w;
    };
    RuntimeContext ctx;
    while (true) {
        skip();
        if (i >= text.size()) break;
        int entryLine = line;
        std::string kind = word();
        skip();
        std::string name = word();
        skip();
        auto fail = [&](const std::string& msg) {
            // Stops on the newline, not after it, so that skip() counts it. Moving on matters: at
            // a stray } word() consumes nothing, and the loop would otherwise stay there for good.
            errors.push_back(file + ":" + std::to_string(entryLine) + ": " + msg);
            // Go on after the next line that starts a new entry.
            while (i < text.size() && text[i] != '\n') ++i;
        };
        if (kind != "material" && kind != "animation") {
            fail("expected 'material NAME { ... }' or 'animation NAME { ... }'");
            continue;
        }
        if (name.empty() || i >= text.size() || text[i] != '{') {
            fail(kind + ": expected a name and then { ... }");
            continue;
        }
        // The record runs to its matching brace (strings and comments aside).
        size_t start = i;
        // text[i] is the opening brace, so depth becomes 1 on the first turn. For "{ a: { } }" it
        // goes 1, 2, 1, 0, and i stops on the last brace.
        int depth = 0, startLine = line;
        bool inString = false;
        for (; i < text.size(); ++i) {
            char c = text[i];
            if (c == '\n') ++line;
            // Braces and # inside a string are plain text. A backslash jumps over the next
            // character, so \" does not end the string.
            if (inString) {
                if (c == '\\') ++i;
                else if (c == '"') inString = false;
                continue;
            }
            // A # outside quotes starts a comment. The skip ends one character before the newline,
            // so the loop's own step lands on it and the line is counted.
            if (c == '"') inString = true;
            else if (c == '#') {
                while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
            } else if (c == '{') ++depth;
            else if (c == '}' && --depth == 0) break;
        }
        // The search has used up the rest of the text, so there is no later entry to go on with.
        if (i >= text.size()) {
            errors.push_back(file + ":" + std::to_string(startLine) + ": " + kind + " '" + name + "': the { is never closed");
            break;
        }
        ++i;
        std::string block = text.substr(start, i - start);
        Value v;
        std::string err;
        if (!data::parseValue(block, v, err)) {
            // "value:N: message" counts lines from the block's start.
            int inner = 1;
            size_t colon = err.find(':');
            size_t colon2 = colon == std::string::npos ? colon : err.find(':', colon + 1);
            if (colon2 != std::string::npos) {
                inner = std::atoi(err.substr(colon + 1, colon2 - colon - 1).c_str());
                err = err.substr(colon2 + 2);
            }
            errors.push_back(file + ":" + std::to_string(startLine + inner - 1) + ": " + kind + " '" + name + "': " + err);
            continue;
        }
        if (kind == "material") {
            Material m;
            if (!Codec<Material>::fromValue(v, m, ctx, err)) {
                errors.push_back(file + ":" + std::to_string(entryLine) + ": material '" + name + "': " + err);
                continue;
            }
            // Defined at once, so later entries can use it as their base. A repeated name replaces
            // the earlier material.
            defineMaterial(name, m);
        } else {
            AnimatorController c;
            if (!Codec<AnimatorController>::fromValue(v, c, ctx, err)) {
                errors.push_back(file + ":" + std::to_string(entryLine) + ": animation '" + name + "': " + err);
                continue;
            }
            // A controller with any problem is not defined, and only the first problem is
            // reported.
            std::vector<std::string> problems = c.check();
            if (!problems.empty()) {
                errors.push_back(file + ":" + std::to_string(entryLine) + ": animation '" + name + "': " + problems.front());
                continue;
            }
            defineController(name, c);
        }
    }
    return errors.size() == before;
}

// Both files are read even when the first has errors, and whatever read well stays defined when
// this returns false.
bool loadAssetLibrary(const std::string& assetDir, std::string& error) {
    std::vector<std::string> errors;
    for (const char* name : {"materials.txt", "animations.txt"}) {
        std::string path = assetDir + "/" + name;
        std::ifstream in(path, std::ios::binary);
        // A library file that cannot be opened is passed over without an error, so a game may have
        // either, both or neither.
        if (!in) continue;
        std::stringstream ss;
        ss << in.rdbuf();
        loadLibraryText(ss.str(), path, errors);
    }
    error.clear();
    for (const auto& e : errors) error += (error.empty() ? "" : "\n") + e;
    return errors.empty();
}

}  // namespace render
}  // namespace ty

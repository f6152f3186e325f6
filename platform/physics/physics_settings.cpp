// The project's physics settings: layer names, the layer collision matrix
// and gravity, from a small text file read at start-up.
#include <fstream>
#include <sstream>

#include "platform/physics/physics_internal.h"

namespace ty::physics {

using detail::physicsWorld;

Vector3 gravity() { return physicsWorld().gravity(); }
void setGravity(Vector3 g) { physicsWorld().setGravity(g); }
// Answers false for a layer outside 0 to 31. The world's own lookup only masks the index with 31,
// so without this test layer 32 would pass for layer 0.
bool layersCollide(int a, int b) {
    if (a < 0 || a > 31 || b < 0 || b > 31) return false;
    return physicsWorld().layersCollide(a, b);
}
// The sense turns round here: ignoring a pair clears its bits. The world changes both directions
// and quietly drops an index outside 0 to 31.
void ignoreLayerCollision(int a, int b, bool ignore) { physicsWorld().setLayersCollide(a, b, !ignore); }
// One row of the matrix as a mask, with bit n set when this layer meets layer n. A layer that
// meets all 32 gives 0xFFFFFFFF, which reads as -1 in the int.
int collisionMask(int layer) {
    if (layer < 0 || layer > 31) return 0;
    return static_cast<int>(physicsWorld().matrix()[static_cast<size_t>(layer)]);
}
void setSleepingEnabled(bool on) { physicsWorld().setSleeping(on); }
Stats stats() { return physicsWorld().stats(); }

// Puts back the matrix and gravity only; layer names defined earlier stay as they are.
void resetSettings() {
    std::array<uint32_t, 32> all;
    all.fill(0xFFFFFFFFu);
    physicsWorld().setMatrix(all);
    physicsWorld().setGravity({0, -9.81f, 0});
}

namespace {

// Splits a line into words; "quoted words" may hold spaces.
bool words(const std::string& line, std::vector<std::string>& out, std::string& err) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        // A comment may start right after a word, so Ground#x gives Ground. Inside quotes the sign
        // is kept, because the quoted branch looks only for the closing quote.
        if (c == '#') break;
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        if (c == '"') {
            size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                err = "a quoted name is not closed";
                return false;
            }
            out.push_back(line.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t end = i;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' && line[end] != '#') ++end;
        out.push_back(line.substr(i, end - i));
        i = end;
    }
    return true;
}

// The whole word has to be a number: strtod must stop at the terminating zero, so 1e1 reads as 10
// while 3x is refused.
bool number(const std::string& s, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == 0;
}

}  // namespace

bool loadProjectSettingsText(const std::string& text, const std::string& fileName, std::string& error) {
    // Everything is checked before anything is applied; names defined
    // earlier in the file count for the lines after them.
    std::array<std::string, 32> names;
    // Starts from the names in force, so a line can use a layer that was defined before this file
    // was read.
    for (int i = 0; i < 32; ++i) names[static_cast<size_t>(i)] = layers::name(i);
    std::array<uint32_t, 32> matrix;
    // The matrix and gravity start from the defaults and not from the world's present values, so
    // whatever the text leaves out goes back to its default.
    matrix.fill(0xFFFFFFFFu);
    Vector3 g{0, -9.81f, 0};

    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& msg) {
        error = fileName + ":" + std::to_string(lineNo) + ": " + msg;
        return false;
    };
    // A number is tried first, so a layer whose name is itself a number can't be reached by that
    // name. On failure the message is already in error and the caller only has to return.
    auto layerOf = [&](const std::string& w, int& out) {
        double d;
        if (number(w, d)) {
            if (d != static_cast<int>(d) || d < 0 || d > 31) return fail("layer " + w + " is out of range (0 to 31)");
            out = static_cast<int>(d);
            return true;
        }
        for (int i = 0; i < 32; ++i)
            if (!w.empty() && names[static_cast<size_t>(i)] == w) {
                out = i;
                return true;
            }
        return fail("unknown layer '" + w + "' (name it with a 'layer' line first)");
    };
    while (std::getline(in, line)) {
        ++lineNo;
        std::vector<std::string> w;
        std::string err;
        if (!words(line, w, err)) return fail(err);
        if (w.empty()) continue;
        const std::string& cmd = w[0];
        if (cmd == "layer") {
            double d;
            if (w.size() != 3) return fail("usage: layer INDEX NAME");
            if (!number(w[1], d) || d != static_cast<int>(d) || d < 0 || d > 31)
                return fail("layer index '" + w[1] + "' is not a whole number from 0 to 31");
            int idx = static_cast<int>(d);
            // One name for two layers is refused because layerOf takes the first match, which
            // would hide the higher one. Giving a layer its own name again is fine.
            for (int i = 0; i < 32; ++i)
                if (i != idx && names[static_cast<size_t>(i)] == w[2])
                    return fail("layer name '" + w[2] + "' is already layer " + std::to_string(i));
            names[static_cast<size_t>(idx)] = w[2];
        } else if (cmd == "ignore" || cmd == "collide") {
            if (w.size() != 3) return fail("usage: " + cmd + " LAYER LAYER");
            int a, b;
            if (!layerOf(w[1], a) || !layerOf(w[2], b)) return false;
            // Each bit belongs to the other layer's row. For "ignore 8 3", ba is 1 << 3 = 0x8 and
            // leaves row 8, and bb is 1 << 8 = 0x100 and leaves row 3. Later lines win over
            // earlier ones.
            uint32_t ba = 1u << b, bb = 1u << a;
            if (cmd == "ignore") {
                matrix[static_cast<size_t>(a)] &= ~ba;
                matrix[static_cast<size_t>(b)] &= ~bb;
            } else {
                matrix[static_cast<size_t>(a)] |= ba;
                matrix[static_cast<size_t>(b)] |= bb;
            }
        } else if (cmd == "gravity") {
            double x, y, z;
            if (w.size() != 4 || !number(w[1], x) || !number(w[2], y) || !number(w[3], z))
                return fail("usage: gravity X Y Z (three numbers)");
            g = {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
        } else {
            return fail("unknown setting '" + cmd + "' (layer, ignore, collide or gravity)");
        }
    }
    for (int i = 0; i < 32; ++i)
        if (names[static_cast<size_t>(i)] != layers::name(i)) layers::define(i, names[static_cast<size_t>(i)]);
    physicsWorld().setMatrix(matrix);
    physicsWorld().setGravity(g);
    return true;
}

bool loadProjectSettings(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot be read";
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return loadProjectSettingsText(text.str(), path, error);
}

}  // namespace ty::physics

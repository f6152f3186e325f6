/*
 * Keeps the program's settings as text: each key is declared with a default, and values read from
 * a file or set at run time are laid over it. A key must be declared before a file that names it
 * is loaded, because loading refuses unknown keys and takes the kind of value it accepts from the
 * default. Declarations and values live in one shared store, so clearing the values brings the
 * defaults back. The typed getters parse the text again on every call and log an error when it
 * does not fit.
 */
#include "platform/core/settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/core/log.h"

namespace ty::settings {
namespace {
struct Store {
    std::vector<Entry> declared;
    std::map<std::string, std::string> values;
};
// Built on first use, so a declaration made during another file's static initialisation still
// finds a live store.
Store& store() {
    static Store s;
    return s;
}
// The pointer goes into the vector of declarations, so a later declare() that adds a key can leave
// it dangling.
const Entry* find(const std::string& key) {
    for (const auto& e : store().declared)
        if (e.key == key) return &e;
    return nullptr;
}
// The whole text must be consumed, so "12x" fails. A number too big for strtoll still passes here
// and is caught by the int limits in checkValue.
bool isWhole(const std::string& x) {
    char* end = nullptr;
    std::strtoll(x.c_str(), &end, 10);
    return !x.empty() && !*end;
}
// strtod's own reading, where "inf", "nan" and hexadecimal are numbers too.
bool isNumber(const std::string& x) {
    char* end = nullptr;
    std::strtod(x.c_str(), &end);
    return !x.empty() && !*end;
}
bool isBool(const std::string& x) {
    return x == "true" || x == "false" || x == "yes" || x == "no" || x == "on" || x == "off";
}

// Empty when `v` suits the key: of the same kind as its default, and for a
// number finite, within an int when whole, and within the key's range.
std::string checkValue(const Entry& e, const std::string& v) {
    // The default's spelling picks the kind: "3" allows only whole numbers, "3.0" also allows 2.5,
    // and a default that is neither boolean nor number allows any text.
    const std::string& def = e.defaultValue;
    if (isBool(def)) return isBool(v) ? "" : "true or false";
    const bool whole = isWhole(def);
    if (!whole && !isNumber(def)) return "";
    std::string kind = whole ? "a whole number" : "a number";
    if (e.ranged) {
        char range[96];
        std::snprintf(range, sizeof range, " from %g to %g", e.min, e.max);
        kind += range;
    }
    if (whole ? !isWhole(v) : !isNumber(v)) return kind;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would reject a good
    // number.
    errno = 0;
    const double d = std::strtod(v.c_str(), nullptr);
    // getFloat hands out a float: a number past one would become infinity.
    if (errno == ERANGE || !std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return kind;
    if (whole && (d < std::numeric_limits<int>::min() || d > std::numeric_limits<int>::max())) return kind;
    if (e.ranged && !(d >= e.min && d <= e.max)) return kind;
    return "";
}
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}
}  // namespace

// The first declaration of a key wins; repeating it changes neither the default nor the help.
void declare(const std::string& key, const std::string& defaultValue, const std::string& help) {
    if (find(key)) return;
    store().declared.push_back({key, defaultValue, help});
}
void declare(const std::string& key, const std::string& defaultValue, const std::string& help, double min, double max) {
    if (find(key)) return;
    store().declared.push_back({key, defaultValue, help, true, min, max});
}
const std::vector<Entry>& declared() { return store().declared; }

bool loadText(const std::string& text, const std::string& fileName, std::string& error) {
    // Values are gathered here and stored only once every line has passed, so a failed load leaves
    // the current settings untouched.
    std::map<std::string, std::string> read;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        std::string body = line;
        // '#' starts a comment unless the value is in quotes.
        bool quoted = false;
        for (size_t i = 0; i < body.size(); ++i) {
            if (body[i] == '"') quoted = !quoted;
            if (body[i] == '#' && !quoted) {
                body.erase(i);
                break;
            }
        }
        body = trim(body);
        if (body.empty()) continue;
        // Only the first '=' splits the line, so a value may contain more of them.
        size_t eq = body.find('=');
        if (eq == std::string::npos) {
            error = fileName + ":" + std::to_string(n) + ": expected 'key = value'";
            return false;
        }
        std::string key = trim(body.substr(0, eq));
        std::string value = trim(body.substr(eq + 1));
        // Quotes come off after trimming, which keeps spaces inside them. The size test stops a
        // lone quote from counting as both ends.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        if (!find(key)) {
            error = fileName + ":" + std::to_string(n) + ": unknown setting '" + key + "'";
            return false;
        }
        const std::string kind = checkValue(*find(key), value);
        if (!kind.empty()) {
            error = fileName + ":" + std::to_string(n) + ": '" + key + "' must be " + kind + ", not '" + value + "'";
            return false;
        }
        if (read.count(key)) {
            error = fileName + ":" + std::to_string(n) + ": '" + key + "' is set twice";
            return false;
        }
        read[key] = value;
    }
    // Merges over what is stored: keys the text does not name keep their earlier values.
    for (auto& [k, v] : read) store().values[k] = v;
    return true;
}

bool loadFile(const std::string& path, std::string& error) {
    // A directory opens as a stream that reads as empty: the game would
    // start on its defaults as if the file said nothing.
    std::error_code ec;
    // With the error code this does not throw; a missing path gives false and is reported by the
    // open test below.
    if (std::filesystem::is_directory(path, ec)) {
        error = path + ": is a directory, not a settings file";
        return false;
    }
    std::ifstream f(path);
    if (!f) {
        error = path + ": the settings file cannot be read";
        return false;
    }
    std::stringstream ss;
    ss << f.rdbuf();
    if (f.bad()) {
        error = path + ": the settings file cannot be read";
        return false;
    }
    return loadText(ss.str(), path, error);
}

void reset() { store().values.clear(); }

// A stored value is returned even for an undeclared key; the error is logged only when there is
// neither a value nor a declaration.
std::string getString(const std::string& key) {
    auto it = store().values.find(key);
    if (it != store().values.end()) return it->second;
    const Entry* e = find(key);
    if (!e) log::error("setting '" + key + "' is read but never declared");
    return e ? e->defaultValue : std::string();
}
int getInt(const std::string& key) {
    std::string s = getString(key);
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end) {
        log::error("setting '" + key + "' = '" + s + "' is not a whole number; using its default");
        // atoi stops at the first character it cannot use, so a default of "2.5" gives 2.
        const Entry* e = find(key);
        return e ? std::atoi(e->defaultValue.c_str()) : 0;
    }
    return static_cast<int>(v);
}
float getFloat(const std::string& key) {
    std::string s = getString(key);
    char* end = nullptr;
    float v = std::strtof(s.c_str(), &end);
    if (s.empty() || *end) {
        log::error("setting '" + key + "' = '" + s + "' is not a number; using its default");
        const Entry* e = find(key);
        return e ? std::strtof(e->defaultValue.c_str(), nullptr) : 0.0f;
    }
    return v;
}
bool getBool(const std::string& key) {
    std::string s = getString(key);
    if (s == "true" || s == "yes" || s == "1" || s == "on") return true;
    if (s == "false" || s == "no" || s == "0" || s == "off") return false;
    log::error("setting '" + key + "' = '" + s + "' is not true or false; using its default");
    const Entry* e = find(key);
    return e && (e->defaultValue == "true");
}
// Nothing is checked here, unlike in loadText: an unsuitable value shows up only when a typed
// getter reads it.
void set(const std::string& key, const std::string& value) { store().values[key] = value; }

// Writes the defaults, not the current values, in declaration order. Help text has to stay on one
// line, since only its start gets the '#'.
std::string describe() {
    std::string out;
    for (const auto& e : store().declared) {
        out += "# " + e.help + "\n";
        out += e.key + " = " + e.defaultValue + "\n\n";
    }
    return out;
}

}  // namespace ty::settings

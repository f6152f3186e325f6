#pragma once
// The game's settings file: "key = value" lines, '#' comments. Every key the
// game reads is declared with its default and a line of help, so a misspelt
// key in the file is an error naming its line instead of a silent default.
#include <map>
#include <string>
#include <vector>

namespace ty::settings {

struct Entry {
    std::string key;
    std::string defaultValue;
    std::string help;
    // For a number: the values the game can run with, ends included.
    bool ranged = false;
    double min = 0, max = 0;
};

// Declares a key (idempotent). Values are text; the typed getters convert.
// A number's value must be finite and fit a float, and a whole number's
// fit an int.
void declare(const std::string& key, const std::string& defaultValue, const std::string& help);
// A number the game can only run with between `min` and `max`: a value
// outside is an error naming the setting and the range.
void declare(const std::string& key, const std::string& defaultValue, const std::string& help, double min, double max);
const std::vector<Entry>& declared();

// Reads a settings file over the defaults. False with "file:line: message"
// for the first bad line (or "file: message" for a file that cannot be
// read, a directory among them); nothing is applied then.
bool loadFile(const std::string& path, std::string& error);
bool loadText(const std::string& text, const std::string& fileName, std::string& error);
// Back to the declared defaults.
void reset();

std::string getString(const std::string& key);
int getInt(const std::string& key);
float getFloat(const std::string& key);
bool getBool(const std::string& key);
void set(const std::string& key, const std::string& value);

// The documented default file, generated from the declarations.
std::string describe();

}  // namespace ty::settings

#pragma once
// The preference store: 32-bit integers by string key, for the whole game and
// across runs. A key never written reads 0. Every write is committed before it
// returns, so a child's progress survives the game being killed at any moment.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace ty {

class PreferenceStore {
public:
    virtual ~PreferenceStore() = default;
    virtual int32_t getInt(const std::string& key) const = 0;
    virtual void setInt(const std::string& key, int32_t value) = 0;
    // Every key written so far, for the test driver and tools.
    virtual std::map<std::string, int32_t> all() const = 0;
    // Where the values live: a file path, or ":memory:" (also for a file
    // store that could not use its file and keeps the values in memory).
    virtual std::string location() const = 0;
    // Writes what could not be written yet (a write that met another
    // program's lock keeps its values until a later write gets through);
    // the game calls it at quit. False when values are still unsaved.
    virtual bool flush() { return true; }
};

// Values held in memory for the run only.
std::unique_ptr<PreferenceStore> makeMemoryPreferences();

// Values in an SQLite database file. Never fails: a corrupt file is moved
// aside (to PATH.corrupt-N) and replaced by a fresh store; a file locked or
// unwritable at open leaves the values in memory for this run. A write that
// fails later (a lock held past the wait, a full disk) keeps its values and
// saves them all with the next write that gets through, or at flush. Each
// case is reported once in the log. ":memory:" gives the in-memory store.
std::unique_ptr<PreferenceStore> openPreferences(const std::string& path);

// The default store file in the user's data directory
// ($XDG_DATA_HOME/truckyard/prefs.sqlite, else ~/.local/share/truckyard/...).
std::string defaultPreferencesPath();

// The process-wide store the game reads and writes. Set by the application at
// start (an in-memory store until then).
PreferenceStore& preferences();
void setPreferences(std::unique_ptr<PreferenceStore> store);

}  // namespace ty

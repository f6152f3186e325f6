#include "platform/prefs/prefs.h"

#include <sqlite3.h>

#include <cstdlib>
#include <exception>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <system_error>
#include <utility>

#include "platform/core/log.h"

namespace ty {
namespace {

namespace fs = std::filesystem;

constexpr const char* kMemoryLocation = ":memory:";

// How long a write waits for another program (a second game instance, a
// backup tool) to let go of the file before the store gives up on it.
constexpr int kBusyTimeoutMs = 200;

// Bumped if the table layout ever changes; written at open, which doubles as
// the check that the file really takes writes.
constexpr int kSchemaVersion = 1;

constexpr const char* kCompanions[] = {"-journal", "-wal", "-shm"};

class MemoryPreferences final : public PreferenceStore {
public:
    int32_t getInt(const std::string& key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }
    void setInt(const std::string& key, int32_t value) override { values_[key] = value; }
    std::map<std::string, int32_t> all() const override { return values_; }
    std::string location() const override { return kMemoryLocation; }

private:
    std::map<std::string, int32_t> values_;
};

int32_t clampToInt32(sqlite3_int64 v) {
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(v);
}

bool isDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

bool isLock(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool pathTaken(const std::string& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

// False for a non-empty file that does not start with SQLite's header. SQLite
// itself would delete the journal/WAL beside such a file on open, so it is
// caught before SQLite sees it, keeping everything for the move aside. A file
// that cannot be read here is left to SQLite to report.
bool looksLikeSqlite(const std::string& path) {
    static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                        'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::ifstream in(path, std::ios::binary);
    if (!in) return true;
    char head[sizeof kMagic] = {};
    in.read(head, sizeof head);
    const auto got = in.gcount();
    return got == 0 || (got == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0);
}

// SQLite reads a name starting with "file:" as a URI (Debian builds it with
// URI names on), so "file:x?mode=memory" would silently lose every write.
// A "./" in front keeps it the plain relative file it was meant to be.
std::string sqliteFileName(const std::string& path) {
    if (path.rfind("file:", 0) == 0) return "./" + path;
    return path;
}

// The store over an SQLite file. Every value is loaded once at open and reads
// are served from the map; setInt writes through to the file.
//
// Durability: the default rollback journal with synchronous=FULL. Each setInt
// runs in autocommit, and SQLite returns only after the journal and the
// database have been fsynced and the journal deleted, so a write that has
// returned survives the game being killed (and the machine losing power) at
// any moment after. WAL with synchronous=NORMAL would survive a kill but can
// lose the last writes on a power cut; the few fsyncs per level are no cost
// next to a child losing progress.
//
// Used from the game thread only; it does no locking of its own.
class FilePreferences final : public PreferenceStore {
public:
    explicit FilePreferences(std::string path) : path_(std::move(path)) {}
    ~FilePreferences() override {
        // The last chance for values kept in memory; the log may be gone.
        if (put_ && !unsaved_.empty()) save(kBusyTimeoutMs, false);
        closeFile();
    }
    FilePreferences(const FilePreferences&) = delete;
    FilePreferences& operator=(const FilePreferences&) = delete;

    void open();

    int32_t getInt(const std::string& key) const override {
        auto it = values_.find(key);
        return it == values_.end() ? 0 : it->second;
    }
    void setInt(const std::string& key, int32_t value) override;
    std::map<std::string, int32_t> all() const override { return values_; }
    std::string location() const override { return put_ ? path_ : kMemoryLocation; }
    bool flush() override;

private:
    enum class Outcome { Ready, Damaged, Unusable };
    struct Attempt {
        Outcome outcome;
        std::string reason;
    };

    Attempt attach();
    Attempt fail(int rc);
    bool moveAside(std::string& movedTo, std::string& why);
    void closeFile();
    void warnInMemory(const std::string& reason);
    // Writes every unsaved value in one transaction, waiting up to
    // `busyMs` for another program's lock. Reports the first failure of a
    // run of failures, and the save that ends it.
    bool save(int busyMs, bool report);

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* put_ = nullptr;  // set only while the file takes writes
    std::map<std::string, int32_t> values_;
    // Keys whose value in values_ has not reached the file yet (a write met
    // a lock, a full disk): saved at the next write, or at flush.
    std::set<std::string> unsaved_;
    bool saving_failed_ = false;
};

void FilePreferences::closeFile() {
    if (put_) sqlite3_finalize(put_);
    put_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void FilePreferences::warnInMemory(const std::string& reason) {
    log::warning("preferences: cannot use " + path_ + " (" + reason +
                 "); values live in memory for this run");
}

FilePreferences::Attempt FilePreferences::fail(int rc) {
    std::string why = isLock(rc) ? "locked by another program"
                                 : (db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc));
    return {isDamage(rc) ? Outcome::Damaged : Outcome::Unusable, std::move(why)};
}

// Opens the file, loads what it can and checks the file takes writes. Values
// that could be read stay in values_ whatever the outcome.
FilePreferences::Attempt FilePreferences::attach() {
    values_.clear();
    std::error_code ec;

    // Only a regular file is ever moved aside: a directory or device at the
    // path is reported and left exactly where it is.
    const fs::file_status st = fs::status(path_, ec);
    if (fs::exists(st) && !fs::is_regular_file(st)) {
        return {Outcome::Unusable, "not a regular file"};
    }
    if (fs::is_regular_file(st) && !looksLikeSqlite(path_)) {
        return {Outcome::Damaged, "not an SQLite database"};
    }
    const fs::path parent = fs::path(path_).parent_path();
    if (!parent.empty()) {
        fs::create_directories(parent, ec);
        if (ec) return {Outcome::Unusable, "cannot create " + parent.string() + ": " + ec.message()};
    }

    int rc = sqlite3_open_v2(sqliteFileName(path_).c_str(), &db_,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);

    // A damaged file often opens fine and only fails on some page; the quick
    // check reads them all once (the store is a few pages, so it costs little).
    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        std::string verdict = text ? text : "";
        if (verdict != "ok") {
            sqlite3_finalize(stmt);
            return {Outcome::Damaged, "integrity check: " + verdict};
        }
        rc = SQLITE_DONE;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) return fail(rc);

    rc = sqlite3_prepare_v2(db_,
                            "SELECT count(*) FROM sqlite_master WHERE type='table' AND name='prefs'",
                            -1, &stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    rc = sqlite3_step(stmt);
    const bool hasTable = rc == SQLITE_ROW && sqlite3_column_int(stmt, 0) > 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) return fail(rc);

    if (hasTable) {
        rc = sqlite3_prepare_v2(db_, "SELECT key, value FROM prefs", -1, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            // A "prefs" table without our columns: some other program's file.
            // It is kept aside like a damaged one so the game gets a store.
            Attempt a = fail(rc);
            if ((rc & 0xff) == SQLITE_ERROR) a.outcome = Outcome::Damaged;
            return a;
        }
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (sqlite3_column_type(stmt, 0) == SQLITE_NULL) continue;
            // Keys are bound with their length, so one may hold a NUL byte.
            const auto* key = static_cast<const char*>(sqlite3_column_blob(stmt, 0));
            const int len = sqlite3_column_bytes(stmt, 0);
            values_[std::string(key ? key : "", static_cast<size_t>(len))] =
                clampToInt32(sqlite3_column_int64(stmt, 1));
        }
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) return fail(rc);
    }

    // SQLite quietly opens a write-protected file read-only.
    if (sqlite3_db_readonly(db_, "main") == 1) return {Outcome::Unusable, "the file is read-only"};

    // A real write, so a locked file or a directory that cannot take the
    // journal shows up now rather than at the child's first trophy.
    const std::string setup =
        "BEGIN IMMEDIATE;"
        "CREATE TABLE IF NOT EXISTS prefs("
        "  key TEXT PRIMARY KEY NOT NULL,"
        "  value INTEGER NOT NULL) WITHOUT ROWID;"
        "PRAGMA user_version=" + std::to_string(kSchemaVersion) + ";"
        "COMMIT;";
    rc = sqlite3_exec(db_, setup.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        Attempt a = fail(rc);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return a;
    }

    rc = sqlite3_prepare_v3(db_, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1,
                            SQLITE_PREPARE_PERSISTENT, &put_, nullptr);
    if (rc != SQLITE_OK) {
        put_ = nullptr;
        return fail(rc);
    }
    return {Outcome::Ready, {}};
}

// Renames the file to PATH.corrupt-N (first N free for it and its companions)
// and takes its journal/WAL along: left behind, SQLite would replay them into
// the fresh store.
bool FilePreferences::moveAside(std::string& movedTo, std::string& why) {
    for (int n = 1; n < 100000; ++n) {
        const std::string target = path_ + ".corrupt-" + std::to_string(n);
        bool taken = pathTaken(target);
        for (const char* suffix : kCompanions) taken = taken || pathTaken(target + suffix);
        if (taken) continue;

        std::error_code ec;
        fs::rename(path_, target, ec);
        if (ec) {
            why = ec.message();
            return false;
        }
        for (const char* suffix : kCompanions) {
            if (!pathTaken(path_ + suffix)) continue;
            fs::rename(path_ + suffix, target + suffix, ec);
            if (ec) {
                why = "cannot move " + path_ + suffix + ": " + ec.message();
                return false;
            }
        }
        movedTo = target;
        return true;
    }
    why = "no free name to move it to";
    return false;
}

void FilePreferences::open() {
    Attempt a = attach();
    if (a.outcome == Outcome::Damaged) {
        // A WAL beside the damaged file belongs with it, not folded into it.
        if (db_) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, static_cast<int*>(nullptr));
        closeFile();
        values_.clear();
        std::string movedTo, why;
        if (!moveAside(movedTo, why)) {
            log::error("preferences: " + path_ + " is damaged (" + a.reason +
                       ") and could not be moved aside (" + why +
                       "); values live in memory for this run");
            return;
        }
        log::error("preferences: " + path_ + " is damaged (" + a.reason + "); moved it to " +
                   movedTo + " and started a fresh store");
        a = attach();
    }
    if (a.outcome != Outcome::Ready) {
        closeFile();
        warnInMemory(a.reason);
    }
}

void FilePreferences::setInt(const std::string& key, int32_t value) {
    values_[key] = value;
    if (!put_) return;
    unsaved_.insert(key);
    // After a failure the next tries do not wait: a lock still held would
    // make every write stall the game.
    save(saving_failed_ ? 0 : kBusyTimeoutMs, true);
}

bool FilePreferences::flush() {
    if (!put_ || unsaved_.empty()) return true;
    // At quit the game can afford a longer wait than in play.
    if (save(5 * kBusyTimeoutMs, true)) return true;
    log::error("preferences: " + std::to_string(unsaved_.size()) + " values could not be saved to " + path_ +
               " and are lost when the game closes");
    return false;
}

bool FilePreferences::save(int busyMs, bool report) {
    sqlite3_busy_timeout(db_, busyMs);
    const bool many = unsaved_.size() > 1;
    int rc = many ? sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_OK;
    std::string why = rc == SQLITE_OK ? "" : sqlite3_errmsg(db_);
    for (auto it = unsaved_.begin(); rc == SQLITE_OK && it != unsaved_.end(); ++it) {
        sqlite3_bind_text64(put_, 1, it->data(), it->size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(put_, 2, values_[*it]);
        const int step = sqlite3_step(put_);
        rc = step == SQLITE_DONE ? SQLITE_OK : step;
        // Taken before the reset, which may replace the connection's message.
        if (rc != SQLITE_OK) why = sqlite3_errmsg(db_);
        sqlite3_reset(put_);
        sqlite3_clear_bindings(put_);
    }
    if (many && rc == SQLITE_OK) {
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) why = sqlite3_errmsg(db_);
    }
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    if (rc == SQLITE_OK) {
        if (saving_failed_ && report)
            log::info("preferences: saved the " + std::to_string(unsaved_.size()) + " values kept in memory to " +
                      path_);
        saving_failed_ = false;
        unsaved_.clear();
        return true;
    }
    // Held by another program, disk full, file gone read-only: the values
    // stay in memory and the file keeps its last good state until a later
    // save gets through.
    if (isLock(rc)) why = "locked by another program";
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (!saving_failed_ && report)
        log::error("preferences: could not save to " + path_ + " (" + why + "); " + std::to_string(unsaved_.size()) +
                   " values are kept in memory and saved as soon as the file takes writes again");
    saving_failed_ = true;
    return false;
}

std::unique_ptr<PreferenceStore>& processStore() {
    static std::unique_ptr<PreferenceStore> store = makeMemoryPreferences();
    return store;
}

}  // namespace

std::unique_ptr<PreferenceStore> makeMemoryPreferences() {
    return std::make_unique<MemoryPreferences>();
}

std::unique_ptr<PreferenceStore> openPreferences(const std::string& path) {
    if (path == kMemoryLocation) return makeMemoryPreferences();
    if (path.empty()) {
        log::warning("preferences: no file given; values live in memory for this run");
        return makeMemoryPreferences();
    }
    try {
        auto store = std::make_unique<FilePreferences>(path);
        store->open();
        return store;
    } catch (const std::exception& e) {
        // Only allocation can throw here; the game still gets a store.
        log::error("preferences: cannot use " + path + " (" + e.what() +
                   "); values live in memory for this run");
        return makeMemoryPreferences();
    }
}

std::string defaultPreferencesPath() {
    // XDG says a relative XDG_DATA_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/truckyard/prefs.sqlite";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/truckyard/prefs.sqlite";
    return "prefs.sqlite";
}

PreferenceStore& preferences() {
    auto& store = processStore();
    if (!store) store = makeMemoryPreferences();
    return *store;
}

void setPreferences(std::unique_ptr<PreferenceStore> store) {
    processStore() = store ? std::move(store) : makeMemoryPreferences();
}

}  // namespace ty

// Tests for the preference store: the in-memory store, the SQLite file store
// and how the file store copes with damaged, locked and unwritable files.
#include "platform/prefs/prefs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <grp.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;
using ty::LogLevel;
using ty::LogLine;

// Drives the preference store through its public calls and checks the outcome from three sides:
// the values it returns, the lines it logs, and the file as raw bytes or through a separate SQLite
// connection. A healthy file store answers from memory and commits each write before returning.
// Damage makes it rename the file and start afresh, while a file it cannot use leaves it working
// in memory. The log is shared by the whole process, so a test clears it before the step it
// measures and takes the lines right after.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// A fresh directory under /tmp for one test, removed afterwards.
class TempDir {
public:
    // mkdtemp writes the final name over the Xs, so the template has to be a writable array. On
    // failure path_ stays empty, the destructor does nothing, and PrefsTestBase::SetUp fails the
    // test.
    TempDir() {
        char tmpl[] = "/tmp/truckyard-prefs-XXXXXX";
        const char* made = mkdtemp(tmpl);
        if (made) path_ = made;
    }
    ~TempDir() {
        if (path_.empty()) return;
        // Tests take write bits away; give them back so the tree can go.
        std::error_code ec;
        // The root comes first, since the walk below cannot enter it without its read and execute
        // bits. Only directories matter here: deleting a file needs write permission on its
        // directory, not on the file. Errors go to ec because a destructor must not throw.
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            // The iterator enters a directory only when it is incremented, so the bits are back
            // before the walk goes down into it.
            if (it->is_directory(ec)) {
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
        fs::remove_all(path_, ec);
    }
    // A copy would delete the same directory a second time.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// A missing file reads as an empty string, so comparing the result with bytes that are not empty
// also proves the file exists.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content and creates the file if needed, but not its directory.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A second, independent connection to the store's file, as another program
// (or the next run of the game) would see it.
class RawDb {
public:
    // Creates the database when the file is missing, which lets a test lay down a foreign file
    // before any store has run. SQLite normally hands back a handle even when opening fails, so
    // the message can be read here and the destructor can still close it.
    explicit RawDb(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) != SQLITE_OK) {
            ADD_FAILURE() << "cannot open " << path << ": " << sqlite3_errmsg(db_);
        }
    }
    // Closing also rolls back a transaction left open. A temporary such as
    // `RawDb(path()).value("k")` therefore holds the file for one statement only.
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs one or several statements, drops any rows and returns SQLite's result code. A BEGIN
    // without COMMIT stays in force after the call, which is how tests hold a lock against the
    // store.
    int exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }

    // The stored value for key, or nothing when the row is absent or the
    // file cannot be read.
    std::optional<int64_t> value(const std::string& key) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &stmt, nullptr) !=
            SQLITE_OK) {
            return std::nullopt;
        }
        // The key is bound with its length, so one with a NUL byte inside is looked up whole, and
        // quotes in a key never become part of the SQL.
        sqlite3_bind_text64(stmt, 1, key.data(), key.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        std::optional<int64_t> out;
        // A busy file gives no row either, so an empty result alone does not prove that the key is
        // absent.
        if (sqlite3_step(stmt) == SQLITE_ROW) out = sqlite3_column_int64(stmt, 0);
        // Finalizing ends the read. A statement left open would keep its shared lock and get in
        // the way of the store's next write.
        sqlite3_finalize(stmt);
        return out;
    }

private:
    sqlite3* db_ = nullptr;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::vector<LogLine> linesAtLeast(const std::vector<LogLine>& lines, LogLevel level) {
    std::vector<LogLine> out;
    for (const auto& l : lines) {
        // Compares the enum's numbers, so LogLevel has to rise with severity: asking for Warning
        // also returns errors.
        if (static_cast<int>(l.level) >= static_cast<int>(level)) out.push_back(l);
    }
    return out;
}

std::string describe(const std::vector<LogLine>& lines) {
    std::ostringstream out;
    for (const auto& l : lines) out << "  [" << static_cast<int>(l.level) << "] " << l.text << "\n";
    return out.str();
}

// Keys a game or tool might well use, and ones that break string-built SQL.
const std::vector<std::string>& awkwardKeys() {
    // The NUL key needs its explicit length, 3 + 1 + 6 = 10, or the string would end at "nul".
    // Callers store values derived from the position in this list, so the keys must all be
    // distinct.
    static const std::vector<std::string> keys = {
        "",
        "level.1.stars",
        "with space",
        "it's",
        "\"double\"",
        "'); DROP TABLE prefs; --",
        "%_*?",
        "Müllabfuhr 🚚 ゴミ収集車",
        "line\nbreak\ttab",
        std::string("nul\0inside", 10),
        std::string(4000, 'k'),
    };
    return keys;
}

// Every test starts with a quiet, empty log.
class PrefsTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ty::log::setEcho(false);
        ty::log::clear();
        // dir_ is made when the fixture object is built, before SetUp, so a failed mkdtemp is
        // caught here and the test body is skipped.
        ASSERT_FALSE(dir_.path().empty()) << "mkdtemp failed";
    }

    // Each test gets its own fixture object and so its own directory. Stores and connections local
    // to the test body are closed before this member deletes the files.
    TempDir dir_;
};

// ---------------------------------------------------------------------------
// Behaviour both stores share.

struct StoreKind {
    const char* name;
    bool file;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StoreKind. Without it a failure would print the parameter as raw bytes.
void PrintTo(const StoreKind& c, std::ostream* os) { *os << c.name; }

class PrefsStore : public PrefsTestBase, public ::testing::WithParamInterface<StoreKind> {
protected:
    // The file variant uses the test's own directory, so both kinds start out empty.
    std::unique_ptr<ty::PreferenceStore> make() {
        return GetParam().file ? ty::openPreferences(dir_ / "prefs.sqlite") : ty::makeMemoryPreferences();
    }
};

TEST_P(PrefsStore, NeverWrittenKeyReadsZero) {
    auto store = make();
    EXPECT_EQ(store->getInt("never.written"), 0);
    store->setInt("other", 5);
    // Asked again with another key present, so a lookup that ignores the key would return 5.
    EXPECT_EQ(store->getInt("never.written"), 0);
    EXPECT_EQ(store->all().count("never.written"), 0u) << "reading must not create a key";
}

TEST_P(PrefsStore, WriteThenReadAndOverwrite) {
    auto store = make();
    store->setInt("trucks.unlocked", 3);
    EXPECT_EQ(store->getInt("trucks.unlocked"), 3);
    store->setInt("trucks.unlocked", 4);
    EXPECT_EQ(store->getInt("trucks.unlocked"), 4);
    EXPECT_EQ(store->all().size(), 1u);
}

TEST_P(PrefsStore, HoldsInt32Extremes) {
    auto store = make();
    // One key takes all the values in turn. Writing 0 over -1 has to stick, even though 0 is also
    // what a missing key reads as.
    for (int32_t v : {kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax}) {
        store->setInt("v", v);
        EXPECT_EQ(store->getInt("v"), v);
    }
}

TEST_P(PrefsStore, AwkwardKeysAreDistinct) {
    auto store = make();
    const auto& keys = awkwardKeys();
    // All keys are written before any is read, so two keys sharing a slot would show the later
    // value. Adding 100 keeps the first key's value apart from the 0 of a missing key.
    for (size_t i = 0; i < keys.size(); ++i) store->setInt(keys[i], static_cast<int32_t>(i) + 100);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store->getInt(keys[i]), static_cast<int32_t>(i) + 100) << "key #" << i;
    }
    // "nul" must not alias the key with a NUL byte after it.
    EXPECT_EQ(store->getInt("nul"), 0);
    EXPECT_EQ(store->all().size(), keys.size());
}

TEST_P(PrefsStore, AllListsEveryWrittenKeySorted) {
    auto store = make();
    store->setInt("b", 2);
    store->setInt("a", 1);
    store->setInt("c", 0);  // written as zero still counts as written
    store->setInt("a", 7);
    const std::map<std::string, int32_t> expected = {{"a", 7}, {"b", 2}, {"c", 0}};
    EXPECT_EQ(store->all(), expected);
}

// The first argument is left empty to drop the instance prefix, and the lambda supplies the
// ending, as in PrefsStore.HoldsInt32Extremes/File.
INSTANTIATE_TEST_SUITE_P(, PrefsStore,
                         ::testing::Values(StoreKind{"Memory", false}, StoreKind{"File", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PrefsMemory, MemoryPathGivesMemoryStore) {
    auto store = ty::openPreferences(":memory:");
    // Later tests compare location() with this same text to tell that a store opened on a file has
    // fallen back to memory.
    EXPECT_EQ(store->location(), ":memory:");
    store->setInt("a", 1);
    EXPECT_EQ(store->getInt("a"), 1);
    EXPECT_EQ(ty::openPreferences(":memory:")->getInt("a"), 0) << "memory stores share nothing";
}

// ---------------------------------------------------------------------------
// The file store on a healthy file.

class PrefsFile : public PrefsTestBase {
protected:
    std::string path() const { return dir_ / "prefs.sqlite"; }
    // Opens the same file on every call. Used as a temporary, as in `open()->setInt("k", 1)`, the
    // store is closed at the end of the statement and leaves a healthy file for the rest of the
    // test.
    std::unique_ptr<ty::PreferenceStore> open() { return ty::openPreferences(path()); }
};

TEST_F(PrefsFile, ValuesSurviveReopen) {
    const auto& keys = awkwardKeys();
    {
        // This store ends with the block, so the checks after it can be met only from the file.
        auto store = open();
        EXPECT_EQ(store->location(), path());
        for (size_t i = 0; i < keys.size(); ++i) store->setInt(keys[i], static_cast<int32_t>(i));
        store->setInt("min", kMin);
        store->setInt("max", kMax);
        store->setInt("overwritten", 1);
        store->setInt("overwritten", 2);
    }
    auto store = open();
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(store->getInt(keys[i]), static_cast<int32_t>(i)) << "key #" << i;
    }
    EXPECT_EQ(store->getInt("min"), kMin);
    EXPECT_EQ(store->getInt("max"), kMax);
    EXPECT_EQ(store->getInt("overwritten"), 2);
    // The three extra keys are min, max and overwritten; the last counts once despite its two
    // writes.
    EXPECT_EQ(store->all().size(), keys.size() + 3);
    EXPECT_TRUE(linesAtLeast(ty::log::take(), LogLevel::Warning).empty());
}

TEST_F(PrefsFile, WriteIsVisibleToAnotherConnectionWhenSetIntReturns) {
    auto store = open();
    // Opened before the writes and kept open. Each value() call starts a new read, so it sees
    // whatever has been committed by then.
    RawDb other(path());
    store->setInt("stars", 12);
    EXPECT_EQ(other.value("stars"), 12);
    store->setInt("stars", kMin);
    EXPECT_EQ(other.value("stars"), kMin);
    store->setInt("it's 🚒", 5);
    EXPECT_EQ(other.value("it's 🚒"), 5);
}

TEST_F(PrefsFile, WriteSurvivesKillRightAfterSetInt) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto store = open();
        store->setInt("trophies", 9);
        raise(SIGKILL);  // no destructor, no close: only what setInt committed
        // Reached only if the signal does not end the child, which must never return into the test
        // runner.
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // An ordinary exit could have closed the store in good order and would prove nothing about
    // setInt.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(open()->getInt("trophies"), 9);
}

TEST_F(PrefsFile, CreatesMissingParentDirectories) {
    const std::string deep = dir_ / "a/b/c/prefs.sqlite";
    // Only the temporary directory exists at this point; the store has to make a, b and c before
    // it can create the file.
    ty::openPreferences(deep)->setInt("k", 4);
    EXPECT_TRUE(fs::is_regular_file(deep));
    EXPECT_EQ(ty::openPreferences(deep)->getInt("k"), 4);
}

TEST_F(PrefsFile, EmptyFileIsUsedNotMovedAside) {
    // What a crash right after the file was created leaves behind.
    writeFile(path(), "");
    auto store = open();
    store->setInt("k", 1);
    EXPECT_EQ(store->location(), path());
    // This is the name a file judged damaged would have been given.
    EXPECT_FALSE(fs::exists(path() + ".corrupt-1"));
    EXPECT_TRUE(linesAtLeast(ty::log::take(), LogLevel::Warning).empty());
    EXPECT_EQ(open()->getInt("k"), 1);
}

TEST_F(PrefsFile, ReadsComeFromMemoryWhileAnotherProgramHoldsTheFile) {
    open()->setInt("k", 6);
    // Opened before the lock is taken, so k is already loaded when the file becomes unreadable to
    // this store.
    auto store = open();
    RawDb other(path());
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    EXPECT_EQ(store->getInt("k"), 6);
    EXPECT_EQ(store->all().size(), 1u);
    other.exec("ROLLBACK");
}

TEST_F(PrefsFile, StoredValuesOutsideInt32AreClamped) {
    // Creates the file together with the prefs table that the raw INSERT needs.
    open()->setInt("seed", 0);
    {
        RawDb other(path());
        // SQLite integers have 64 bits, so a file can hold values the store's type cannot.
        // 1099511627776 is 2^40, whose low 32 bits are all zero: plain truncation would read 0
        // where the largest int32 is expected.
        ASSERT_EQ(other.exec("INSERT OR REPLACE INTO prefs VALUES('big', 1099511627776),"
                             "('small', -1099511627776)"),
                  SQLITE_OK);
    }
    auto store = open();
    EXPECT_EQ(store->getInt("big"), kMax);
    EXPECT_EQ(store->getInt("small"), kMin);
}

TEST_F(PrefsFile, NameStartingWithFileStaysAPlainFile) {
    // SQLite would take "file:...?mode=memory" as a URI and keep nothing.
    const fs::path before = fs::current_path();
    // Only a relative name can begin with "file:", so the working directory moves into the
    // temporary one for the two opens.
    fs::current_path(dir_.path());
    const std::string name = "file:prefs?mode=memory";
    ty::openPreferences(name)->setInt("k", 3);
    const int reread = ty::openPreferences(name)->getInt("k");
    // The working directory belongs to the whole process, so it is put back before anything is
    // checked.
    fs::current_path(before);
    EXPECT_EQ(reread, 3);
    EXPECT_TRUE(fs::is_regular_file(dir_ / name));
}

// ---------------------------------------------------------------------------
// Damaged files are moved aside and replaced by a fresh store.

// A healthy store file with enough keys to span many pages.
std::string healthyBytes(const std::string& path) {
    // The store creates its own table, and the raw connection then adds rows 1 to 1999 to this row
    // 0. One transaction spares 1999 separate commits.
    ty::openPreferences(path)->setInt("level.0.best", 0);
    {
        RawDb db(path);
        db.exec("BEGIN");
        for (int i = 1; i < 2000; ++i) {
            db.exec("INSERT INTO prefs VALUES('level." + std::to_string(i) + ".best', " + std::to_string(i) + ")");
        }
        db.exec("COMMIT");
    }
    // Read after the raw connection has closed. The file is then removed, so the caller decides
    // what stands at this path.
    std::string bytes = readFile(path);
    fs::remove(path);
    return bytes;
}

struct DamageCase {
    const char* name;
    // Turns the bytes of a healthy file into damaged ones; cases that need no healthy file ignore
    // the argument.
    std::function<std::string(const std::string& healthy)> bytes;
};

std::string garbage(size_t n) {
    std::string s(n, '\0');
    // A fixed seed gives the same bytes on every run, so a failure can be repeated. It must not be
    // zero, because shifts and XORs would then yield zeros for ever.
    uint32_t x = 2463534242u;
    for (auto& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

// The cases run from content that was never a database to files broken further in. SQLite's header
// takes the first 100 bytes, so HeaderThenGarbage still looks like a database at first sight,
// while TruncatedInHeader stops halfway through it. The slicing needs a healthy file well over 100
// bytes long, or `h.size() - 100` would wrap around.
const DamageCase kDamageCases[] = {
    {"Garbage", [](const std::string&) { return garbage(5000); }},
    {"TextFile", [](const std::string&) { return std::string("trucks=3\nstars=12\n"); }},
    {"ZeroFilledPage", [](const std::string&) { return std::string(4096, '\0'); }},
    {"TruncatedToHalf", [](const std::string& h) { return h.substr(0, h.size() / 2); }},
    {"TruncatedInHeader", [](const std::string& h) { return h.substr(0, 50); }},
    {"FirstPageOnly", [](const std::string& h) { return h.substr(0, 4096); }},
    {"HeaderThenGarbage", [](const std::string& h) { return h.substr(0, 100) + garbage(h.size() - 100); }},
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

// Uses WithParamInterface because PrefsFile already derives from testing::Test; TestWithParam
// would bring in a second copy of that base.
class PrefsDamaged : public PrefsFile, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(PrefsDamaged, MovedAsideAndFreshStoreWorks) {
    const std::string bad = GetParam().bytes(healthyBytes(path()));
    writeFile(path(), bad);
    // healthyBytes opened a store too, and its log lines must not count towards this one.
    ty::log::clear();

    auto store = open();
    const auto lines = linesAtLeast(ty::log::take(), LogLevel::Warning);
    // ASSERT rather than EXPECT, because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1u) << describe(lines);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_TRUE(contains(lines[0].text, path())) << lines[0].text;
    EXPECT_TRUE(contains(lines[0].text, path() + ".corrupt-1")) << lines[0].text;

    EXPECT_EQ(readFile(path() + ".corrupt-1"), bad) << "the damaged file is kept as it was";
    EXPECT_EQ(store->location(), path());
    EXPECT_TRUE(store->all().empty());
    store->setInt("k", 8);
    // Closed before the reopen, so k has to come from the fresh file.
    store.reset();

    auto again = open();
    EXPECT_EQ(again->getInt("k"), 8);
    EXPECT_TRUE(linesAtLeast(ty::log::take(), LogLevel::Warning).empty()) << "the fresh file is clean";
    // A second renamed file would mean the replacement was itself taken for damaged.
    EXPECT_FALSE(fs::exists(path() + ".corrupt-2"));
}

INSTANTIATE_TEST_SUITE_P(, PrefsDamaged, ::testing::ValuesIn(kDamageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsFile, DamageOnlyTheIntegrityCheckFinds) {
    // The prefs table still reads fine; pages of another table are garbage.
    open()->setInt("k", 1);
    constexpr size_t kPage = 4096;
    {
        RawDb db(path());
        // 400 rows of 300 random bytes come to about 120,000 bytes, or some thirty pages, far more
        // than the prefs table takes up with its single key.
        ASSERT_EQ(db.exec("CREATE TABLE extra(x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                          "FROM n WHERE i < 400) INSERT INTO extra SELECT randomblob(300) FROM n"),
                  SQLITE_OK);
    }
    std::string bytes = readFile(path());
    ASSERT_GT(bytes.size(), 8 * kPage);
    // SQLite keeps the page size in header bytes 16 and 17, high byte first: 0x10 and 0x00 make
    // 4096. The offsets below fall on page boundaries only with that size.
    ASSERT_EQ((static_cast<uint8_t>(bytes[16]) << 8) | static_cast<uint8_t>(bytes[17]), kPage);
    // Overwrites bytes 16384 to 24575, the fifth and sixth pages. As much goes in as comes out, so
    // the file keeps its length and the page count in its header still holds.
    bytes.replace(4 * kPage, 2 * kPage, garbage(2 * kPage));
    writeFile(path(), bytes);
    ASSERT_EQ(RawDb(path()).value("k"), 1) << "the damage must not be visible to a plain read";
    ty::log::clear();

    auto store = open();
    EXPECT_EQ(readFile(path() + ".corrupt-1"), bytes);
    const auto lines = linesAtLeast(ty::log::take(), LogLevel::Error);
    ASSERT_EQ(lines.size(), 1u) << describe(lines);
    EXPECT_TRUE(contains(lines[0].text, path() + ".corrupt-1")) << lines[0].text;
    store->setInt("k", 2);
    EXPECT_EQ(RawDb(path()).value("k"), 2);
}

TEST_F(PrefsFile, ForeignPrefsTableIsMovedAside) {
    {
        // A sound SQLite file, but its prefs table has name and score where the store expects key
        // and value. Being readable is not enough for the store to accept a file.
        RawDb other(path());
        ASSERT_EQ(other.exec("CREATE TABLE prefs(name TEXT, score INT); INSERT INTO prefs VALUES('x', 1)"),
                  SQLITE_OK);
    }
    auto store = open();
    EXPECT_TRUE(fs::exists(path() + ".corrupt-1"));
    store->setInt("k", 2);
    EXPECT_EQ(RawDb(path()).value("k"), 2);
}

TEST_F(PrefsFile, CompanionFilesMoveWithTheDamagedFile) {
    writeFile(path(), garbage(3000));
    // These are the suffixes SQLite gives its own side files. An old one left in place could be
    // taken as belonging to the new database.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) writeFile(path() + suffix, std::string("old ") + suffix);

    auto store = open();
    store->setInt("k", 1);
    for (const std::string suffix : {"-journal", "-wal", "-shm"}) {
        EXPECT_EQ(readFile(path() + ".corrupt-1" + suffix), "old " + suffix);
        // Checked after a completed write, so the store must not leave a side file of its own
        // behind either.
        EXPECT_FALSE(fs::exists(path() + suffix)) << suffix << " left next to the fresh store";
    }
    store.reset();
    EXPECT_EQ(open()->getInt("k"), 1);
}

TEST_F(PrefsFile, LaterDamageTakesTheNextFreeName) {
    writeFile(path(), "first damage");
    // This open moves the text file to .corrupt-1 and puts a good store in its place, which the
    // next line damages again.
    open()->setInt("k", 1);
    EXPECT_EQ(readFile(path() + ".corrupt-1"), "first damage");

    writeFile(path(), "second damage");
    // With 1 and 3 taken, the store has to pick 2: the first free number, not one past the
    // highest. An existing file must never be overwritten.
    writeFile(path() + ".corrupt-3", "someone else's");
    ty::log::clear();
    auto store = open();
    EXPECT_EQ(readFile(path() + ".corrupt-1"), "first damage");
    EXPECT_EQ(readFile(path() + ".corrupt-2"), "second damage");
    EXPECT_EQ(readFile(path() + ".corrupt-3"), "someone else's");
    const auto lines = linesAtLeast(ty::log::take(), LogLevel::Error);
    ASSERT_EQ(lines.size(), 1u) << describe(lines);
    EXPECT_TRUE(contains(lines[0].text, path() + ".corrupt-2")) << lines[0].text;
    store->setInt("k", 2);
    EXPECT_EQ(RawDb(path()).value("k"), 2);
}

// ---------------------------------------------------------------------------
// Files the store cannot use: the game goes on with the values in memory.

class PrefsUnavailable : public PrefsFile {
protected:
    // Expects exactly one warning about the file, saying the values stay in
    // memory, and nothing else above info level.
    void expectOneInMemoryWarning(const std::string& about) {
        // take() also empties the log, so call this straight after the open and before
        // expectWorksInMemory, which expects no further lines. A failed ASSERT leaves only this
        // helper; the calling test carries on.
        const auto lines = linesAtLeast(ty::log::take(), LogLevel::Warning);
        ASSERT_EQ(lines.size(), 1u) << describe(lines);
        EXPECT_EQ(lines[0].level, LogLevel::Warning);
        EXPECT_TRUE(contains(lines[0].text, about)) << lines[0].text;
        EXPECT_TRUE(contains(lines[0].text, "in memory")) << lines[0].text;
    }

    // The store works as a memory store and says so, without further log lines.
    void expectWorksInMemory(ty::PreferenceStore& store) {
        EXPECT_EQ(store.location(), ":memory:");
        // Writes twice, since a store that reports each failed write would be caught by the
        // second. Callers afterwards look for "played" in the file to prove it never got there.
        store.setInt("played", 1);
        store.setInt("played", 2);
        EXPECT_EQ(store.getInt("played"), 2);
        EXPECT_TRUE(linesAtLeast(ty::log::take(), LogLevel::Warning).empty()) << "reported once only";
    }
};

TEST_F(PrefsUnavailable, ExclusivelyLockedFile) {
    open()->setInt("k", 5);
    RawDb other(path());
    // The lock is taken after the first store has closed and before the next one opens, so the
    // fallback happens at opening, not at a write.
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    ty::log::clear();

    auto store = open();
    expectOneInMemoryWarning(path());
    EXPECT_EQ(store->getInt("k"), 0) << "nothing could be read under an exclusive lock";
    expectWorksInMemory(*store);
    store->setInt("k", 6);
    EXPECT_EQ(store->getInt("k"), 6);

    other.exec("ROLLBACK");
    EXPECT_EQ(other.value("k"), 5) << "writes held in memory must not reach the file";
    EXPECT_EQ(other.value("played"), std::nullopt);
}

TEST_F(PrefsUnavailable, FileLockedForWritingStillLoadsValues) {
    open()->setInt("k", 5);
    RawDb other(path());
    // BEGIN IMMEDIATE bars other writers but still lets them read, so the store can load what is
    // committed and then finds that it cannot write.
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE; INSERT INTO prefs VALUES('pending', 1)"), SQLITE_OK);
    ty::log::clear();

    auto store = open();
    expectOneInMemoryWarning(path());
    EXPECT_EQ(store->getInt("k"), 5);
    EXPECT_EQ(store->getInt("pending"), 0) << "another program's uncommitted row";
    expectWorksInMemory(*store);

    other.exec("ROLLBACK");
    EXPECT_EQ(other.value("played"), std::nullopt);
}

struct UnusablePath {
    const char* name;
    // Prepares the directory and returns the store path to open.
    std::function<std::string(const TempDir&)> make;
};

// These paths fail because of what stands in the way, not because of permissions, so they fail for
// root as well and need no child process.
const UnusablePath kUnusablePaths[] = {
    {"PathIsDirectory",
     [](const TempDir& d) {
         // The file inside makes the directory worth protecting: moving it aside, as is done with
         // a damaged file, would change the listing compared later.
         fs::create_directory(d / "prefs.sqlite");
         writeFile(d / "prefs.sqlite/inside", "keep me");
         return d / "prefs.sqlite";
     }},
    {"ParentIsRegularFile",
     [](const TempDir& d) {
         writeFile(d / "truckyard", "not a directory");
         return d / "truckyard/prefs.sqlite";
     }},
    {"AncestorIsRegularFile",
     [](const TempDir& d) {
         // The obstacle sits one level higher, so the store's own directory cannot even be
         // created.
         writeFile(d / "data", "not a directory");
         return d / "data/truckyard/prefs.sqlite";
     }},
};

void PrintTo(const UnusablePath& c, std::ostream* os) { *os << c.name; }

class PrefsUnusablePath : public PrefsUnavailable, public ::testing::WithParamInterface<UnusablePath> {};

TEST_P(PrefsUnusablePath, ValuesLiveInMemoryAndNothingIsMoved) {
    const std::string p = GetParam().make(dir_);
    std::vector<std::string> before;
    // Listed after make has prepared the obstacle and before the store is opened, so a difference
    // can come only from the store.
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) before.push_back(e.path().string());

    auto store = ty::openPreferences(p);
    expectOneInMemoryWarning(p);
    EXPECT_TRUE(store->all().empty());
    expectWorksInMemory(*store);

    std::vector<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path())) after.push_back(e.path().string());
    // Directory iteration has no fixed order, so both lists are sorted before they are compared.
    // The lists hold names, not file contents.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "an unusable path is left exactly as it was";
}

INSTANTIATE_TEST_SUITE_P(, PrefsUnusablePath, ::testing::ValuesIn(kUnusablePaths),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs check in a child process, so it may change process limits or drop
// root's power over file modes (running as "nobody" when the tests run as
// root). check returns "" on success or what went wrong. Returns nullopt when
// the privileges cannot be dropped.
std::optional<std::string> runInChild(const std::function<std::string()>& check, bool unprivileged) {
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t child = fork();
    if (child == -1) return "fork failed";
    if (child == 0) {
        close(fds[0]);
        if (unprivileged && geteuid() == 0) {
            // The groups have to go before the user id, because a process that is no longer root
            // may not change them. Exit code 77 is kept for this failure, so the parent can tell
            // it from a failed check.
            if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(77);
        }
        // googletest failures recorded in the child would be lost with it, so check returns text
        // and the pipe carries it to the parent.
        const std::string failure = check();
        if (!failure.empty()) {
            ssize_t written = write(fds[1], failure.data(), failure.size());
            (void)written;
        }
        // _exit skips destructors and exit handlers. An ordinary exit could run the runner's own
        // cleanup a second time in the child.
        _exit(failure.empty() ? 0 : 1);
    }
    // The parent has to drop its own write end, or its read would never see the end of the data.
    close(fds[1]);
    // The pipe is drained before waitpid. The other way round, a message larger than the pipe's
    // buffer would block the child while the parent waited for it.
    std::string failure;
    char buf[512];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) failure.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) return std::nullopt;
    // The child was ended by a signal. This counts as a failure even when it wrote nothing, since
    // an empty result would read as success.
    if (!WIFEXITED(status)) return "child died: " + failure;
    return failure;
}

// The checks the unprivileged child makes on a store it cannot write.
std::string checkReadOnlyStore(const std::string& path, int32_t expectK) {
    ty::log::setEcho(false);
    // The child starts with a copy of the parent's log; clearing it leaves only what this open
    // reports.
    ty::log::clear();
    auto store = ty::openPreferences(path);
    const auto lines = linesAtLeast(ty::log::take(), LogLevel::Warning);
    if (lines.size() != 1 || lines[0].level != LogLevel::Warning || !contains(lines[0].text, path) ||
        !contains(lines[0].text, "in memory")) {
        return "expected one in-memory warning naming the path, got:\n" + describe(lines);
    }
    // Callers pass 5 when the file can be read and 0 when there is none.
    if (store->getInt("k") != expectK) return "k reads " + std::to_string(store->getInt("k"));
    store->setInt("k", 99);
    if (store->getInt("k") != 99) return "write not held in memory";
    // Stricter than the other checks: lines of every level count here, not just warnings and
    // above.
    if (!ty::log::lines().empty()) return "more log lines after the first warning";
    return "";
}

TEST_F(PrefsUnavailable, ReadOnlyFileKeepsItsValuesReadable) {
    open()->setInt("k", 5);
    // mkdtemp makes the directory private to its owner, so opening it up is also what lets the
    // unprivileged child reach the file at all.
    fs::permissions(dir_.path(), fs::perms::all);  // the directory is writable
    fs::permissions(path(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    const auto result = runInChild([&] { return checkReadOnlyStore(path(), 5); }, true);
    if (!result) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(*result, "");
    // SQLite falls back to reading when a file refuses writes, so RawDb works here even if the
    // parent is not root. The child's 99 must not have arrived.
    EXPECT_EQ(RawDb(path()).value("k"), 5);
}

// Everyone may list the directory and open what is in it, but nobody short of root may create or
// rename an entry. TempDir's destructor gives the owner's write bit back.
const fs::perms kReadOnlyDir = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

TEST_F(PrefsUnavailable, ReadOnlyDirectoryKeepsValuesReadable) {
    // The file takes writes, but its journal cannot be created next to it.
    open()->setInt("k", 5);
    // The file itself is made writable for all, so the directory is the only thing left that can
    // stop a write.
    fs::permissions(path(), fs::perms::all);
    fs::permissions(dir_.path(), kReadOnlyDir);
    const auto result = runInChild([&] { return checkReadOnlyStore(path(), 5); }, true);
    if (!result) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(*result, "");
    EXPECT_EQ(RawDb(path()).value("k"), 5);
}

TEST_F(PrefsUnavailable, ReadOnlyDirectoryWithoutFile) {
    fs::permissions(dir_.path(), kReadOnlyDir);
    const auto result = runInChild([&] { return checkReadOnlyStore(path(), 0); }, true);
    if (!result) GTEST_SKIP() << "cannot drop root privileges here";
    EXPECT_EQ(*result, "");
    EXPECT_FALSE(fs::exists(path()));
}

// ---------------------------------------------------------------------------
// Writes that fail while the game runs.

class PrefsRunTimeFailure : public PrefsUnavailable {
protected:
    // Checks no exact level, only that a single line at Warning or above names the file and says
    // "kept in memory". It empties the log, so call it before expectKeptInMemory.
    void expectOneSaveError() {
        const auto lines = linesAtLeast(ty::log::take(), LogLevel::Warning);
        ASSERT_EQ(lines.size(), 1u) << describe(lines);
        EXPECT_TRUE(contains(lines[0].text, path())) << lines[0].text;
        EXPECT_TRUE(contains(lines[0].text, "kept in memory")) << lines[0].text;
    }
    // Later writes keep their values in memory too, without more reports.
    void expectKeptInMemory(ty::PreferenceStore& store) {
        // Unlike expectWorksInMemory this leaves location() alone: a store whose write failed
        // while running may go on naming its file.
        store.setInt("played", 1);
        store.setInt("played", 2);
        EXPECT_EQ(store.getInt("played"), 2);
        EXPECT_TRUE(linesAtLeast(ty::log::take(), LogLevel::Warning).empty()) << "reported once only";
    }
};

// Another program holds the file for longer than a write waits (a backup
// tool, a second game, a reader in a long transaction). Nothing is lost:
// the values wait in memory and reach the file at the next write after the
// lock is gone, at flush (the game's quit), or when the store is closed.
TEST_F(PrefsRunTimeFailure, ValuesThatMetALockAreSavedOnceItIsGone) {
    struct Locker {
        const char* name;
        const char* sql;
    };
    // A plain BEGIN locks nothing yet; it is the SELECT that takes the reader's shared lock. That
    // is enough to keep the store from committing, so both kinds of holder must lead to the same
    // result.
    const Locker lockers[] = {
        {"a writer", "BEGIN EXCLUSIVE"},
        {"a reader", "BEGIN; SELECT count(*) FROM prefs"},
    };
    enum class Then { NextWrite, Flush, Close };
    for (const Locker& l : lockers) {
        for (Then then : {Then::NextWrite, Then::Flush, Then::Close}) {
            SCOPED_TRACE(std::string(l.name) + ", then " +
                         (then == Then::NextWrite ? "a write" : then == Then::Flush ? "a flush" : "closing"));
            // The six combinations share one directory. The store and the connection of the
            // previous round are already closed, so the file can be removed and each round starts
            // from nothing.
            fs::remove(path());
            auto store = open();
            store->setInt("level", 1);
            RawDb other(path());
            ASSERT_EQ(other.exec(l.sql), SQLITE_OK);
            ty::log::clear();

            // Two writes meet the lock, yet only one report is expected for both.
            store->setInt("level", 2);
            store->setInt("coins", 5);
            EXPECT_EQ(store->getInt("level"), 2);
            expectOneSaveError();
            other.exec("ROLLBACK");
            EXPECT_EQ(other.value("level"), 1) << "the file keeps its last good state meanwhile";

            if (then == Then::NextWrite) {
                // Writes a key that never met the lock; the two waiting values have to reach the
                // file along with it.
                store->setInt("stars", 3);
            } else if (then == Then::Flush) {
                EXPECT_TRUE(store->flush());
            } else {
                // Closing is the last chance to save, so the destructor has to write what is still
                // waiting.
                store.reset();
            }
            EXPECT_EQ(other.value("level"), 2);
            EXPECT_EQ(other.value("coins"), 5);
            if (then == Then::NextWrite) {
                EXPECT_EQ(other.value("stars"), 3);
            }
            // After closing there is no store left to ask for its location, so that round checks
            // the file alone.
            if (then != Then::Close) {
                const auto saved = ty::log::take();
                ASSERT_EQ(saved.size(), 1u) << describe(saved);
                // level and coins were waiting, which makes 2 for a flush; stars brings it to 3.
                const std::string count = then == Then::NextWrite ? "3" : "2";  // with the new write
                EXPECT_TRUE(contains(saved[0].text, "saved the " + count + " values kept in memory")) << saved[0].text;
                EXPECT_EQ(store->location(), path());
            }
        }
    }
}

TEST_F(PrefsRunTimeFailure, FlushSaysWhenValuesCannotBeSavedBeforeQuit) {
    auto store = open();
    RawDb other(path());
    ASSERT_EQ(other.exec("BEGIN EXCLUSIVE"), SQLITE_OK);
    store->setInt("level", 7);
    // setInt has already reported its own failure; clearing here leaves only what flush logs.
    ty::log::clear();
    EXPECT_FALSE(store->flush());
    const auto lines = linesAtLeast(ty::log::take(), LogLevel::Error);
    ASSERT_EQ(lines.size(), 1u) << describe(lines);
    EXPECT_TRUE(contains(lines[0].text, "1 values could not be saved")) << lines[0].text;
    // Lets go of the file before the store is destroyed, so its closing save does not meet the
    // lock.
    other.exec("ROLLBACK");
}

TEST_F(PrefsRunTimeFailure, BriefLockByAnotherProgramIsWaitedOut) {
    // Another game instance saving at the same moment must not cost this one
    // its file for the rest of the run.
    auto store = open();
    // Tells the main thread that the lock is held. Without it setInt might run first and the test
    // would pass without any waiting.
    std::promise<void> locked;
    std::thread other([&] {
        RawDb db(path());
        db.exec("BEGIN EXCLUSIVE");
        locked.set_value();
        // The lock has to end well within the time a write waits, or this becomes the long-lock
        // case tested above.
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        db.exec("COMMIT");
    });
    locked.get_future().wait();
    store->setInt("k", 4);
    // Joined before the checks, so the other connection has gone and the raw read cannot meet its
    // lock.
    other.join();
    EXPECT_EQ(store->location(), path());
    EXPECT_EQ(RawDb(path()).value("k"), 4);
    EXPECT_TRUE(linesAtLeast(ty::log::take(), LogLevel::Warning).empty());
}

TEST_F(PrefsRunTimeFailure, DirectoryRemovedUnderTheStore) {
    // A directory of its own, so removing it leaves dir_ in place for the cleanup.
    const std::string sub = dir_ / "sub";
    auto store = ty::openPreferences(sub + "/prefs.sqlite");
    store->setInt("k", 1);
    fs::remove_all(sub);

    // The store was opened and used while the directory existed, so it is this write that has to
    // notice the loss and report it.
    store->setInt("k", 2);
    const auto lines = linesAtLeast(ty::log::take(), LogLevel::Warning);
    ASSERT_EQ(lines.size(), 1u) << describe(lines);
    EXPECT_TRUE(contains(lines[0].text, sub + "/prefs.sqlite")) << lines[0].text;
    EXPECT_EQ(store->getInt("k"), 2);
    expectKeptInMemory(*store);
}

TEST_F(PrefsRunTimeFailure, DiskFull) {
    // A file size limit makes the next write fail the way a full disk does.
    open()->setInt("k", 1);
    const auto result = runInChild([&]() -> std::string {
        // Opened before the limit is set, so opening succeeds and the failure falls on a write.
        auto store = open();
        // Growing a file past the limit raises SIGXFSZ, which by default kills the process.
        // Ignored, it lets the write return an error as a full disk would.
        signal(SIGXFSZ, SIG_IGN);
        // The limit equals the file's present size, so its pages can still be rewritten but the
        // file cannot grow. It is set in the child, which leaves the test runner's own limit
        // alone.
        const auto size = static_cast<rlim_t>(fs::file_size(path()));
        rlimit lim{size, size};
        if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return "setrlimit failed";
        ty::log::clear();
        // 200 keys of over 200 characters each need more than 40,000 bytes, so the file would have
        // to grow along the way. However many writes fail, one report is expected.
        for (int i = 0; i < 200; ++i) store->setInt("filler." + std::to_string(i) + std::string(200, 'x'), i);
        const auto lines = linesAtLeast(ty::log::take(), LogLevel::Warning);
        if (lines.size() != 1 || !contains(lines[0].text, "kept in memory")) {
            return "expected one save error, got:\n" + describe(lines);
        }
        // The last key is the one to check, as it is written long after the first failure.
        if (store->getInt("filler.199" + std::string(200, 'x')) != 199) return "value lost from memory";
        return "";
    }, false);
    // No privileges are dropped here, so a missing result is a failure and not a reason to skip.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, "");
    EXPECT_EQ(open()->getInt("k"), 1) << "the file is still a good store";
    EXPECT_FALSE(fs::exists(path() + ".corrupt-1"));
}

// ---------------------------------------------------------------------------
// Where the store lives by default.

struct DefaultPathCase {
    const char* name;
    // std::nullopt means the variable is not set at all, which the fixture treats differently from
    // being set to some text.
    std::optional<std::string> xdgDataHome;
    std::optional<std::string> home;
    std::string expected;
};

void PrintTo(const DefaultPathCase& c, std::ostream* os) { *os << c.name; }

class PrefsDefaultPath : public ::testing::TestWithParam<DefaultPathCase> {
protected:
    void SetUp() override {
        // The environment belongs to the whole process, so both variables are saved before either
        // is changed and put back in TearDown.
        savedXdg_ = get("XDG_DATA_HOME");
        savedHome_ = get("HOME");
        put("XDG_DATA_HOME", GetParam().xdgDataHome);
        put("HOME", GetParam().home);
    }
    void TearDown() override {
        put("XDG_DATA_HOME", savedXdg_);
        put("HOME", savedHome_);
    }

private:
    static std::optional<std::string> get(const char* name) {
        const char* v = std::getenv(name);
        // Copied into a string at once, because the pointer from getenv may no longer hold after
        // the setenv calls that follow.
        return v ? std::optional<std::string>(v) : std::nullopt;
    }
    static void put(const char* name, const std::optional<std::string>& v) {
        if (v) {
            // The last argument allows overwriting; with 0 an existing HOME would stay and the
            // case would test the wrong value.
            setenv(name, v->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> savedXdg_, savedHome_;
};

TEST_P(PrefsDefaultPath, FollowsTheEnvironment) {
    // An absolute XDG_DATA_HOME wins, then .local/share under HOME, then a bare file name. With
    // "rel/data" and "/home/kid" the relative entry is passed over and the result lies under
    // /home/kid/.local/share.
    EXPECT_EQ(ty::defaultPreferencesPath(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    , PrefsDefaultPath,
    ::testing::Values(
        DefaultPathCase{"XdgSet", "/data/xdg", "/home/kid", "/data/xdg/truckyard/prefs.sqlite"},
        DefaultPathCase{"XdgEmpty", "", "/home/kid", "/home/kid/.local/share/truckyard/prefs.sqlite"},
        DefaultPathCase{"XdgRelativeIsIgnored", "rel/data", "/home/kid",
                        "/home/kid/.local/share/truckyard/prefs.sqlite"},
        DefaultPathCase{"HomeOnly", std::nullopt, "/home/kid", "/home/kid/.local/share/truckyard/prefs.sqlite"},
        DefaultPathCase{"XdgWithoutHome", "/data/xdg", std::nullopt, "/data/xdg/truckyard/prefs.sqlite"},
        DefaultPathCase{"Neither", std::nullopt, std::nullopt, "prefs.sqlite"},
        DefaultPathCase{"EmptyHome", std::nullopt, "", "prefs.sqlite"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// The process-wide store.

class PrefsProcessStore : public PrefsTestBase {
protected:
    // Replacing the store here closes the test's file before dir_ is deleted, and later tests in
    // the program do not inherit a store whose file has gone.
    void TearDown() override { ty::setPreferences(ty::makeMemoryPreferences()); }
};

TEST_F(PrefsProcessStore, InMemoryUntilSetThenTheGivenStore) {
    // Drops whatever an earlier test left behind; with no store set, preferences() still has to
    // answer, from memory.
    ty::setPreferences(nullptr);
    EXPECT_EQ(ty::preferences().location(), ":memory:");
    ty::preferences().setInt("k", 1);
    EXPECT_EQ(ty::preferences().getInt("k"), 1);

    const std::string path = dir_ / "prefs.sqlite";
    ty::setPreferences(ty::openPreferences(path));
    EXPECT_EQ(ty::preferences().location(), path);
    // The 1 written to the memory store is not carried over into the store that takes its place.
    EXPECT_EQ(ty::preferences().getInt("k"), 0);
    ty::preferences().setInt("k", 2);
    EXPECT_EQ(RawDb(path).value("k"), 2);

    ty::setPreferences(nullptr);
    EXPECT_EQ(ty::preferences().location(), ":memory:");
    // Neither the first memory store's 1 nor the file's 2 comes back: setting null starts an empty
    // store.
    EXPECT_EQ(ty::preferences().getInt("k"), 0);
}

}  // namespace

// The file of linked GL programs kept between runs: what it keeps, and that
// a damaged or unwritable file costs a rebuild, never a wrong program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/render/program_cache.h"

namespace fs = std::filesystem;
using ty::render::detail::ProgramCache;

namespace {

// Each test gets a temporary directory of its own and plays out separate program runs with
// separate ProgramCache objects: one opens the path, changes entries and saves, and another opens
// the same path to see what was kept. The helpers read and write the raw file, so tests can damage
// it between two such runs.
class ProgramCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the name it picked over the X's, so it needs a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/truckyard-programs-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The cache subdirectory does not exist yet, so a first save has to create it.
        path_ = (dir_ / "cache" / "gl-programs.bin").string();
    }
    void TearDown() override {
        std::error_code ec;
        // Passing an error code keeps a failed removal from throwing out of the teardown.
        fs::remove_all(dir_, ec);
    }
    static ProgramCache::Entry entry(uint32_t format, std::string bytes) {
        ProgramCache::Entry e;
        e.format = format;
        e.data.assign(bytes.begin(), bytes.end());
        return e;
    }
    std::string fileBytes() const {
        std::ifstream in(path_, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    void writeBytes(const std::string& bytes) const {
        fs::create_directories(fs::path(path_).parent_path());
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before a test opens it.
        std::ofstream(path_, std::ios::binary) << bytes;
    }
    // A saved cache of two programs, as a run leaves it.
    std::string savedTwo() {
        ProgramCache c;
        std::string warning, error;
        c.open(path_, warning);
        c.put(1, entry(7, "first program"));
        c.put(2, entry(7, "second"));
        EXPECT_TRUE(c.save(error)) << error;
        return fileBytes();
    }

    fs::path dir_;
    std::string path_;
};

TEST_F(ProgramCacheTest, KeepsProgramsForTheNextRunAndLeavesNoTemporaryFile) {
    savedTwo();
    ProgramCache again;
    std::string warning;
    again.open(path_, warning);
    EXPECT_EQ(warning, "");
    ASSERT_EQ(again.size(), 2u);
    const ProgramCache::Entry* first = again.find(1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->format, 7u);
    EXPECT_EQ(std::string(first->data.begin(), first->data.end()), "first program");
    EXPECT_EQ(again.find(3), nullptr);
    int files = 0;
    // Walking the directory catches a temporary file left behind by the save under whatever name.
    for (const auto& f : fs::directory_iterator(fs::path(path_).parent_path())) {
        ++files;
        EXPECT_EQ(f.path().filename(), "gl-programs.bin");
    }
    EXPECT_EQ(files, 1);
}

TEST_F(ProgramCacheTest, DroppedProgramsAreGoneAfterTheNextSave) {
    savedTwo();
    ProgramCache c;
    std::string warning, error;
    c.open(path_, warning);
    c.drop(1);
    ASSERT_TRUE(c.save(error)) << error;
    ProgramCache again;
    again.open(path_, warning);
    EXPECT_EQ(again.find(1), nullptr);
    EXPECT_NE(again.find(2), nullptr);
}

TEST_F(ProgramCacheTest, NothingIsWrittenWhenNothingChanged) {
    ProgramCache c;
    std::string warning, error;
    c.open(path_, warning);
    // Opening a missing file and changing nothing counts as a successful save, yet no file may
    // appear.
    EXPECT_TRUE(c.save(error));
    EXPECT_FALSE(fs::exists(path_));
}

struct Damage {
    const char* name;
    // From the good file of two entries to a damaged one.
    std::string (*apply)(std::string good);
    // Zero means the place is not checked, only that the warning names the file.
    size_t byte;  // where the warning must say it goes wrong
};

constexpr size_t kMagic = 24;  // "TRUCKYARD GL PROGRAMS 1\n"

// The good file is the 24-byte heading followed by the entries. The size field sits 12 bytes into
// an entry, so the first one's is at byte 36, where both size cases must be reported. Cutting at
// byte 34 leaves the first entry's head incomplete, and that is reported at the entry's start,
// byte 24.
const Damage kDamage[] = {
    {"another file", [](std::string) { return std::string("SQLite format 3"); }, 0},
    {"an older layout", [](std::string g) { return g.replace(0, kMagic, "TRUCKYARD GL PROGRAMS 0\n"); }, 0},
    {"cut in an entry's head", [](std::string g) { return g.substr(0, kMagic + 10); }, kMagic},
    {"cut in an entry's bytes", [](std::string g) { return g.substr(0, g.size() - 3); }, 0},
    {"a size of nothing", [](std::string g) { return g.replace(kMagic + 12, 4, std::string(4, '\0')); }, kMagic + 12},
    {"a size past any program", [](std::string g) { return g.replace(kMagic + 12, 4, std::string(4, '\x7f')); },
     kMagic + 12},
};

class ProgramCacheDamage : public ProgramCacheTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(ProgramCacheDamage, IsSaidWithItsPlaceAndTheFileIsMadeAfresh) {
    const Damage& d = GetParam();
    writeBytes(d.apply(savedTwo()));
    ProgramCache c;
    std::string warning, error;
    c.open(path_, warning);
    // This holds even when only the second entry is cut short: the intact first one is dropped
    // with it.
    EXPECT_EQ(c.size(), 0u) << "nothing of a damaged file is used";
    EXPECT_NE(warning.find(path_), std::string::npos) << warning;
    if (d.byte > 0) {
        EXPECT_NE(warning.find("byte " + std::to_string(d.byte) + ":"), std::string::npos) << warning;
    }
    // The next save replaces it with a good one, even with nothing new.
    ASSERT_TRUE(c.save(error)) << error;
    ProgramCache again;
    again.open(path_, warning);
    EXPECT_EQ(warning, "");
}

INSTANTIATE_TEST_SUITE_P(, ProgramCacheDamage, ::testing::ValuesIn(kDamage),
                         [](const auto& info) {
                             // Test names in gtest may hold only letters, digits and underscores,
                             // so "a size of nothing" becomes a_size_of_nothing. The cast matters
                             // because isalnum is undefined for negative char values.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(ProgramCacheTest, AnUnwritablePlaceIsAnErrorNotACrash) {
    // An ordinary file now stands where the path below needs a directory, so the save cannot
    // succeed whatever the user's permissions.
    writeBytes("");
    ProgramCache c;
    std::string warning, error;
    c.open(path_ + "/under-a-file/gl-programs.bin", warning);
    c.put(1, entry(1, "x"));
    EXPECT_FALSE(c.save(error));
    EXPECT_NE(error.find("under-a-file"), std::string::npos) << error;
}

TEST(ProgramCacheKey, EveryPartCountsAndPartsDoNotRunTogether) {
    const uint64_t k = ProgramCache::key({"llvmpipe", "vertex", "fragment"});
    EXPECT_EQ(k, ProgramCache::key({"llvmpipe", "vertex", "fragment"}));
    EXPECT_NE(k, ProgramCache::key({"radeonsi", "vertex", "fragment"}));
    EXPECT_NE(k, ProgramCache::key({"llvmpipe", "vertex", "fragment "}));
    // Both lists join to "abc", so the key must also depend on where one part ends and the next
    // begins.
    EXPECT_NE(ProgramCache::key({"ab", "c"}), ProgramCache::key({"a", "bc"}));
}

}  // namespace

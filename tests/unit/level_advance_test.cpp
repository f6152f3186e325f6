// The level advance: one write of the new level, so that a game killed at
// any moment leaves either the old level or the new one, never a level past
// the limit (which builds no level at all).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/prefs/prefs.h"
#include "shell/level_advance.h"

namespace {

// A store that notes every write it is given.
class RecordingStore : public ty::PreferenceStore {
public:
    std::vector<std::pair<std::string, int32_t>> writes;
    std::map<std::string, int32_t> values;

    int32_t getInt(const std::string& key) const override {
        auto it = values.find(key);
        return it == values.end() ? 0 : it->second;
    }
    void setInt(const std::string& key, int32_t value) override {
        writes.emplace_back(key, value);
        values[key] = value;
    }
    std::map<std::string, int32_t> all() const override { return values; }
    std::string location() const override { return ":memory:"; }
};

class LevelAdvance : public ::testing::Test {
protected:
    void SetUp() override {
        auto s = std::make_unique<RecordingStore>();
        store = s.get();
        ty::setPreferences(std::move(s));
    }
    void TearDown() override { ty::setPreferences(nullptr); }
    RecordingStore* store = nullptr;
};

TEST_F(LevelAdvance, WritesTheNewLevelOnceFromEveryStart) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        int32_t stored;
        int limit;
        int32_t written;
    };
    const Case cases[] = {
        {0, 24, 1},      // a fresh store
        {1, 24, 2},      {23, 24, 24},
        {24, 24, 1},     // from the limit, back to 1
        {25, 24, 1},     // from past the limit (a menu or an old store)
        {1000, 24, 1},   {kMax, 24, 1},  // no overflow into the most negative value
        {-5, 24, -4},    // below the first level: one more, as any value
        {499, 500, 500}, {500, 500, 1},
        {8, 9, 9},       {9, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.stored) + ", limit " + std::to_string(c.limit));
        store->values = {{"Game11Routelay", c.stored}};
        store->writes.clear();
        truckyard::advanceLevel("Game11Routelay", c.limit);
        const std::vector<std::pair<std::string, int32_t>> once = {{"Game11Routelay", c.written}};
        EXPECT_EQ(store->writes, once);
    }
}

}  // namespace

#pragma once
// Linked GL programs kept between runs (internal to platform/render): the
// driver's own binary of each program, by a key of the driver and the
// program's sources. A returning player's start then compiles no GLSL,
// which costs a software driver some milliseconds before the first frame.
//
// The file is a cache: when it is missing, damaged or written by another
// driver, programs are built from source and the file is made afresh. A
// binary the driver refuses is dropped the same way. No GL here.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ty::render::detail {

class ProgramCache {
public:
    struct Entry {
        uint32_t format = 0;  // the driver's binary format
        std::vector<uint8_t> data;
    };

    ProgramCache() = default;
    // Reads `path` ("" keeps nothing). A damaged file is said in `warning`
    // (with the path and the byte where it goes wrong) and ignored.
    void open(const std::string& path, std::string& warning);

    const Entry* find(uint64_t key) const;
    void put(uint64_t key, Entry entry);
    void drop(uint64_t key);
    size_t size() const { return entries_.size(); }

    // Writes the file when something changed, through a temporary file so
    // that a crash leaves the old one whole. False with the reason.
    bool save(std::string& error);

    // The key of a program: every part that makes it (driver, sources).
    static uint64_t key(std::initializer_list<std::string_view> parts);
    // $XDG_CACHE_HOME/truckyard/gl-programs.bin, or ~/.cache/...; "" when
    // neither is known.
    static std::string defaultPath();

private:
    std::string path_;
    std::unordered_map<uint64_t, Entry> entries_;
    bool changed_ = false;
};

}  // namespace ty::render::detail

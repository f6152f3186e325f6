/*
 * Keeps a map from 64-bit keys to binary blobs in memory and copies it from and to one file.
 * open() replaces the whole map with the file's contents, find(), put() and drop() work on memory
 * alone, and save() rewrites the file when changed_ is set. open() has to come first, since it
 * clears the entries and sets the path that save() writes to. On disk the magic text is followed
 * by entries back to back, each a 16-byte little-endian header (key 8 bytes, format 4, size 4) and
 * its data, with no count stored.
 */
#include "platform/render/program_cache.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <unistd.h>

namespace ty::render::detail {

namespace {

constexpr char kMagic[] = "TRUCKYARD GL PROGRAMS 1\n";
// sizeof counts the literal's terminating zero, which does not go into the file.
constexpr size_t kMagicSize = sizeof kMagic - 1;
// Far above any real program; a size past it is damage, not a program.
constexpr uint32_t kMaxEntryBytes = 16u << 20;

// Lowest byte first on every machine: 0x01020304 becomes 04 03 02 01.
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void putU64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
// The caller makes sure that `at + bytes` lies within the string. The cast to unsigned char keeps
// a byte such as 0xFF from being sign-extended over the higher ones.
uint64_t getLe(const std::string& in, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= static_cast<uint64_t>(static_cast<unsigned char>(in[at + static_cast<size_t>(i)])) << (8 * i);
    return v;
}

}  // namespace

void ProgramCache::open(const std::string& path, std::string& warning) {
    warning.clear();
    path_ = path;
    entries_.clear();
    changed_ = false;
    if (path.empty()) return;
    std::ifstream in(path, std::ios::binary);
    if (!in) return;  // none yet
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Entries are reached only by walking the sizes before them, so after one bad header the rest
    // cannot be located; those already read are given up too.
    auto damaged = [&](size_t at, const char* what) {
        warning = path + ": byte " + std::to_string(at) + ": " + what + "; programs are built afresh";
        entries_.clear();
        changed_ = true;  // the next save replaces the file
    };
    if (bytes.size() < kMagicSize || bytes.compare(0, kMagicSize, kMagic) != 0) {
        damaged(0, "not a program cache of this game");
        return;
    }
    size_t at = kMagicSize;
    while (at < bytes.size()) {
        if (bytes.size() - at < 16) return damaged(at, "an entry is cut short");
        const uint64_t key = getLe(bytes, at, 8);
        const auto format = static_cast<uint32_t>(getLe(bytes, at + 8, 4));
        const auto size = static_cast<uint32_t>(getLe(bytes, at + 12, 4));
        if (size == 0 || size > kMaxEntryBytes) return damaged(at + 12, "an entry's size is impossible");
        // The header is known to fit by now, so the subtraction cannot wrap below zero.
        if (bytes.size() - at - 16 < size) return damaged(at, "an entry is cut short");
        Entry e;
        e.format = format;
        e.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 16), bytes.begin() + static_cast<std::ptrdiff_t>(at + 16 + size));
        entries_[key] = std::move(e);
        // The first entry starts at 24; with 100 bytes of data the next one starts at 24 + 16 +
        // 100 = 140.
        at += 16 + size;
    }
}

// The pointer survives put() of other keys, as unordered_map does not move its elements, but not
// drop() of this key or another open().
const ProgramCache::Entry* ProgramCache::find(uint64_t key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second;
}

void ProgramCache::put(uint64_t key, Entry entry) {
    // open() takes such a size for damage and discards every entry, so one stored here would cost
    // the whole cache at the next start.
    if (entry.data.empty() || entry.data.size() > kMaxEntryBytes) return;
    entries_[key] = std::move(entry);
    changed_ = true;
}

void ProgramCache::drop(uint64_t key) {
    if (entries_.erase(key)) changed_ = true;
}

bool ProgramCache::save(std::string& error) {
    if (!changed_ || path_.empty()) return true;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path file(path_);
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    // create_directories also returns false when the directory already exists, so the error code
    // is what tells a failure.
    if (ec) {
        error = "cannot create " + file.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::string out(kMagic, kMagicSize);
    for (const auto& [key, e] : entries_) {
        putU64(out, key);
        putU32(out, e.format);
        putU32(out, static_cast<uint32_t>(e.data.size()));
        out.append(reinterpret_cast<const char*>(e.data.data()), e.data.size());
    }
    // Another copy of the game may be saving too: each writes its own.
    const std::string temp = path_ + ".tmp" + std::to_string(static_cast<long>(::getpid()));
    {
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        // Output is buffered, so a full disk may show only at the flush; unchecked, a short file
        // would be renamed into place.
        if (!o || !o.write(out.data(), static_cast<std::streamsize>(out.size())) || !o.flush()) {
            error = "cannot write " + temp;
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, file, ec);
    if (ec) {
        // The message is built before remove(), which overwrites ec.
        error = "cannot replace " + path_ + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    // Reached only on success: after a failure the flag stays set and a later save() tries again.
    changed_ = false;
    return true;
}

uint64_t ProgramCache::key(std::initializer_list<std::string_view> parts) {
    // FNV-1a over each part and its length, so that parts cannot run into
    // each other.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    for (std::string_view part : parts) {
        const uint64_t n = part.size();
        // {"ab", "c"} mixes 2 ab 1 c and {"a", "bc"} mixes 1 a 2 bc; without the lengths both
        // would be abc.
        mix(&n, sizeof n);
        mix(part.data(), part.size());
    }
    return h;
}

std::string ProgramCache::defaultPath() {
    // XDG says a relative XDG_CACHE_HOME is invalid and must be ignored.
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/truckyard/gl-programs.bin";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.cache/truckyard/gl-programs.bin";
    // With an empty path open() reads nothing and save() succeeds without writing.
    return {};
}

}  // namespace ty::render::detail

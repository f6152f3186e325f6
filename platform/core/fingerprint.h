#pragma once
// A running 64-bit hash of plain values and strings: what a frame would show
// is summed up in one, so that an unchanged one need not be drawn or built
// again (the UI's draw list, the window's frame).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace ty {

struct Fingerprint {
    uint64_t h = 0x9E3779B97F4A7C15ull;

    void word(uint64_t w) {
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    void add(const void* data, size_t n) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (; n >= 8; n -= 8, p += 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            word(w);
        }
        uint64_t w = 0;
        std::memcpy(&w, p, n);
        word(w ^ (static_cast<uint64_t>(n) << 56));
    }
    // A plain value, as its bytes (no padding in what is added this way).
    template <class T>
    void add(const T& v) {
        add(&v, sizeof v);
    }
    void add(const std::string& t) {
        add(t.size());
        add(t.data(), t.size());
    }
};

}  // namespace ty

#pragma once
// An RGBA image in memory: text and pictures drawn on the CPU, screenshots.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace ty::render {

// 8 bits a channel, rows from the top.
struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    Color pixel(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return Color::clear();
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    }
    bool empty() const { return width <= 0 || height <= 0; }
};

}  // namespace ty::render

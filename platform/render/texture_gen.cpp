// The ground's surface textures, drawn in code. Every random choice comes
// from an integer hash of the pixel or lattice point (no library random
// source, whose sequences differ between standard libraries), and every
// noise lattice wraps at the tile's edge, so a texture is the same on every
// machine and repeats without a seam.
//
// A pixel's rgb is half the factor the surface's colour is multiplied by
// (128 keeps the colour as it is, 255 nearly doubles it), so a ground's
// average stays the colour its scene chose while blades and grain go both
// lighter and darker.
#include "platform/render/texture_gen.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ty::render {

namespace {

// ---- noise ----------------------------------------------------------------------

uint32_t hash(uint32_t x, uint32_t y, uint32_t seed) {
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}
// 0 to 1.
float random01(uint32_t x, uint32_t y, uint32_t seed) { return static_cast<float>(hash(x, y, seed) >> 8) / 16777216.0f; }

// Value noise over a lattice of `cells` x `cells` across the tile, wrapping:
// (u, v) in tile units, 0 to 1 a tile. Returns 0 to 1.
float tileNoise(float u, float v, int cells, uint32_t seed) {
    float x = u * static_cast<float>(cells), y = v * static_cast<float>(cells);
    float fx = std::floor(x), fy = std::floor(y);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    float tx = x - fx, ty = y - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // (u, v) lie in [0, 1], so a lattice point is at most one tile out.
    auto wrap = [cells](int i) { return static_cast<uint32_t>(i < 0 ? i + cells : (i >= cells ? i - cells : i)); };
    auto at = [&](int i, int j) { return random01(wrap(i), wrap(j), seed); };
    float a = at(ix, iy), b = at(ix + 1, iy), c = at(ix, iy + 1), d = at(ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

// Octaves of tileNoise, each with twice the cells and half the weight. 0 to 1.
float tileFbm(float u, float v, int cells, int octaves, uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += tileNoise(u, v, cells << o, seed + static_cast<uint32_t>(o) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// ---- the image being drawn ----------------------------------------------------------

// Factors (1 keeps the colour) and tint share per pixel, written out at the end.
struct Canvas {
    int w, h;
    std::vector<float> r, g, b, tint;
    Canvas(int width, int height)
        : w(width), h(height), r(size(), 1.0f), g(size(), 1.0f), b(size(), 1.0f), tint(size(), 1.0f) {}
    size_t size() const { return static_cast<size_t>(w) * static_cast<size_t>(h); }
    size_t at(int x, int y) const {
        if (static_cast<unsigned>(x) >= static_cast<unsigned>(w)) x = ((x % w) + w) % w;
        if (static_cast<unsigned>(y) >= static_cast<unsigned>(h)) y = ((y % h) + h) % h;
        return static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x);
    }
    // Multiplies a pixel's factors.
    void scale(int x, int y, float fr, float fg, float fb) {
        size_t i = at(x, y);
        r[i] *= fr;
        g[i] *= fg;
        b[i] *= fb;
    }
    // Paint over `cover` of the pixel (0 to 1): its own colour, which the
    // material's tint leaves alone.
    void paint(int x, int y, float pr, float pg, float pb, float cover) {
        size_t i = at(x, y);
        r[i] += (pr - r[i]) * cover;
        g[i] += (pg - g[i]) * cover;
        b[i] += (pb - b[i]) * cover;
        tint[i] *= 1 - cover;
    }
    // Scales every factor so that the ground (the tinted part) averages
    // `mean`: the surface shows about the colour its scene chose, however
    // dark its detail.
    void normalise(float mean = 1) {
        double sum[3] = {0, 0, 0}, weight = 0;
        for (size_t i = 0; i < size(); ++i) {
            sum[0] += r[i] * tint[i];
            sum[1] += g[i] * tint[i];
            sum[2] += b[i] * tint[i];
            weight += tint[i];
        }
        if (weight <= 0) return;
        float k[3];
        for (int ch = 0; ch < 3; ++ch) k[ch] = sum[ch] > 0 ? static_cast<float>(mean * weight / sum[ch]) : 1.0f;
        for (size_t i = 0; i < size(); ++i) {
            float keep = 1 - tint[i];  // paint keeps its colour
            r[i] *= keep + tint[i] * k[0];
            g[i] *= keep + tint[i] * k[1];
            b[i] *= keep + tint[i] * k[2];
        }
    }
    Image finish() const {
        Image img;
        img.width = w;
        img.height = h;
        img.rgba.resize(size() * 4);
        auto byte = [](float f) { return static_cast<uint8_t>(std::clamp(f * 255.0f + 0.5f, 0.0f, 255.0f)); };
        for (size_t i = 0; i < size(); ++i) {
            img.rgba[i * 4 + 0] = byte(r[i] * 0.5f);
            img.rgba[i * 4 + 1] = byte(g[i] * 0.5f);
            img.rgba[i * 4 + 2] = byte(b[i] * 0.5f);
            img.rgba[i * 4 + 3] = byte(tint[i]);
        }
        return img;
    }
};

// How much of the pixel [p, p + 1) lies within the band [lo, hi), all in
// pixels: painted lines keep soft, even edges.
float bandCover(float p, float lo, float hi) { return std::clamp(std::min(p + 1, hi) - std::max(p, lo), 0.0f, 1.0f); }
// The same for a band centred on `c` that wraps round a tile `size` across.
float wrappedBandCover(float p, float c, float halfWidth, float size) {
    float cover = 0;
    for (float shift : {-size, 0.0f, size}) cover += bandCover(p, c - halfWidth + shift, c + halfWidth + shift);
    return std::min(cover, 1.0f);
}

// ---- the textures ------------------------------------------------------------------

// Tarmac's grain: a faint blotch of wear, then stones a pixel or two across,
// lighter and darker, with no colour of their own.
void tarmacGrain(Canvas& c, uint32_t seed, float blotch, float grain) {
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(c.w);
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(c.h);
            float wear = (tileFbm(u, v, 4, 3, seed) - 0.5f) * 2 * blotch;
            float fine = (random01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 7) - 0.5f) * 2 * grain;
            float stone = random01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 13);
            float f = 1 + wear + fine;
            if (stone < 0.025f) f *= 1.22f;
            else if (stone > 0.975f) f *= 0.78f;
            c.scale(x, y, f, f, f);
        }
}

// Grass: soft patches of lighter and darker, yellower and deeper green, and
// tufts of short blades, each a few pixels of a darker stroke with a lighter
// one beside it, the tips melting into the ground.
Image grass() {
    Canvas c(128, 128);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / 128.0f, v = (static_cast<float>(y) + 0.5f) / 128.0f;
            // Broad patches stay faint: seen from afar a tile shrinks to a few
            // pixels, and strong ones would show the tiles as a chequer.
            float light = 0.9f + 0.2f * tileFbm(u, v, 4, 3, 11);
            float dry = tileNoise(u, v, 3, 23) * 0.14f;  // drier, yellower patches
            float fine = 1 + (random01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), 31) - 0.5f) * 0.1f;
            c.scale(x, y, light * (1 + dry) * fine, light * (1 + dry * 0.3f) * fine, light * (1 - dry) * fine);
        }
    for (uint32_t t = 0; t < 230; ++t) {
        float bx = random01(t, 0, 41) * 128, by = random01(t, 1, 41) * 128;
        int blades = 4 + static_cast<int>(random01(t, 2, 41) * 4);
        for (int i = 0; i < blades; ++i) {
            auto seed = static_cast<uint32_t>(t * 16 + static_cast<uint32_t>(i));
            float x0 = bx + (random01(seed, 3, 43) - 0.5f) * 4, y0 = by + (random01(seed, 4, 43) - 0.5f) * 3;
            int length = 4 + static_cast<int>(random01(seed, 5, 43) * 5);
            float slant = (random01(seed, 6, 43) - 0.5f) * 1.4f;  // pixels sideways per pixel up
            for (int k = 0; k < length; ++k) {
                int x = static_cast<int>(std::floor(x0 + slant * static_cast<float>(k)));
                int y = static_cast<int>(std::floor(y0)) - k;
                float fade = 1 - 0.6f * static_cast<float>(k) / static_cast<float>(length);
                c.scale(x, y, 1 - 0.38f * fade, 1 - 0.3f * fade, 1 - 0.4f * fade);
                c.scale(x + 1, y, 1 + 0.1f * fade, 1 + 0.12f * fade, 1);
            }
        }
    }
    // A little under the colour: a lit meadow is near white already, and
    // detail above it would only wash out.
    c.normalise(0.92f);
    return c.finish();
}

Image tarmac() {
    Canvas c(128, 128);
    tarmacGrain(c, 51, 0.05f, 0.07f);
    c.normalise();
    return c.finish();
}

// A road one tile across: u crosses it, v runs along it. A solid edge line
// near each side and, in the middle of each tile's length, one dash of the
// centre line (so the tile's top and bottom rows lie in the gap).
Image road() {
    Canvas c(256, 256);
    tarmacGrain(c, 61, 0.05f, 0.07f);
    const float w = 256;
    for (int y = 0; y < c.h; ++y) {
        float along = bandCover(static_cast<float>(y), 0.25f * w, 0.75f * w);
        for (int x = 0; x < c.w; ++x) {
            auto px = static_cast<float>(x);
            float edge = bandCover(px, 0.04f * w, 0.07f * w) + bandCover(px, 0.93f * w, 0.96f * w);
            float centre = bandCover(px, 0.488f * w, 0.512f * w) * along;
            float cover = std::min(1.0f, edge + centre);
            if (cover <= 0) continue;
            float worn = 0.82f + 0.18f * tileNoise(px / w, static_cast<float>(y) / w, 16, 71);
            c.paint(x, y, 0.96f, 0.96f, 0.93f, cover * worn);
        }
    }
    c.normalise();
    return c.finish();
}

// A yard: paler tarmac with a painted bay in each tile: a line along the
// tile's left edge (half of it each side of the seam) that stops short of
// the top and bottom, so tiles side by side make rows of bays with a lane
// between the rows.
Image yard() {
    Canvas c(128, 128);
    tarmacGrain(c, 81, 0.04f, 0.05f);
    const float size = 128;
    for (int y = 0; y < c.h; ++y) {
        float along = bandCover(static_cast<float>(y), 0.1f * size, 0.9f * size);
        for (int x = 0; x < c.w; ++x) {
            auto px = static_cast<float>(x), py = static_cast<float>(y);
            float cover = wrappedBandCover(px, 0, 2.5f, size) * along;
            if (cover <= 0) continue;
            float worn = 0.7f + 0.2f * tileNoise(px / size, py / size, 8, 91);
            c.paint(x, y, 0.95f, 0.9f, 0.66f, cover * worn);
        }
    }
    c.normalise();
    return c.finish();
}

// Loose ground: broad blotches and small pebbles, lighter and darker (sand
// has fainter blotches and smaller pebbles than dirt).
Image looseGround(uint32_t seed, float blotch, int pebbles, float pebbleSize) {
    Canvas c(128, 128);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) {
            float u = (static_cast<float>(x) + 0.5f) / 128.0f, v = (static_cast<float>(y) + 0.5f) / 128.0f;
            float f = 1 + (tileFbm(u, v, 4, 4, seed) - 0.5f) * 2 * blotch;
            f += (random01(static_cast<uint32_t>(x), static_cast<uint32_t>(y), seed + 3) - 0.5f) * 0.1f;
            c.scale(x, y, f, f, f * 0.98f);
        }
    for (uint32_t i = 0; i < static_cast<uint32_t>(pebbles); ++i) {
        float cx = random01(i, 0, seed + 5) * 128, cy = random01(i, 1, seed + 5) * 128;
        float radius = pebbleSize * (0.6f + 0.8f * random01(i, 2, seed + 5));
        float shade = random01(i, 3, seed + 5) < 0.5f ? 0.72f : 1.2f;
        int r = static_cast<int>(std::ceil(radius));
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) {
                float d = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                float cover = std::clamp(radius - d + 0.5f, 0.0f, 1.0f);
                if (cover <= 0) continue;
                float f = 1 + (shade - 1) * cover;
                c.scale(static_cast<int>(cx) + dx, static_cast<int>(cy) + dy, f, f, f);
            }
    }
    c.normalise();
    return c.finish();
}

}  // namespace

const std::vector<std::string>& surfaceTextureNames() {
    static const std::vector<std::string> names = {"grass", "tarmac", "road", "yard", "sand", "dirt"};
    return names;
}

bool surfaceTextureExists(const std::string& name) {
    const auto& n = surfaceTextureNames();
    return std::find(n.begin(), n.end(), name) != n.end();
}

bool surfaceTextureHasLines(const std::string& name) { return name == "road" || name == "yard"; }

Image makeSurfaceTexture(const std::string& name) {
    if (name == "grass") return grass();
    if (name == "tarmac") return tarmac();
    if (name == "road") return road();
    if (name == "yard") return yard();
    if (name == "sand") return looseGround(101, 0.08f, 160, 0.8f);
    if (name == "dirt") return looseGround(111, 0.14f, 220, 1.3f);
    return {};
}

}  // namespace ty::render

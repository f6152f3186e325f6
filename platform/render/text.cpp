#include "platform/render/text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

namespace ty::render {

std::string fontDirectory() {
    const char* env = std::getenv("TRUCKYARD_FONT_DIR");
    return env && *env ? env : TRUCKYARD_FONT_DIR;
}

namespace {

struct Fonts {
    bool tried = false;
    bool ok = false;
    std::string why;
    // One font per pixel size and face, opened when first drawn. Each holds
    // its own glyph cache and shaping tables (a few hundred kB), so all are
    // closed when a scene loads (closeAll) and the new scene opens its own.
    std::map<std::pair<int, bool>, TTF_Font*> open;
    // Each face's file, read once: every size opens from memory, and glyphs
    // load without a file read apiece.
    std::vector<uint8_t> files[2];

    const std::vector<uint8_t>& file(bool bold) {
        std::vector<uint8_t>& data = files[bold ? 1 : 0];
        if (!data.empty()) return data;
        std::string path = fontDirectory() + (bold ? "/Andika-Bold.ttf" : "/Andika-Regular.ttf");
        if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
            Sint64 size = SDL_RWsize(rw);
            if (size > 0) {
                data.resize(static_cast<size_t>(size));
                if (SDL_RWread(rw, data.data(), 1, data.size()) != data.size()) data.clear();
            }
            SDL_RWclose(rw);
        }
        return data;
    }

    bool init() {
        if (tried) return ok;
        tried = true;
        if (!TTF_WasInit() && TTF_Init() != 0) {
            why = std::string("SDL_ttf cannot start: ") + TTF_GetError();
            return false;
        }
        if (!get(32, false) || !get(32, true)) {
            why = "the font Andika (Andika-Regular.ttf, Andika-Bold.ttf) is not in " + fontDirectory() +
                  " (Debian: fonts-sil-andika; or set TRUCKYARD_FONT_DIR)";
            return false;
        }
        ok = true;
        return true;
    }
    TTF_Font* get(float size, bool bold) {
        int px = std::clamp(static_cast<int>(std::lround(size)), 1, 1000);
        auto key = std::make_pair(px, bold);
        if (auto it = open.find(key); it != open.end()) return it->second;
        const std::vector<uint8_t>& data = file(bold);
        TTF_Font* f = data.empty() ? nullptr : TTF_OpenFontRW(SDL_RWFromConstMem(data.data(), static_cast<int>(data.size())), 1, px);
        if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
        open[key] = f;
        return f;
    }
    void closeAll() {
        for (auto& entry : open)
            if (entry.second) TTF_CloseFont(entry.second);
        open.clear();
    }
};
Fonts& fonts() {
    static Fonts* f = new Fonts();  // kept to the process's end: fonts outlive every label
    return *f;
}

TextMeasurer ttfMeasurer() {
    TextMeasurer m;
    m.width = [](const std::string& text, float size, bool bold) {
        TTF_Font* f = fonts().get(size, bold);
        int w = 0, h = 0;
        if (!f || text.empty() || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0.0f;
        return static_cast<float>(w);
    };
    m.metrics = [](float size, bool bold) {
        TTF_Font* f = fonts().get(size, bold);
        FontMetrics fm;
        if (!f) return fm;
        fm.ascent = static_cast<float>(TTF_FontAscent(f));
        fm.descent = static_cast<float>(-TTF_FontDescent(f));
        fm.lineSkip = static_cast<float>(TTF_FontLineSkip(f));
        return fm;
    };
    return m;
}

// A value from 0 to 255 to the nearest byte.
inline uint8_t roundByte(float v) { return static_cast<uint8_t>(v + 0.5f); }

// Straight-alpha "over" of a rendered run (ARGB8888, as SDL_ttf gives it:
// B, G, R, A in memory) tinted: letters of neighbouring parts may overlap a
// little. Most pixels land on nothing and are copied.
void blendOver(Image& dst, const SDL_Surface* src, int ox, int oy, Color tint) {
    const float tr = tint.r * 255, tg = tint.g * 255, tb = tint.b * 255;
    for (int y = 0; y < src->h; ++y) {
        int dy = oy + y;
        if (dy < 0 || dy >= dst.height) continue;
        const auto* row = static_cast<const uint8_t*>(src->pixels) + static_cast<size_t>(y) * static_cast<size_t>(src->pitch);
        for (int x = 0; x < src->w; ++x) {
            int dx = ox + x;
            if (dx < 0 || dx >= dst.width) continue;
            const uint8_t* s = row + x * 4;
            if (s[3] == 0) continue;  // most of a run's box: nothing to add
            float sa = s[3] / 255.0f * tint.a;
            if (sa <= 0) continue;
            uint8_t* d = &dst.rgba[(static_cast<size_t>(dy) * static_cast<size_t>(dst.width) + static_cast<size_t>(dx)) * 4];
            float sc[3] = {s[2] / 255.0f * tr, s[1] / 255.0f * tg, s[0] / 255.0f * tb};
            if (d[3] == 0) {
                for (int k = 0; k < 3; ++k) d[k] = roundByte(std::clamp(sc[k], 0.0f, 255.0f));
                d[3] = roundByte(std::clamp(sa, 0.0f, 1.0f) * 255);
                continue;
            }
            float da = d[3] / 255.0f;
            float a = sa + da * (1 - sa);
            for (int k = 0; k < 3; ++k) {
                float v = (sc[k] * sa + d[k] * da * (1 - sa)) / a;
                d[k] = static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 255.0f)));
            }
            d[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
        }
    }
}

// A ring `width` pixels wide around the letters, black under them: the
// image's colours are kept, its coverage grows by the ring. The ring's
// coverage at a pixel is width + 0.5 less its distance to the nearest solid
// pixel (alpha a half or more), so only the pixels within R = ceil(width +
// 0.5) of one are touched: the distance is exact within that reach and is
// found there only. First, down and up each column, how far the nearest
// solid pixel of the column is (capped past R); then each pixel with one
// within R spreads dx² + dy² along its row, R pixels each way. A pixel's
// nearest solid pixel within the reach is at most R columns and R rows away,
// so it is among what reaches it. About (2R + 1) steps a pixel near the
// letters and two comparisons elsewhere, where a distance transform of the
// whole image took two passes of parabolas over every pixel.
void addOutline(Image& img, float width) {
    const int w = img.width, h = img.height;
    if (w <= 0 || h <= 0) return;
    const float edge = width + 0.5f;
    const float reach = edge * edge;
    // No distance inside the image is longer than w + h; and a sum of two
    // squares of the reach stays within an int.
    const int r = std::min({static_cast<int>(std::ceil(edge)), w + h, 30000});
    const int past = r + 1;
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    // Rows down, then up: the distance to the column's nearest solid pixel.
    std::vector<int> column(count);
    for (int y = 0; y < h; ++y) {
        int* row = &column[static_cast<size_t>(y) * static_cast<size_t>(w)];
        const uint8_t* px = &img.rgba[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
        const int* above = y > 0 ? row - w : nullptr;
        for (int x = 0; x < w; ++x)
            row[x] = px[x * 4 + 3] >= 128 ? 0 : above ? std::min(above[x] + 1, past) : past;
    }
    for (int y = h - 2; y >= 0; --y) {
        int* row = &column[static_cast<size_t>(y) * static_cast<size_t>(w)];
        const int* below = row + w;
        for (int x = 0; x < w; ++x) row[x] = std::min(row[x], below[x] + 1);
    }
    // Along each row, from the pixels with a solid one within R above or below.
    constexpr int kFar = std::numeric_limits<int>::max();
    std::vector<int> dist(static_cast<size_t>(w));
    for (int y = 0; y < h; ++y) {
        const int* g = &column[static_cast<size_t>(y) * static_cast<size_t>(w)];
        bool any = false;
        for (int x = 0; x < w && !any; ++x) any = g[x] <= r;
        if (!any) continue;
        std::fill(dist.begin(), dist.end(), kFar);
        for (int x = 0; x < w; ++x) {
            if (g[x] > r) continue;
            const int gg = g[x] * g[x];
            const int lo = std::max(0, x - r), hi = std::min(w - 1, x + r);
            for (int t = lo; t <= hi; ++t) dist[static_cast<size_t>(t)] = std::min(dist[static_cast<size_t>(t)], (t - x) * (t - x) + gg);
        }
        // The ring under the letters: a pixel's own coverage a and the
        // ring's c make a + (1 - a) c, the colour scaled to keep its look.
        // Most ring pixels lie where there are no letters (a = 0: black).
        uint8_t* px = &img.rgba[static_cast<size_t>(y) * static_cast<size_t>(w) * 4];
        for (int x = 0; x < w; ++x) {
            const int d2 = dist[static_cast<size_t>(x)];
            if (d2 == kFar || static_cast<float>(d2) >= reach) continue;
            const float ring = std::clamp(edge - std::sqrt(static_cast<float>(d2)), 0.0f, 1.0f);
            uint8_t* p = px + x * 4;
            if (p[3] == 0) {
                p[0] = p[1] = p[2] = 0;
                p[3] = roundByte(ring * 255);
                continue;
            }
            const float a = p[3] / 255.0f;
            const float all = a + (1 - a) * ring;
            const float keep = a / all;
            for (int k = 0; k < 3; ++k) p[k] = roundByte(p[k] * keep);
            p[3] = roundByte(all * 255);
        }
    }
}

std::vector<TextRun> styledRuns(const std::string& text, const TextStyle& style) {
    auto runs = parseRichText(text, style.fontSize, style.bold, style.richText);
    if (style.scale != 1)
        for (TextRun& r : runs) r.size *= style.scale;
    return runs;
}

}  // namespace

int outlinePadding(const TextStyle& style) {
    return style.outlineWidth > 0 ? static_cast<int>(std::ceil(style.outlineWidth * style.scale)) + 1 : 0;
}

void closeFonts() {
    if (fonts().ok) fonts().closeAll();
}

bool fontsAvailable(std::string* why) {
    bool ok = fonts().init();
    if (!ok && why) *why = fonts().why;
    return ok;
}

bool hasColorTags(const std::string& text) {
    for (const auto& r : parseRichText(text, 10, false, true))
        if (r.colored) return true;
    return false;
}

Vector2 measureText(const std::string& text, const TextStyle& style) {
    if (!fonts().init()) return {};
    auto runs = styledRuns(text, style);
    TextLayout l = layoutText(runs, ttfMeasurer(), style.maxWidth, style.align, style.lineSpacing);
    return {l.width, l.height};
}

Image rasterizeText(const std::string& text, const TextStyle& style) {
    Image img;
    if (text.empty() || !fonts().init()) return img;
    auto runs = styledRuns(text, style);
    TextLayout l = layoutText(runs, ttfMeasurer(), style.maxWidth, style.align, style.lineSpacing);
    const int pad = outlinePadding(style);
    img.width = static_cast<int>(std::ceil(l.width)) + 2 * pad;
    img.height = static_cast<int>(std::ceil(l.height)) + 2 * pad;
    if (img.width <= 0 || img.height <= 0) return Image{};
    img.rgba.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4, 0);
    for (const PlacedPiece& p : l.pieces) {
        const TextRun& r = runs[p.run];
        TTF_Font* f = fonts().get(r.size, r.bold);
        if (!f) continue;
        SDL_Surface* s = TTF_RenderUTF8_Blended(f, p.text.c_str(), SDL_Color{255, 255, 255, 255});
        if (s && s->format->format != SDL_PIXELFORMAT_ARGB8888) {
            SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            SDL_FreeSurface(s);
            s = conv;
        }
        if (!s) continue;
        {
            SDL_LockSurface(s);
            Color c = r.colored ? r.color : style.baseColor;
            blendOver(img, s, pad + static_cast<int>(std::lround(p.x)),
                      pad + static_cast<int>(std::lround(p.baseline)) - TTF_FontAscent(f), c);
            SDL_UnlockSurface(s);
        }
        SDL_FreeSurface(s);
    }
    if (pad > 0) addOutline(img, style.outlineWidth * style.scale);
    return img;
}

bool writePng(const std::string& path, const Image& image, std::string& error) {
    if (image.empty()) {
        error = "there is no image to write";
        return false;
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGBA;
    if (!png_image_write_to_file(&png, path.c_str(), 0, image.rgba.data(), 0, nullptr)) {
        error = "cannot write " + path + ": " + png.message;
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Image& image, std::string& error) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        error = "cannot read " + path + ": " + png.message;
        return false;
    }
    png.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgba.assign(PNG_IMAGE_SIZE(png), 0);
    if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
        error = "cannot read " + path + ": " + png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

}  // namespace ty::render

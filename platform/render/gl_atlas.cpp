// The atlas that every text image and picture shares (with a white block
// for plain shapes), and the styles text is drawn in, world and screen.
#include <system_error>
#include <thread>

#include "platform/render/gl_local.h"

namespace ty::render::detail {

// ---- the atlas ------------------------------------------------------------------------

void Renderer::Impl::allocateAtlas(int size) {
    atlasSize = size;
    glBindTexture(GL_TEXTURE_2D, atlas);
    boundTexture = atlas;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, atlasSize, atlasSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, white.data());
    whiteUv = {4.0f / static_cast<float>(atlasSize), 4.0f / static_cast<float>(atlasSize)};
    resetAtlas();
}

void Renderer::Impl::resetAtlas() {
    // Whatever waits to be drawn still points at the old images.
    flushQuads();
    texts.clear();
    shelfX = 0;
    shelfY = 10;  // below the white block
    shelfH = 0;
}

bool Renderer::Impl::place(int w, int h, int& x, int& y) {
    const int pad = 2;
    if (w + pad > atlasSize || h + pad > atlasSize - 10) return false;
    if (shelfX + w + pad > atlasSize) {
        shelfY += shelfH;
        shelfX = 0;
        shelfH = 0;
    }
    if (shelfY + h + pad > atlasSize) return false;
    x = shelfX;
    y = shelfY;
    shelfX += w + pad;
    shelfH = std::max(shelfH, h + pad);
    return true;
}

// ---- text images and pictures ----------------------------------------------------------

std::string Renderer::Impl::textKey(const std::string& s, const TextStyle& style) {
    std::string key;
    key.reserve(s.size() + 48);
    key += s;
    key += '\x1f';
    key += std::to_string(static_cast<int>(style.fontSize * 4)) + (style.bold ? "b" : "") + (style.richText ? "r" : "") +
           std::to_string(static_cast<int>(style.align)) + "/" + std::to_string(static_cast<int>(style.maxWidth)) + "/" +
           std::to_string(static_cast<int>(style.lineSpacing * 100)) + "/" + std::to_string(static_cast<int>(style.scale * 100)) + "/" +
           std::to_string(static_cast<int>(style.outlineWidth * 10));
    if (style.baseColor != Color::white()) key += style.baseColor.toHex();
    return key;
}

std::string Renderer::Impl::pictureKey(const std::string& name, int w, int h) {
    return "\x1epicture\x1f" + name + "\x1f" + std::to_string(w) + "x" + std::to_string(h);
}

// The pixels an Image command's picture is drawn in; false when its sprite
// names no picture.
bool Renderer::Impl::pictureSize(const DrawCommand& cmd, int& w, int& h) {
    if (cmd.kind != DrawCommand::Kind::Image || cmd.sprite.empty() || !pictureExists(cmd.sprite)) return false;
    w = static_cast<int>(std::lround(cmd.rect.width));
    h = static_cast<int>(std::lround(cmd.rect.height));
    return w > 0 && h > 0;
}

const Renderer::Impl::TextTexture* Renderer::Impl::picture(const std::string& name, int w, int h) {
    std::string key = pictureKey(name, w, h);
    auto it = texts.find(key);
    if (it != texts.end()) {
        it->second.lastUsed = frame;
        return it->second.empty ? nullptr : &it->second;
    }
    return placeText(key, drawPicture(name, w, h), 1, 0);
}

// The text's image, premultiplied, ready for the atlas. Touches no GL.
Image Renderer::Impl::textImage(const std::string& s, const TextStyle& style, float& pxScale, int& pad) const {
    TextStyle st = style;
    Image img = rasterizeText(s, st);
    pxScale = 1;
    // Too large for the atlas: drawn smaller, shown at its size.
    for (int tries = 0; tries < 4 && (img.width > maxAtlasSize - 4 || img.height > maxAtlasSize - 14); ++tries) {
        float fit = 0.95f * std::min(static_cast<float>(maxAtlasSize - 4) / static_cast<float>(img.width),
                                     static_cast<float>(maxAtlasSize - 14) / static_cast<float>(img.height));
        st.scale *= fit;
        st.maxWidth *= fit;
        pxScale /= fit;
        img = rasterizeText(s, st);
    }
    pad = outlinePadding(st);
    // Premultiplied, as everything blends here.
    for (size_t i = 0; i < img.rgba.size(); i += 4) {
        unsigned a = img.rgba[i + 3];
        for (int k = 0; k < 3; ++k) img.rgba[i + k] = static_cast<uint8_t>((img.rgba[i + k] * a + 127) / 255);
    }
    return img;
}

const Renderer::Impl::TextTexture* Renderer::Impl::text(const std::string& s, const TextStyle& style) {
    std::string key = textKey(s, style);
    auto it = texts.find(key);
    if (it != texts.end()) {
        it->second.lastUsed = frame;
        return it->second.empty ? nullptr : &it->second;
    }
    float pxScale = 1;
    int pad = 0;
    Image img = textImage(s, style, pxScale, pad);
    return placeText(key, std::move(img), pxScale, pad);
}

const Renderer::Impl::TextTexture* Renderer::Impl::placeText(const std::string& key, Image img, float pxScale, int pad) {
    TextTexture t;
    t.lastUsed = frame;
    int x = 0, y = 0;
    if (!img.empty()) {
        if (!place(img.width, img.height, x, y)) {
            // Full: start afresh, which drops the images of earlier scenes;
            // only a frame that fills even a fresh atlas makes it bigger.
            flushQuads();
            if (atlasResetFrame != frame) {
                resetAtlas();
                atlasResetFrame = frame;
            }
            while (!place(img.width, img.height, x, y)) {
                if (atlasSize >= maxAtlasSize) {
                    img = Image{};
                    break;
                }
                allocateAtlas(atlasSize * 2);
            }
        }
    }
    if (!img.empty()) {
        glBindTexture(GL_TEXTURE_2D, atlas);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        boundTexture = atlas;
        const float size = static_cast<float>(atlasSize);
        t.empty = false;
        t.width = img.width;
        t.height = img.height;
        t.pxScale = pxScale;
        t.pad = pad;
        t.u0 = static_cast<float>(x) / size;
        t.v0 = static_cast<float>(y) / size;
        t.u1 = static_cast<float>(x + img.width) / size;
        t.v1 = static_cast<float>(y + img.height) / size;
    }
    auto& slot = texts[key] = t;
    return slot.empty ? nullptr : &slot;
}

void Renderer::Impl::sweepTexts() {
    // Forget images not shown for a few seconds; their room comes back when
    // the atlas fills and starts afresh.
    if (frame % 60 != 0) return;
    for (auto it = texts.begin(); it != texts.end();) {
        if (frame - it->second.lastUsed > 300) it = texts.erase(it);
        else ++it;
    }
}

// ---- the frame's text, before its first draw ----------------------------------------------

bool Renderer::Impl::worldTextStyle(const Camera& cam, const TextMesh& t, Matrix4& m, TextStyle& st) const {
    m = worldMatrix(t.transform());
    const float fontPx = static_cast<float>(std::max(4, t.fontSize));
    // Drawn at about the size it shows on screen (in steps, so a moving
    // camera seldom asks for a new image): sharp near, no shimmer far away.
    Vector3 camPos = cam.transform().position();
    Vector3 camForward = cam.transform().forward();
    Vector3 pos = m.transformPoint(Vector3::zero());
    float along = std::max(0.01f, dot(pos - camPos, camForward));
    float halfHeight = cam.orthographic ? cam.orthographicSize : along * std::tan(cam.verticalFieldOfView() * mathf::kDeg2Rad * 0.5f);
    float onScreen = t.lineHeight() * maxScale(m) * static_cast<float>(targetH) / (2 * halfHeight);
    static const float steps[] = {12, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256};
    float px = 256;
    for (float step : steps)
        if (step >= onScreen * 1.1f) {
            px = step;
            break;
        }
    st = TextStyle{};
    st.fontSize = fontPx;
    st.scale = px / fontPx;
    st.bold = t.bold;
    st.richText = t.richText;
    st.align = t.alignment;
    st.lineSpacing = t.lineSpacing;
    st.outlineWidth = std::max(0.0f, t.outlineWidth) * fontPx;
    bool tagged = t.richText && hasColorTags(t.text);
    if (tagged) st.baseColor = Color{t.color.r, t.color.g, t.color.b, 1};
    return tagged;
}

bool Renderer::Impl::uiTextStyle(const DrawCommand& cmd, TextStyle& st) const {
    st = TextStyle{};
    st.fontSize = cmd.fontSize;
    st.richText = cmd.richText;
    st.align = cmd.align;
    st.maxWidth = std::floor(cmd.rect.width);
    st.outlineWidth = std::max(0.0f, cmd.outlineWidth);
    bool tagged = cmd.richText && hasColorTags(cmd.text);
    if (tagged) st.baseColor = Color{cmd.color.r, cmd.color.g, cmd.color.b, 1};
    return tagged;
}

void Renderer::Impl::prepareTexts(const std::vector<Camera*>& cams, const std::vector<DrawCommand>& list) {
    // New text goes into the atlas before the frame's first draw: changing a
    // texture between draws makes a driver finish what it has queued.
    struct Wanted {
        std::string key, text;
        TextStyle style;
        Image image;
        float pxScale = 1;
        int pad = 0;
        int pictureW = 0, pictureH = 0;  // a picture named by `text`, when above 0
    };
    std::vector<Wanted> wanted;
    auto want = [&](const std::string& s, const TextStyle& style) {
        std::string key = textKey(s, style);
        if (auto it = texts.find(key); it != texts.end()) {
            it->second.lastUsed = frame;
            return;
        }
        for (const Wanted& w : wanted)
            if (w.key == key) return;
        wanted.push_back({std::move(key), s, style, {}, 1, 0, 0, 0});
    };
    TextStyle st;
    Matrix4 m;
    for (const Camera* cam : cams)
        for (const TextMesh* t : TextMesh::live())
            if (!t->text.empty()) {
                worldTextStyle(*cam, *t, m, st);
                want(t->text, st);
            }
    for (const DrawCommand& c : list)
        if (c.kind == DrawCommand::Kind::Text && !c.text.empty()) {
            uiTextStyle(c, st);
            want(c.text, st);
        } else if (int pw = 0, ph = 0; pictureSize(c, pw, ph)) {
            std::string key = pictureKey(c.sprite, pw, ph);
            if (auto it = texts.find(key); it != texts.end()) {
                it->second.lastUsed = frame;
                continue;
            }
            if (std::none_of(wanted.begin(), wanted.end(), [&](const Wanted& w) { return w.key == key; }))
                wanted.push_back({std::move(key), c.sprite, {}, {}, 1, 0, pw, ph});
        }
    if (wanted.empty()) return;
    // The pictures (which need no font) or the text images.
    auto drawSome = [this, &wanted](bool pictures) {
        for (Wanted& w : wanted)
            if ((w.pictureW > 0) == pictures)
                w.image = pictures ? drawPicture(w.text, w.pictureW, w.pictureH)
                                   : textImage(w.text, w.style, w.pxScale, w.pad);
    };
    bool drawn = false;
#ifndef __EMSCRIPTEN__  // the browser build has no threads
    if (!quadsWarm) {
        // Nothing else uses the fonts while the text worker has them, and the
        // pictures are drawn on a worker of their own: this thread only makes
        // GL calls until they join.
        const bool anyPicture = std::any_of(wanted.begin(), wanted.end(), [](const Wanted& w) { return w.pictureW > 0; });
        try {
            std::thread textWorker(drawSome, false);
            std::thread pictureWorker;
            if (anyPicture) {
                try {
                    pictureWorker = std::thread(drawSome, true);
                } catch (const std::system_error&) {
                    // No second thread: the pictures are drawn here after the text.
                }
            }
            warmUpQuads();
            textWorker.join();
            if (pictureWorker.joinable()) pictureWorker.join();
            else drawSome(true);
            drawn = true;
        } catch (const std::system_error&) {
            // No thread to be had: drawn here below.
        }
    }
#endif
    if (!drawn) {
        drawSome(false);
        drawSome(true);
    }
    for (Wanted& w : wanted) placeText(w.key, std::move(w.image), w.pxScale, w.pad);
}
}  // namespace ty::render::detail

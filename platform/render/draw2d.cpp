#include "platform/render/draw2d.h"

#include <algorithm>
#include <cmath>

namespace ty {

float relativeLuminance(Color c) {
    auto channel = [](float v) {
        v = std::clamp(v, 0.0f, 1.0f);
        return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f);
    };
    return 0.2126f * channel(c.r) + 0.7152f * channel(c.g) + 0.0722f * channel(c.b);
}

float contrastRatio(Color a, Color b) {
    float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

Color outlineColorFor(Color letters) {
    const Color ink{0.06f, 0.07f, 0.14f, 1};
    // Ink unless the letters are too dark for it: light rings show round
    // only the darkest letters, which stand out from light boards themselves.
    return contrastRatio(letters, ink) >= 3.5f ? ink : Color::white();
}

}  // namespace ty

namespace ty::draw2d {
std::vector<DrawCommand>& commands() {
    static std::vector<DrawCommand> list;
    return list;
}
void clear() { commands().clear(); }

namespace {
bool& shownFlag() {
    static bool on = false;
    return on;
}
}  // namespace
void setShown(bool on) { shownFlag() = on; }
bool shown() { return shownFlag(); }
}  // namespace ty::draw2d

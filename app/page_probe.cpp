// The browser page's window into the running game, for its tests: the page
// plays by real touches and asks here what came of them. Only in the
// browser build; the desktop's tests use the test driver.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <string>

#include "platform/core/camera.h"
#include "platform/core/journal.h"
#include "platform/core/world.h"
#include "platform/prefs/prefs.h"
#include "platform/ui/ui.h"

namespace {

std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

}  // namespace

// "scene": the active scene's name; "screen": the drawable's size; "button PATH": the centre of the button
// at PATH in the drawable's pixels, with the drawable's size, the
// button's own colour and its rectangle (left, top, width, height); "prefs KEY":
// the stored value; "sounds": the sounds started since the last ask.
extern "C" EMSCRIPTEN_KEEPALIVE const char* truckyard_probe(const char* request) {
    static std::string answer;
    const std::string r = request ? request : "";
    const auto arg = [&](const char* word) {
        const std::string w = std::string(word) + " ";
        return r.rfind(w, 0) == 0 ? r.substr(w.size()) : std::string();
    };
    if (r == "scene") {
        answer = "{\"scene\":" + quoted(ty::world().sceneName()) + "}";
    } else if (r == "screen") {
        char buf[80];
        std::snprintf(buf, sizeof buf, "{\"width\":%.0f,\"height\":%.0f}", ty::screen::size().x, ty::screen::size().y);
        answer = buf;
    } else if (std::string path = arg("button"); !path.empty()) {
        ty::Entity* e = ty::world().find(path);
        ty::Vector2 c;
        std::string error = "no active entity at " + path;
        if (e && ty::ui::buttonCentre(*e, c, error)) {
            const ty::Image* image = e->getComponent<ty::Image>();
            const ty::Color colour = image ? image->color : ty::Color::clear();
            ty::Rect rect;
            ty::ui::screenRect(*e, rect);
            char buf[320];
            std::snprintf(buf, sizeof buf,
                          "{\"x\":%.1f,\"y\":%.1f,\"width\":%.0f,\"height\":%.0f,\"colour\":[%.3f,%.3f,%.3f,%.3f],"
                          "\"rect\":[%.1f,%.1f,%.1f,%.1f]}",
                          c.x, c.y, ty::screen::size().x, ty::screen::size().y, colour.r, colour.g, colour.b, colour.a, rect.x,
                          rect.y, rect.width, rect.height);
            answer = buf;
        } else {
            answer = "{\"error\":" + quoted(error) + "}";
        }
    } else if (std::string key = arg("prefs"); !key.empty()) {
        answer = "{\"value\":" + std::to_string(ty::preferences().getInt(key)) + "}";
    } else if (r == "sounds") {
        answer = "[";
        for (const std::string& s : ty::journal::take("sounds")) answer += (answer.size() > 1 ? "," : "") + quoted(s);
        answer += "]";
    } else {
        answer = "{\"error\":" + quoted("unknown request '" + r + "'") + "}";
    }
    return answer.c_str();
}
#endif

/*
 * Translates SDL's key codes, mouse buttons, pointer positions and finger ids into the game's own
 * numbers. The key and button functions are stateless and give -1 for what the game does not know;
 * the finger table remembers which fingers are down, so each down needs a matching up to free its
 * id.
 */
#include "platform/render/sdl_input.h"

#include <SDL.h>

#include <algorithm>

namespace ty::render::detail {

int gameKeyCode(int32_t k) {
    if (k >= SDLK_a && k <= SDLK_z) return k;  // SDL's letters are lower-case ASCII already
    if (k >= SDLK_0 && k <= SDLK_9) return k;
    if (k >= SDLK_F1 && k <= SDLK_F12) return 282 + (k - SDLK_F1);
    // SDL numbers keypad 1 to 9 in a row with 0 after 9, so 0 cannot join this range and has its
    // own case below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return 257 + (k - SDLK_KP_1);
    switch (k) {
        case SDLK_ESCAPE: return 27;
        case SDLK_SPACE: return 32;
        case SDLK_RETURN: return 13;
        case SDLK_BACKSPACE: return 8;
        case SDLK_TAB: return 9;
        case SDLK_DELETE: return 127;
        case SDLK_UP: return 273;
        case SDLK_DOWN: return 274;
        case SDLK_RIGHT: return 275;
        case SDLK_LEFT: return 276;
        case SDLK_INSERT: return 277;
        case SDLK_HOME: return 278;
        case SDLK_END: return 279;
        case SDLK_PAGEUP: return 280;
        case SDLK_PAGEDOWN: return 281;
        case SDLK_RSHIFT: return 303;
        case SDLK_LSHIFT: return 304;
        case SDLK_RCTRL: return 305;
        case SDLK_LCTRL: return 306;
        case SDLK_RALT: return 307;
        case SDLK_LALT: return 308;
        case SDLK_KP_0: return 256;
        case SDLK_KP_ENTER: return 271;
        case SDLK_MINUS: return '-';
        case SDLK_EQUALS: return '=';
        case SDLK_PLUS: return '+';
        case SDLK_COMMA: return ',';
        case SDLK_PERIOD: return '.';
        case SDLK_SLASH: return '/';
        default: return -1;
    }
}

int gameMouseButton(int b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}

float PixelSpace::scale() const { return window.x > 0 ? drawable.x / window.x : 1.0f; }
Vector2 PixelSpace::fromPoints(float x, float y) const {
    // Each axis has its own ratio, and a window size of 0 falls back to 1 instead of dividing by
    // zero. A window 800 wide with 1600 pixels turns x 100 into 200.
    float sx = window.x > 0 ? drawable.x / window.x : 1, sy = window.y > 0 ? drawable.y / window.y : 1;
    return {x * sx, y * sy};
}
Vector2 PixelSpace::fromNormalized(float x, float y) const { return {x * drawable.x, y * drawable.y}; }

int FingerIds::find(int64_t f) const {
    for (const auto& [sdl, id] : fingers_)
        if (sdl == f) return id;
    return -1;
}
int FingerIds::down(int64_t f) {
    // A repeated down for a finger already held keeps its id and adds no second entry.
    if (int id = find(f); id >= 0) return id;
    // Counts up to the lowest id not in use: with 0 and 1 held, lifting 0 lets the next finger
    // take 0 while the other stays 1.
    int id = 0;
    while (std::any_of(fingers_.begin(), fingers_.end(), [&](const auto& p) { return p.second == id; })) ++id;
    fingers_.emplace_back(f, id);
    return id;
}
int FingerIds::up(int64_t f) {
    for (auto it = fingers_.begin(); it != fingers_.end(); ++it)
        if (it->first == f) {
            // Copied out first, since erasing invalidates the iterator.
            int id = it->second;
            fingers_.erase(it);
            return id;
        }
    return -1;
}

}  // namespace ty::render::detail

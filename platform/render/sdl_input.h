#pragma once
// From SDL's events to the game's input (internal to platform/render): key
// codes, mouse buttons, and the pixel space of pointers and fingers.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace ty::render::detail {

// The game's code for an SDL key code (SDL_Keycode), or -1 for keys the game
// does not know. Letters are lower-case ASCII, digits ASCII, Escape 27, space
// 32, Return 13, arrows 273 up, 274 down, 275 right, 276 left, F1.. 282..,
// shifts 303/304, controls 305/306, alts 307/308.
int gameKeyCode(int32_t sdlKey);
// The game's mouse button (0 left, 1 right, 2 middle) for SDL's (1 left,
// 2 middle, 3 right), or -1.
int gameMouseButton(int sdlButton);

// Window points to drawable pixels (they differ on high-DPI screens).
struct PixelSpace {
    Vector2 window{1, 1};    // SDL_GetWindowSize
    Vector2 drawable{1, 1};  // SDL_GL_GetDrawableSize
    Vector2 fromPoints(float x, float y) const;
    // SDL's finger positions are 0..1 of the window.
    Vector2 fromNormalized(float x, float y) const;
    float scale() const;     // pixels per point
};

// SDL's finger ids (any 64-bit values) to small stable ids: each finger gets
// the lowest id free while it is down.
class FingerIds {
public:
    int down(int64_t sdlFinger);
    int find(int64_t sdlFinger) const;  // -1 when unknown
    int up(int64_t sdlFinger);          // the id it had, then freed; -1 when unknown
    void clear() { fingers_.clear(); }

private:
    std::vector<std::pair<int64_t, int>> fingers_;
};

}  // namespace ty::render::detail

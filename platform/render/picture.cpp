// The pictures drawn in code. Each is painted in a design box of its own
// units (y down, as on the screen) with a few filled shapes whose edges are
// measured as signed distances, so every size is drawn sharp and
// anti-aliased without any image file.
#include "platform/render/picture.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace ty::render {

// ---- sprite shapes ---------------------------------------------------------------

bool spriteShapeByName(const std::string& name, SpriteShape& out) {
    static const std::pair<const char*, SpriteShape> names[] = {
        {"", SpriteShape::Square},           {"square", SpriteShape::Square},   {"circle", SpriteShape::Circle},
        {"roundedSquare", SpriteShape::RoundedSquare}, {"star", SpriteShape::Star}, {"triangle", SpriteShape::Triangle},
        {"heart", SpriteShape::Heart},
    };
    for (const auto& [n, s] : names)
        if (name == n) {
            out = s;
            return true;
        }
    return false;
}

namespace {

// ---- the painter -------------------------------------------------------------------

constexpr float kPi = 3.14159265f;

float len(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
Vector2 at(Vector2 c, float r, float degrees) {
    float a = degrees * kPi / 180;
    return {c.x + r * std::cos(a), c.y + r * std::sin(a)};
}
float segmentDistance2(Vector2 p, Vector2 a, Vector2 b) {
    Vector2 ab = b - a, ap = p - a;
    float d2 = ab.x * ab.x + ab.y * ab.y;
    float t = d2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / d2, 0.0f, 1.0f) : 0;
    Vector2 q = ap - ab * t;
    return q.x * q.x + q.y * q.y;
}
float segmentDistance(Vector2 p, Vector2 a, Vector2 b) { return std::sqrt(segmentDistance2(p, a, b)); }

Color hex(unsigned rgb) {
    return {static_cast<float>((rgb >> 16) & 255) / 255, static_cast<float>((rgb >> 8) & 255) / 255,
            static_cast<float>(rgb & 255) / 255, 1};
}

uint8_t channel(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

// Fills shapes into a premultiplied image, each over what is there. Shapes
// are given in design units; `turn` rotates the shapes that follow about a
// point (a truck climbing a hill).
class Painter {
public:
    Painter(Image& img, float scale) : img_(img), scale_(scale) {}

    void turn(Vector2 centre, float degrees) {
        pivot_ = centre;
        angle_ = degrees * kPi / 180;
    }
    void circle(Vector2 c, float r, Color col) {
        fill(c.x - r, c.y - r, c.x + r, c.y + r, col, [=](Vector2 p) { return len(p - c) - r; });
    }
    void ring(Vector2 c, float r, float width, Color col) {
        float o = r + width / 2;
        fill(c.x - o, c.y - o, c.x + o, c.y + o, col, [=](Vector2 p) { return std::fabs(len(p - c) - r) - width / 2; });
    }
    void box(float x, float y, float w, float h, float radius, Color col) {
        Vector2 c{x + w / 2, y + h / 2};
        float hx = w / 2, hy = h / 2, r = std::min({radius, hx, hy});
        fill(x, y, x + w, y + h, col, [=](Vector2 p) {
            float qx = std::fabs(p.x - c.x) - hx + r, qy = std::fabs(p.y - c.y) - hy + r;
            return len({std::max(qx, 0.0f), std::max(qy, 0.0f)}) + std::min(std::max(qx, qy), 0.0f) - r;
        });
    }
    // A stroke with round ends.
    void line(Vector2 a, Vector2 b, float width, Color col) {
        float h = width / 2;
        fill(std::min(a.x, b.x) - h, std::min(a.y, b.y) - h, std::max(a.x, b.x) + h, std::max(a.y, b.y) + h, col,
             [=](Vector2 p) { return segmentDistance(p, a, b) - h; });
    }
    // A stroke along a circle from one angle to another (degrees, 0 to the
    // right, 90 down), with round ends.
    void arc(Vector2 c, float r, float from, float to, float width, Color col) {
        float o = r + width / 2, span = to - from;
        Vector2 a = at(c, r, from), b = at(c, r, to);
        fill(c.x - o, c.y - o, c.x + o, c.y + o, col, [=](Vector2 p) {
            float deg = std::atan2(p.y - c.y, p.x - c.x) * 180 / kPi;
            float rel = std::fmod(deg - from + 720, 360.0f);
            if (rel <= span) return std::fabs(len(p - c) - r) - width / 2;
            return std::min(len(p - a), len(p - b)) - width / 2;
        });
    }
    void polygon(std::initializer_list<Vector2> points, Color col) {
        std::vector<Vector2> pts(points);
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (Vector2 q : pts) {
            x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
        fill(x0, y0, x1, y1, col, [pts](Vector2 p) {
            float d2 = 1e18f;
            bool inside = false;
            for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                d2 = std::min(d2, segmentDistance2(p, pts[j], pts[i]));
                if ((pts[i].y > p.y) != (pts[j].y > p.y) &&
                    p.x < (pts[j].x - pts[i].x) * (p.y - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                    inside = !inside;
            }
            float d = std::sqrt(d2);
            return inside ? -d : d;
        });
    }

private:
    // Visits the pixels of the (turned) box around a shape; `distance` is
    // the signed distance in design units from a design point to its edge.
    template <class Distance>
    void fill(float x0, float y0, float x1, float y1, Color col, const Distance& distance) {
        const float ca = std::cos(angle_), sa = std::sin(angle_);
        auto forward = [&](Vector2 p) {
            Vector2 d = p - pivot_;
            return Vector2{pivot_.x + d.x * ca - d.y * sa, pivot_.y + d.x * sa + d.y * ca};
        };
        float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
        for (Vector2 q : {Vector2{x0, y0}, Vector2{x1, y0}, Vector2{x1, y1}, Vector2{x0, y1}}) {
            Vector2 t = forward(q);
            bx0 = std::min(bx0, t.x), by0 = std::min(by0, t.y), bx1 = std::max(bx1, t.x), by1 = std::max(by1, t.y);
        }
        const uint8_t solid[4] = {channel(col.r), channel(col.g), channel(col.b), 255};
        int px0 = std::max(0, static_cast<int>(std::floor(bx0 * scale_)) - 1);
        int py0 = std::max(0, static_cast<int>(std::floor(by0 * scale_)) - 1);
        int px1 = std::min(img_.width, static_cast<int>(std::ceil(bx1 * scale_)) + 1);
        int py1 = std::min(img_.height, static_cast<int>(std::ceil(by1 * scale_)) + 1);
        for (int y = py0; y < py1; ++y)
            for (int x = px0; x < px1; ++x) {
                Vector2 p{(static_cast<float>(x) + 0.5f) / scale_, (static_cast<float>(y) + 0.5f) / scale_};
                if (angle_ != 0) {  // back into the shape's own frame
                    Vector2 d = p - pivot_;
                    p = {pivot_.x + d.x * ca + d.y * sa, pivot_.y - d.x * sa + d.y * ca};
                }
                float cover = std::clamp(0.5f - distance(p) * scale_, 0.0f, 1.0f);
                if (cover <= 0) continue;
                uint8_t* px = &img_.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img_.width) + static_cast<size_t>(x)) * 4];
                float a = col.a * cover;
                if (a >= 1) {  // most pixels of a shape: no blend
                    std::copy(solid, solid + 4, px);
                    continue;
                }
                const float keep = 1 - a;
                const float src[4] = {col.r * a * 255, col.g * a * 255, col.b * a * 255, a * 255};
                for (int k = 0; k < 4; ++k) px[k] = static_cast<uint8_t>(std::min(src[k] + px[k] * keep + 0.5f, 255.0f));
            }
    }

    Image& img_;
    float scale_;
    Vector2 pivot_;
    float angle_ = 0;
};

// ---- pieces the pictures share -------------------------------------------------------

const Color kWhite = Color::white();
const Color kTyre = hex(0x2B2D42);
const Color kHub = hex(0xD9D9E3);
const Color kWindow = hex(0xBDE8FF);
const Color kLamp = hex(0xFFE66D);
const Color kRoad = hex(0x555B6E);

void wheel(Painter& p, Vector2 c, float r) {
    p.circle(c, r, kTyre);
    p.circle(c, r * 0.45f, kHub);
}

// A truck seen from the side, facing right: a cargo box, a cab with a
// window and a headlight, two wheels. (x, y) is its top left; it is 100 x 62
// units times s. `cabLift` draws the cab that far above its place (a truck
// being built).
void cab(Painter& p, float x, float y, float s, Color col) {
    p.box(x + 64 * s, y + 12 * s, 34 * s, 32 * s, 9 * s, col);
    p.box(x + 72 * s, y + 17 * s, 19 * s, 12 * s, 3 * s, kWindow);
    p.circle({x + 84 * s, y + 22 * s}, 1.8f * s, kTyre);  // a friendly eye in the window
    p.circle({x + 96 * s, y + 36 * s}, 3.2f * s, kLamp);
}
void truck(Painter& p, float x, float y, float s, Color cabColor, Color cargo, float cabLift = 0) {
    p.box(x, y, 62 * s, 40 * s, 6 * s, cargo);
    if (cabLift > 0) p.box(x + 64 * s, y + 12 * s, 34 * s, 30 * s, 9 * s, Color{1, 1, 1, 0.45f});  // where it goes
    cab(p, x, y - cabLift, s, cabColor);
    p.box(x - 2 * s, y + 40 * s, 102 * s, 9 * s, 4 * s, hex(0x3D405B));
    wheel(p, {x + 22 * s, y + 50 * s}, 11 * s);
    wheel(p, {x + 80 * s, y + 50 * s}, 11 * s);
}

// A numeral as round strokes in a box h units tall (and 0.6 h wide) from
// (x, y); 1, 2, 3 and 5 are the ones the pictures show, 0 is a times sign.
void numeral(Painter& p, int digit, float x, float y, float h, float width, Color col) {
    auto P = [&](float u, float v) { return Vector2{x + u * h, y + v * h}; };
    switch (digit) {
        case 1:
            p.line(P(0.34f, 0), P(0.34f, 1), width, col);
            p.line(P(0.34f, 0), P(0.1f, 0.22f), width, col);
            break;
        case 2:
            p.arc(P(0.3f, 0.29f), 0.26f * h, 190, 385, width, col);
            p.line(P(0.3f + 0.26f * std::cos(25 * kPi / 180), 0.29f + 0.26f * std::sin(25 * kPi / 180)), P(0.03f, 1), width, col);
            p.line(P(0.03f, 1), P(0.6f, 1), width, col);
            break;
        case 3:
            p.arc(P(0.3f, 0.26f), 0.24f * h, 200, 450, width, col);
            p.arc(P(0.3f, 0.75f), 0.25f * h, 270, 510, width, col);
            break;
        case 5:
            p.line(P(0.56f, 0), P(0.12f, 0), width, col);
            p.line(P(0.12f, 0), P(0.08f, 0.45f), width, col);
            p.arc(P(0.3f, 0.68f), 0.29f * h, 215, 505, width, col);
            break;
        default:  // ×
            p.line(P(0.08f, 0.3f), P(0.52f, 0.74f), width, col);
            p.line(P(0.52f, 0.3f), P(0.08f, 0.74f), width, col);
            break;
    }
}

// ---- the pictures -------------------------------------------------------------------------
// Game pictures are 200 x 140 units, symbols 100 x 100. The button's own
// colour is behind each: the colours here are chosen to stand out on it.

void pictureBuild(Painter& p) {  // a truck being built: its cab comes down into place
    truck(p, 24, 62, 1.3f, hex(0x4D96FF), hex(0xFFD93D), 52);
    p.line({168, 32}, {168, 66}, 6, kWhite);
    p.polygon({{158, 62}, {178, 62}, {168, 76}}, kWhite);
    // A spanner beside it.
    p.line({20, 18}, {46, 44}, 8, hex(0x8D99AE));
    p.circle({18, 16}, 10, hex(0x8D99AE));
    p.circle({14, 12}, 5, hex(0xFF6B6B));
}

void pictureGarage(Painter& p) {  // the garage: a truck looks out of its open door
    p.polygon({{10, 58}, {100, 8}, {190, 58}}, hex(0xFF6B6B));
    p.box(22, 54, 156, 84, 4, hex(0xFFF3E0));
    p.box(40, 68, 120, 70, 4, hex(0x3D405B));
    for (int i = 0; i < 3; ++i) p.box(40, 68 + 7.0f * static_cast<float>(i), 120, 4, 1, hex(0x8D99AE));  // the rolled-up door
    // The truck's face in the door.
    p.box(62, 92, 76, 46, 12, hex(0xFFB830));
    p.box(70, 98, 60, 18, 4, kWindow);
    p.circle({86, 107}, 3.5f, kTyre);
    p.circle({114, 107}, 3.5f, kTyre);
    p.circle({70, 126}, 5, kLamp);
    p.circle({130, 126}, 5, kLamp);
    p.box(88, 122, 24, 8, 3, hex(0x8D99AE));
}

void pictureCourse(Painter& p) {  // a truck on a hilly course, the finish flag ahead
    p.polygon({{0, 140}, {0, 112}, {50, 96}, {110, 82}, {160, 96}, {200, 92}, {200, 140}}, hex(0x2D7D46));
    p.polygon({{0, 140}, {0, 122}, {50, 108}, {110, 94}, {160, 108}, {200, 104}, {200, 140}}, hex(0x8D6E63));
    p.turn({60, 100}, -13);
    truck(p, 14, 40, 0.95f, hex(0xFF6B6B), hex(0x4D96FF));
    p.turn({0, 0}, 0);
    p.line({172, 102}, {172, 22}, 5, hex(0x3D405B));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            p.box(174 + 6.0f * static_cast<float>(c), 22 + 6.0f * static_cast<float>(r), 6, 6, 0,
                  (r + c) % 2 ? hex(0x2B2D42) : kWhite);
}

void pictureNumbers(Painter& p) {  // number pieces: three tiles, one rising to join the row
    const Color ink[3] = {hex(0xFF6B6B), hex(0x4D96FF), hex(0x2EC4B6)};
    for (int i = 0; i < 3; ++i) {
        float x = 10 + 64.0f * static_cast<float>(i), y = i == 1 ? 14 : 40;
        p.box(x + 3, y + 5, 52, 80, 12, hex(0xC77D00));  // its shadow
        p.box(x, y, 52, 80, 12, kWhite);
        numeral(p, i + 1, x + 11, y + 16, 48, 9, ink[i]);
    }
}

void pictureTimes(Painter& p) {  // a times-table truck: 2 × 3 on its box
    truck(p, 14, 40, 1.7f, hex(0xFFB830), kWhite);
    const Color ink = hex(0x7B2CBF);
    numeral(p, 2, 30, 60, 40, 7, ink);
    numeral(p, 0, 56, 60, 40, 7, ink);
    numeral(p, 3, 82, 60, 40, 7, ink);
}

void pictureRunner(Painter& p) {  // the runner's truck from behind, its number on its back, down the road
    p.polygon({{70, 0}, {130, 0}, {200, 140}, {0, 140}}, kRoad);
    for (int i = 0; i < 3; ++i) p.box(97, 6 + 30.0f * static_cast<float>(i), 6, 16, 2, kWhite);
    p.box(46, 50, 108, 70, 10, hex(0x4D96FF));        // the cargo box's back
    p.box(40, 116, 120, 10, 4, hex(0x3D405B));        // bumper
    p.box(36, 110, 20, 26, 6, kTyre);
    p.box(144, 110, 20, 26, 6, kTyre);
    p.circle({56, 108}, 5, hex(0xFF3B30));            // tail lights
    p.circle({144, 108}, 5, hex(0xFF3B30));
    p.box(74, 58, 52, 54, 10, kWhite);
    numeral(p, 5, 88, 64, 42, 8, hex(0xFF6B6B));
}

void pictureParking(Painter& p) {  // a truck parking: its drawn path leads into a painted bay
    p.box(4, 4, 192, 132, 14, kRoad);
    p.line({116, 20}, {116, 120}, 4, kWhite);
    p.line({186, 20}, {186, 120}, 4, kWhite);
    p.line({116, 120}, {186, 120}, 4, kWhite);
    // The path: dots from the truck round into the bay.
    for (int i = 0; i <= 8; ++i) {
        float t = static_cast<float>(i) / 8;
        Vector2 d = at({100, 100}, 50, 180 + 90 * t);
        p.circle({d.x + 51 * t * t, d.y + 20 * t}, 3.2f, hex(0xFFD93D));
    }
    truck(p, 14, 88, 0.62f, hex(0xFF6B6B), hex(0xFFB830));
    p.box(128, 30, 46, 46, 8, hex(0x4D96FF));  // the P sign
    p.line({144, 40}, {144, 66}, 7, kWhite);
    p.arc({151, 47}, 7, 270, 450, 7, kWhite);
}

void soundWaves(Painter& p, Vector2 c, Color col) {
    for (int i = 0; i < 3; ++i) p.arc(c, 14 + 13.0f * static_cast<float>(i), -40, 40, 6, col);
}

void pictureHonk(Painter& p) {  // the truck honks: waves from its horn
    truck(p, 8, 58, 1.2f, hex(0x4D96FF), hex(0xFF6B6B));
    p.polygon({{120, 56}, {136, 46}, {136, 66}}, hex(0x3D405B));  // the horn on the cab
    soundWaves(p, {134, 56}, kWhite);
}

void pictureVroom(Painter& p) {  // the truck revs: speed lines and puffs behind it
    truck(p, 64, 58, 1.2f, hex(0xFFD93D), hex(0x4D96FF));
    for (int i = 0; i < 3; ++i) p.line({10, 64 + 16.0f * static_cast<float>(i)}, {48, 64 + 16.0f * static_cast<float>(i)}, 6, kWhite);
    p.circle({56, 120}, 9, hex(0xE0E0E0));
    p.circle({40, 114}, 12, hex(0xF5F5F5));
    p.circle({22, 122}, 8, hex(0xE0E0E0));
}

void pictureObstacles(Painter& p) {  // the obstacle course: a jump from board to board over a swinging ball, to a gem
    p.box(4, 108, 60, 14, 4, hex(0x8D6E63));
    p.box(136, 84, 60, 14, 4, hex(0x8D6E63));
    p.line({100, 0}, {100, 70}, 4, hex(0x3D405B));
    p.circle({100, 78}, 14, hex(0xFF6B6B));
    for (int i = 1; i < 8; ++i) {  // the jump's arc
        Vector2 d = at({104, 96}, 64, 180 + 180 * static_cast<float>(i) / 8);
        p.circle({d.x, d.y - 14 + 8 * static_cast<float>(i) / 8}, 3.2f, kWhite);
    }
    truck(p, 6, 76, 0.55f, hex(0xFFD93D), hex(0x4D96FF));
    p.polygon({{166, 44}, {180, 58}, {166, 80}, {152, 58}}, hex(0x4DD0E1));  // the gem
    p.polygon({{166, 44}, {180, 58}, {166, 58}}, hex(0xB2EBF2));
}

void pictureYard(Painter& p) {  // the play yard: a toy robot, a thrown ball and a target
    const Color ring[3] = {hex(0xFF3B30), kWhite, hex(0xFF3B30)};
    for (int i = 0; i < 3; ++i) p.circle({150, 70}, 42 - 13.0f * static_cast<float>(i), ring[i]);
    p.circle({150, 70}, 6, kWhite);
    // The robot.
    p.line({44, 22}, {44, 36}, 4, hex(0x3D405B));
    p.circle({44, 20}, 5, hex(0xFFD93D));
    p.box(22, 36, 44, 34, 8, hex(0xD9D9E3));
    p.circle({35, 52}, 5, hex(0x2B2D42));
    p.circle({53, 52}, 5, hex(0x2B2D42));
    p.box(16, 74, 56, 44, 10, hex(0x4D96FF));
    p.box(24, 118, 14, 16, 4, hex(0x3D405B));
    p.box(50, 118, 14, 16, 4, hex(0x3D405B));
    // The ball on its way.
    p.circle({98, 54}, 11, hex(0xFFD93D));
    p.line({72, 60}, {82, 58}, 4, kWhite);
    p.line({70, 72}, {82, 64}, 4, kWhite);
}

// The tutorial's hand: a cartoon hand pointing up, its fingertip at (42, 5)
// of its 100 x 120 box (where a scene puts the image's pivot), in a blue
// cuff. Each piece is drawn first a little larger in the outline's brown,
// then in skin, so the hand stands out on the grey yard and the green grass.
void pictureHand(Painter& p) {
    const Color skin = hex(0xFFD3B0), shade = hex(0xF2B48C), ink = hex(0x8A4B2A), nail = hex(0xFFEDE0);
    const float o = 3.5f;  // the outline's width
    auto shapes = [&](float grow, Color finger, Color palm) {
        p.line({42, 16}, {42, 66}, 22 + 2 * grow, finger);                  // the pointing finger
        p.line({30, 84}, {16, 66}, 17 + 2 * grow, palm);                    // the thumb
        p.box(26 - grow, 50 - grow, 62 + 2 * grow, 52 + 2 * grow, 20 + grow, palm);
        for (int i = 0; i < 3; ++i)                                          // the folded fingers
            p.circle({60 + 12.0f * static_cast<float>(i), 58 + 4.0f * static_cast<float>(i)}, 10.5f - static_cast<float>(i) + grow, palm);
    };
    shapes(o, ink, ink);
    p.box(27 - o, 92 - o, 58 + 2 * o, 26 + 2 * o, 7 + o, ink);
    shapes(0, skin, skin);
    // Creases between the folded fingers, a nail on the pointing one.
    for (int i = 0; i < 2; ++i) {
        float x = 66 + 12.0f * static_cast<float>(i);
        p.line({x, 54 + 4.0f * static_cast<float>(i)}, {x, 64 + 4.0f * static_cast<float>(i)}, 2.5f, shade);
    }
    p.line({53, 50}, {53, 68}, 2.5f, shade);  // the pointing finger's side
    p.arc({22, 70}, 14, 10, 70, 2.5f, shade);   // the thumb's fold
    p.box(35, 9, 14, 12, 5, nail);
    // The cuff.
    p.box(27, 92, 58, 26, 7, hex(0x4D96FF));
    p.box(27, 99, 58, 5, 2, hex(0xBDE8FF));
}

void symbolNext(Painter& p) {  // next: an arrow pointing on
    p.line({16, 50}, {62, 50}, 18, kWhite);
    p.polygon({{52, 18}, {90, 50}, {52, 82}}, kWhite);
}

void symbolAgain(Painter& p) {  // again: an arrow going round
    p.arc({50, 52}, 30, -30, 250, 14, kWhite);
    Vector2 tip = at({50, 52}, 30, -30);
    p.polygon({{tip.x - 18, tip.y - 8}, {tip.x + 16, tip.y - 12}, {tip.x + 4, tip.y + 18}}, kWhite);
}

void symbolHome(Painter& p) {  // home: a house
    p.polygon({{50, 8}, {94, 48}, {6, 48}}, kWhite);
    p.box(18, 44, 64, 46, 4, kWhite);
    p.box(42, 62, 16, 28, 3, Color{0, 0, 0, 0.35f});
}

struct PictureDef {
    const char* name;
    float width, height;  // the design box
    void (*paint)(Painter&);
};
const PictureDef kPictures[] = {
    {"pictureBuild", 200, 140, pictureBuild},       {"pictureGarage", 200, 140, pictureGarage},
    {"pictureCourse", 200, 140, pictureCourse},     {"pictureNumbers", 200, 140, pictureNumbers},
    {"pictureTimes", 200, 140, pictureTimes},       {"pictureRunner", 200, 140, pictureRunner},
    {"pictureParking", 200, 140, pictureParking},   {"pictureHonk", 200, 140, pictureHonk},
    {"pictureVroom", 200, 140, pictureVroom},       {"pictureObstacles", 200, 140, pictureObstacles},
    {"pictureYard", 200, 140, pictureYard},         {"symbolNext", 100, 100, symbolNext},
    {"symbolAgain", 100, 100, symbolAgain},         {"symbolHome", 100, 100, symbolHome},
    {"pictureHand", 100, 120, pictureHand},
};

const PictureDef* find(const std::string& name) {
    for (const PictureDef& d : kPictures)
        if (name == d.name) return &d;
    return nullptr;
}

}  // namespace

// ---- the catalogue ----------------------------------------------------------------------

std::vector<std::string> pictureNames() {
    std::vector<std::string> out;
    for (const PictureDef& d : kPictures) out.emplace_back(d.name);
    return out;
}

bool pictureExists(const std::string& name) { return find(name) != nullptr; }

float pictureAspect(const std::string& name) {
    const PictureDef* d = find(name);
    return d ? d->width / d->height : 1;
}

Image drawPicture(const std::string& name, int width, int height) {
    Image img;
    const PictureDef* d = find(name);
    if (!d || width < 1 || height < 1) return img;
    float scale = std::min(static_cast<float>(width) / d->width, static_cast<float>(height) / d->height);
    img.width = std::max(1, static_cast<int>(std::lround(d->width * scale)));
    img.height = std::max(1, static_cast<int>(std::lround(d->height * scale)));
    img.rgba.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4, 0);
    Painter painter(img, scale);
    d->paint(painter);
    return img;
}

}  // namespace ty::render

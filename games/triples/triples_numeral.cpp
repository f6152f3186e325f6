#include "games/triples/triples_numeral.h"

#include <algorithm>
#include <map>
#include <utility>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/world.h"

namespace truckyard {

namespace {

using ty::Vector2;
using ty::Vector3;

// ---- the digits as strokes -------------------------------------------------------
// Centre lines in a box of about 1.9 x 2.6 around the origin, y up; the tube
// of kRadius around them makes the numeral.

constexpr float kRadius = 0.32f;
constexpr int kRingSides = 14;   // corners of a tube's cross-section
constexpr int kBallRings = 8;    // rings of latitude of a joint's ball
constexpr float kArcStep = 12;   // degrees between the samples of an arc
constexpr float kCornerTurn = 35;  // a sharper turn ends the tube: a ball joins the two
constexpr int kTokenSides = 32;   // corners of a token's rim

struct Stroke {
    std::vector<Vector2> points;
    bool closed = false;
};

// Appends an elliptic arc from a0 to a1 degrees (counter-clockwise from +x;
// a1 < a0 runs clockwise).
void arc(Stroke& s, Vector2 c, float rx, float ry, float a0, float a1) {
    int steps = std::max(2, static_cast<int>(std::ceil(std::fabs(a1 - a0) / kArcStep)));
    for (int i = 0; i <= steps; ++i) {
        float a = (a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps)) * ty::mathf::kPi / 180;
        s.points.push_back({c.x + rx * std::cos(a), c.y + ry * std::sin(a)});
    }
}

Stroke line(std::initializer_list<Vector2> points) { return Stroke{points, false}; }

Stroke ring(Vector2 c, float rx, float ry) {
    Stroke s;
    s.closed = true;
    arc(s, c, rx, ry, 90, 90 - 360);
    s.points.pop_back();  // the last sample is the first again
    return s;
}

std::vector<Stroke> strokesOf(int digit) {
    std::vector<Stroke> out;
    switch (digit) {
        case 0: out.push_back(ring({0, 0}, 0.78f, 1.3f)); break;
        case 1:
            out.push_back(line({{-0.55f, 0.75f}, {0.1f, 1.3f}, {0.1f, -1.3f}}));
            out.push_back(line({{-0.55f, -1.3f}, {0.75f, -1.3f}}));
            break;
        case 2: {
            Stroke s;
            arc(s, {0, 0.62f}, 0.72f, 0.68f, 160, -35);
            s.points.push_back({-0.8f, -1.3f});
            s.points.push_back({0.85f, -1.3f});
            out.push_back(s);
            break;
        }
        case 3: {
            Stroke top, bottom;
            arc(top, {0, 0.66f}, 0.66f, 0.64f, 150, -90);
            arc(bottom, {0, -0.62f}, 0.76f, 0.68f, 90, -150);
            out.push_back(top);
            out.push_back(bottom);
            break;
        }
        case 4:
            out.push_back(line({{0.45f, -1.3f}, {0.45f, 1.3f}, {-0.9f, -0.45f}, {0.9f, -0.45f}}));
            break;
        case 5: {
            Stroke s = line({{0.75f, 1.3f}, {-0.62f, 1.3f}, {-0.72f, 0.18f}});
            arc(s, {0, -0.52f}, 0.8f, 0.78f, 128, -150);
            out.push_back(s);
            break;
        }
        case 6: {
            Stroke hook;
            arc(hook, {0.78f, -0.55f}, 1.53f, 1.86f, 97, 180);
            out.push_back(hook);
            out.push_back(ring({0, -0.57f}, 0.78f, 0.73f));
            break;
        }
        case 7: out.push_back(line({{-0.85f, 1.3f}, {0.85f, 1.3f}, {-0.2f, -1.3f}})); break;
        case 8:
            out.push_back(ring({0, 0.7f}, 0.58f, 0.6f));
            out.push_back(ring({0, -0.6f}, 0.72f, 0.7f));
            break;
        case 9:
            // a 6 turned half round
            for (Stroke s : strokesOf(6)) {
                for (Vector2& p : s.points) p = {-p.x, -p.y};
                out.push_back(s);
            }
            break;
        default: break;
    }
    return out;
}

// ---- sweeping the strokes --------------------------------------------------------

class MeshBuilder {
public:
    std::vector<Vector3> v, n;
    std::vector<Vector2> uv;
    std::vector<int> t;

    int vertex(Vector3 p, Vector3 normal) {
        v.push_back(p);
        n.push_back(normal);
        uv.push_back({p.x, p.y});
        return static_cast<int>(v.size()) - 1;
    }
    // Front faces outward (clockwise as seen from outside, as the renderer
    // expects).
    void triangle(int a, int b, int c, Vector3 outward) {
        Vector3 face = ty::cross(v[b] - v[a], v[c] - v[a]);
        if (face.sqrMagnitude() < 1e-14f) return;
        if (ty::dot(face, outward) < 0) std::swap(b, c);
        t.insert(t.end(), {a, b, c});
    }
    void quad(int a, int b, int c, int d) {
        Vector3 out = n[a] + n[b] + n[c] + n[d];
        triangle(a, b, c, out);
        triangle(a, c, d, out);
    }

    // A ring of the tube at p, across the direction `along` (in the x-y
    // plane); returns the index of its first vertex.
    int tubeRing(Vector2 p, Vector2 along) {
        Vector3 side{-along.y, along.x, 0};
        int first = static_cast<int>(v.size());
        for (int k = 0; k < kRingSides; ++k) {
            float a = 2 * ty::mathf::kPi * static_cast<float>(k) / kRingSides;
            Vector3 dir = side * std::cos(a) + Vector3{0, 0, std::sin(a)};
            vertex(Vector3{p.x, p.y, 0} + dir * kRadius, dir);
        }
        return first;
    }
    void joinRings(int a, int b) {
        for (int k = 0; k < kRingSides; ++k) {
            int k1 = (k + 1) % kRingSides;
            quad(a + k, a + k1, b + k1, b + k);
        }
    }

    // A tube through the points with no sharp corner; closed joins the last
    // to the first.
    void tube(const std::vector<Vector2>& pts, bool closed) {
        size_t count = pts.size();
        if (count < 2) return;
        std::vector<int> rings;
        for (size_t i = 0; i < count; ++i) {
            Vector2 prev = (i > 0) ? pts[i - 1] : (closed ? pts[count - 1] : pts[i]);
            Vector2 next = (i + 1 < count) ? pts[i + 1] : (closed ? pts[0] : pts[i]);
            Vector2 d = next - prev;
            rings.push_back(tubeRing(pts[i], d.normalized()));
        }
        for (size_t i = 0; i + 1 < count; ++i) joinRings(rings[i], rings[i + 1]);
        if (closed) joinRings(rings[count - 1], rings[0]);
    }

    // A ball of the tube's radius: the round end or corner of a stroke.
    void ball(Vector2 c) {
        std::vector<std::vector<int>> grid;
        for (int i = 0; i <= kBallRings; ++i) {
            float theta = ty::mathf::kPi * static_cast<float>(i) / kBallRings;
            std::vector<int> row;
            for (int j = 0; j < kRingSides; ++j) {
                float phi = 2 * ty::mathf::kPi * static_cast<float>(j) / kRingSides;
                Vector3 dir{std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)};
                row.push_back(vertex(Vector3{c.x, c.y, 0} + dir * kRadius, dir));
            }
            grid.push_back(row);
        }
        for (int i = 0; i < kBallRings; ++i)
            for (int j = 0; j < kRingSides; ++j) {
                int j1 = (j + 1) % kRingSides;
                quad(grid[i][j], grid[i][j1], grid[i + 1][j1], grid[i + 1][j]);
            }
    }

    // A stroke: tubes between its sharp corners, balls at the corners and
    // at the ends of an open stroke.
    void stroke(const Stroke& s) {
        const auto& p = s.points;
        if (s.closed) {
            tube(p, true);
            return;
        }
        std::vector<Vector2> run{p[0]};
        ball(p[0]);
        for (size_t i = 1; i < p.size(); ++i) {
            run.push_back(p[i]);
            bool last = i + 1 == p.size();
            bool corner = false;
            if (!last) {
                Vector2 in = (p[i] - p[i - 1]).normalized(), out = (p[i + 1] - p[i]).normalized();
                float turn = std::acos(std::fmax(-1.0f, std::fmin(1.0f, in.x * out.x + in.y * out.y))) * 180 / ty::mathf::kPi;
                corner = turn > kCornerTurn;
            }
            if (last || corner) {
                tube(run, false);
                ball(p[i]);
                run = {p[i]};
            }
        }
    }

    // Lays the numeral down (a quarter turn back about x): the row and the
    // pieces stand it up with a quarter turn forward, so the numeral's
    // template needs no child to carry it upright.
    void layDown() {
        const ty::Quaternion back = ty::Quaternion::euler({-90, 0, 0});
        for (Vector3& p : v) p = back * p;
        for (Vector3& d : n) d = back * d;
    }
    // Moves the vertices from `first` on by `shift`, then turns them half round
    // about x when `turn` (the far face of a token, upright from behind).
    void place(size_t first, float shift, bool turn) {
        for (size_t i = first; i < v.size(); ++i) {
            v[i].z += shift;
            if (turn) v[i] = {v[i].x, -v[i].y, -v[i].z}, n[i] = {n[i].x, -n[i].y, -n[i].z};
        }
    }

    // A flat round token of `radius` and `thickness`, its faces towards -z
    // and +z.
    void disc(float radius, float thickness, int sides) {
        const float h = thickness * 0.5f;
        std::vector<int> front, back, rimFront, rimBack;
        int centreFront = vertex({0, 0, -h}, {0, 0, -1}), centreBack = vertex({0, 0, h}, {0, 0, 1});
        for (int k = 0; k < sides; ++k) {
            float a = 2 * ty::mathf::kPi * static_cast<float>(k) / static_cast<float>(sides);
            Vector3 dir{std::cos(a), std::sin(a), 0};
            Vector3 at = dir * radius;
            front.push_back(vertex(at + Vector3{0, 0, -h}, {0, 0, -1}));
            back.push_back(vertex(at + Vector3{0, 0, h}, {0, 0, 1}));
            rimFront.push_back(vertex(at + Vector3{0, 0, -h}, dir));
            rimBack.push_back(vertex(at + Vector3{0, 0, h}, dir));
        }
        for (int k = 0; k < sides; ++k) {
            int k1 = (k + 1) % sides;
            triangle(centreFront, front[k], front[k1], {0, 0, -1});
            triangle(centreBack, back[k], back[k1], {0, 0, 1});
            quad(rimFront[k], rimFront[k1], rimBack[k1], rimBack[k]);
        }
    }

    std::shared_ptr<ty::Mesh> finish() {
        auto m = std::make_shared<ty::Mesh>();
        m->setVertices(std::move(v));
        m->setNormals(std::move(n));
        m->setUv(std::move(uv));
        m->setTriangles(std::move(t));
        return m;
    }
};

}  // namespace

// ---- the shared meshes -----------------------------------------------------------

namespace {

// The numerals' and tokens' meshes, one per shape for every piece and row
// numeral. They stay while scenes that use them load one after another (a
// level is a reload of the scene) and are let go at the first load that asks
// for none, so that the scenes after triples do not carry them.
class SharedMeshes final : public ty::Subsystem {
public:
    static SharedMeshes& get() {
        // Never destroyed: the world may outlive this file's statics.
        static SharedMeshes* meshes = new SharedMeshes;
        return *meshes;
    }

    std::map<std::pair<int, float>, std::shared_ptr<ty::Mesh>> numerals;
    std::map<std::pair<float, float>, std::shared_ptr<ty::Mesh>> tokens;

    // A mesh is asked for: they are in use in the scene being loaded or played.
    void used() { asked_ = true; }

    void sceneLoaded() override {
        if (!asked_) {
            numerals.clear();
            tokens.clear();
        }
        asked_ = false;
    }

private:
    bool asked_ = false;
};

}  // namespace

std::shared_ptr<ty::Mesh> buildNumeralMesh(int digit, float faceGap) {
    if (digit < 0 || digit > 9) return nullptr;
    MeshBuilder b;
    for (const Stroke& s : strokesOf(digit)) b.stroke(s);
    if (faceGap > 0) {
        b.place(0, -faceGap, false);
        size_t back = b.v.size();
        for (const Stroke& s : strokesOf(digit)) b.stroke(s);
        b.place(back, -faceGap, true);
    }
    b.layDown();
    return b.finish();
}

std::shared_ptr<ty::Mesh> numeralMesh(int digit, float faceGap) {
    if (digit < 0 || digit > 9) return nullptr;
    SharedMeshes& shared = SharedMeshes::get();
    shared.used();
    auto& m = shared.numerals[{digit, std::max(0.0f, faceGap)}];
    if (!m) m = buildNumeralMesh(digit, faceGap);
    return m;
}

std::shared_ptr<ty::Mesh> tokenMesh(float radius, float thickness) {
    SharedMeshes& shared = SharedMeshes::get();
    shared.used();
    auto& m = shared.tokens[{radius, thickness}];
    if (!m) {
        MeshBuilder b;
        b.disc(radius, thickness, kTokenSides);
        m = b.finish();
    }
    return m;
}

// ---- the numeral behaviour -------------------------------------------------------

void TriplesNumeral::onCreate() {
    ty::MeshFilter* filter = entity().getComponent<ty::MeshFilter>();
    std::shared_ptr<ty::Mesh> mesh = numeralMesh(digit, twoFaced ? faceGap : 0);
    if (!filter || !mesh) {
        ty::log::error("TriplesNumeral on '" + entity().path() + "': " +
                       (filter ? "digit " + std::to_string(digit) + " is not 0 to 9" : std::string("no MeshFilter")));
        return;
    }
    filter->mesh = mesh;
}

// ---- the token behaviour ---------------------------------------------------------

void TriplesToken::onCreate() {
    ty::MeshFilter* filter = entity().getComponent<ty::MeshFilter>();
    if (!filter || radius <= 0 || thickness <= 0) {
        ty::log::error("TriplesToken on '" + entity().path() + "': " +
                       (filter ? std::string("radius and thickness must be above 0") : std::string("no MeshFilter")));
        return;
    }
    filter->mesh = tokenMesh(radius, thickness);
}

void registerTriplesNumeralTypes(ty::Registry& r) {
    // With the types, not at the first mesh: a row numeral may be made while
    // the world walks its subsystems (a tap's pointer event).
    ty::world().addSubsystem(&SharedMeshes::get());
    r.add<TriplesNumeral>("TriplesNumeral")
        .field("digit", &TriplesNumeral::digit)
        .field("twoFaced", &TriplesNumeral::twoFaced)
        .field("faceGap", &TriplesNumeral::faceGap);
    r.add<TriplesToken>("TriplesToken").field("radius", &TriplesToken::radius).field("thickness", &TriplesToken::thickness);
}

}  // namespace truckyard

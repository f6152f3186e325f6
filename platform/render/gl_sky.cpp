// The sky behind a dressed scene: a triangle over the whole screen at the
// far plane, drawn after the opaque meshes so that only the pixels nothing
// covers are shaded. Its colour runs from the horizon (the haze's colour, so
// the ground melts into it) up to a deeper blue, with soft clouds on a
// plane high above the camera that drift past as the camera moves.
#include "platform/core/log.h"
#include "platform/render/gl_local.h"

namespace ty::render::detail {

// Vertex 0 lands at (-1, -1), vertex 1 at (3, -1) and vertex 2 at (-1, 3), so one triangle holds
// the whole clip square with no seam across it. Setting z equal to w puts every pixel at depth 1.
// The near and far points go out undivided, because only homogeneous values interpolate correctly
// here; the fragment shader divides by w.
const char* const kSkyVertex = R"(
uniform mat4 uInverseViewProj;
out vec4 vNear;
out vec4 vFar;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    gl_Position = vec4(p, 1.0, 1.0);
    vNear = uInverseViewProj * vec4(p, -1.0, 1.0);
    vFar = uInverseViewProj * vec4(p, 1.0, 1.0);
}
)";

const char* const kSkyFragment = R"(
in vec4 vNear;
in vec4 vFar;
uniform vec3 uHorizon;
uniform vec3 uZenith;
uniform float uClouds;  // share of the sky under cloud
uniform vec3 uCameraPos;
out vec4 fragColor;

float hash(vec2 p) {
    p = fract(p * vec2(0.1031, 0.1030));
    p += dot(p, p.yx + 33.33);
    return fract((p.x + p.y) * p.x);
}
float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1.0, 0.0)), u.x), mix(hash(i + vec2(0.0, 1.0)), hash(i + vec2(1.0, 1.0)), u.x), u.y);
}

// The gradient: the horizon's colour low down, deepening upwards.
vec3 skyColor(vec3 dir) {
    float up = clamp(dir.y, 0.0, 1.0);
    return mix(uHorizon, uZenith, pow(up, 0.4));
}

// How much cloud is seen along `dir`, 0 to 1: puffs on a plane above the
// camera, flattened towards the horizon (where they melt into the haze).
float cloudCover(vec3 dir) {
    if (dir.y <= 0.0) return 0.0;
    vec2 p = (uCameraPos.xz + dir.xz / (dir.y + 0.12) * 40.0) / 55.0;
    float n = noise(p) * 0.6 + noise(p * 2.1 + vec2(5.2, 1.3)) * 0.28 + noise(p * 4.3 + vec2(1.7, 9.2)) * 0.12;
    float cover = smoothstep(1.0 - uClouds * 0.75 - 0.1, 1.0 - uClouds * 0.75 + 0.12, n);
    return cover * smoothstep(0.0, 0.06, dir.y);
}

void main() {
    vec3 dir = normalize(vFar.xyz / vFar.w - vNear.xyz / vNear.w);
    vec3 c = skyColor(dir);
    float cloud = cloudCover(dir);
    // White tops, a touch of the sky in their shade.
    vec3 cloudColor = mix(vec3(1.0), mix(uHorizon, vec3(1.0), 0.5), 0.35 * (1.0 - cloud));
    fragColor = vec4(mix(c, cloudColor, cloud * 0.92), 1.0);
}
)";

void Renderer::Impl::drawSky(const Camera& cam, const Dressing& look) {
    // A failed build is remembered, so it is neither tried nor logged again on every frame.
    if (skyFailed) return;
    if (!skyProgram) {
        std::string error;
        skyProgram = program(header + kSkyVertex, header + kSkyFragment, nullptr, error);
        if (!skyProgram) {
            skyFailed = true;
            log::error("render: the sky shader does not build; the background stays plain: " + error);
            return;
        }
        saveProgramCache();
        // Locations belong to this one linked program, so they are fetched again whenever it is
        // rebuilt.
        uSkyInverse = glGetUniformLocation(skyProgram, "uInverseViewProj");
        uSkyHorizon = glGetUniformLocation(skyProgram, "uHorizon");
        uSkyZenith = glGetUniformLocation(skyProgram, "uZenith");
        uSkyClouds = glGetUniformLocation(skyProgram, "uClouds");
        uSkyCamera = glGetUniformLocation(skyProgram, "uCameraPos");
        glGenVertexArrays(1, &skyVao);  // no attributes: the corners come from gl_VertexID
    }
    // The inverse takes the clip corners back into the world, which gives each pixel its view ray.
    const Matrix4 inverse = cam.viewProjection().inverse();
    const Vector3 pos = cam.transform().position();
    glUseProgram(skyProgram);
    glUniformMatrix4fv(uSkyInverse, 1, GL_FALSE, inverse.m);
    glUniform3f(uSkyHorizon, look.horizon.r, look.horizon.g, look.horizon.b);
    glUniform3f(uSkyZenith, look.zenith.r, look.zenith.g, look.zenith.b);
    glUniform1f(uSkyClouds, look.clouds);
    glUniform3f(uSkyCamera, pos.x, pos.y, pos.z);
    glEnable(GL_DEPTH_TEST);
    // The triangle sits at depth 1, so GL_LESS would reject it where the depth buffer still holds
    // its far value of 1.
    glDepthFunc(GL_LEQUAL);
    // Switched back on after the draw: glClear obeys the depth mask too, so leaving it off would
    // stop later depth clears.
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(skyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats->drawCalls;
    ++stats->triangles;
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

// Zeroed handles make the next drawSky build everything anew, and clearing skyFailed gives a
// failed shader another try.
void Renderer::Impl::releaseSky() {
    if (skyProgram) glDeleteProgram(skyProgram);
    if (skyVao) glDeleteVertexArrays(1, &skyVao);
    skyProgram = skyVao = 0;
    skyFailed = false;
}

}  // namespace ty::render::detail

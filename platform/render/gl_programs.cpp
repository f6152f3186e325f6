// Shaders compiled and linked, and the program cache that keeps linked
// programs between runs when the driver gives their binaries.
#include "platform/core/log.h"
#include "platform/render/gl_local.h"

namespace ty::render::detail {

GLuint compile(GLenum kind, const std::string& source, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* src = source.c_str();
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// A program of two compiled shaders (which stay the caller's).
GLuint linkShaders(GLuint v, GLuint f, bool retrievable, std::string& error) {
    GLuint p = glCreateProgram();
#ifndef __EMSCRIPTEN__
    if (retrievable) glProgramParameteri(p, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
#else
    (void)retrievable;
#endif
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDetachShader(p, v);
    glDetachShader(p, f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A program from the cache when the driver takes its binary, else built
// from source (and kept for the next run). `sharedVertex`: a vertex shader
// the caller keeps, compiled here when first needed.
GLuint Renderer::Impl::program(const std::string& vs, const std::string& fs, GLuint* sharedVertex, std::string& error) {
    const uint64_t key = binaries ? ProgramCache::key({driverId, vs, fs}) : 0;
    if (binaries)
        if (const ProgramCache::Entry* e = programCache.find(key)) {
            GLuint p = glCreateProgram();
            glProgramBinary(p, e->format, e->data.data(), static_cast<GLsizei>(e->data.size()));
            GLint ok = 0;
            glGetProgramiv(p, GL_LINK_STATUS, &ok);
            if (ok) return p;
            glDeleteProgram(p);  // refused (a changed driver): built anew below
            programCache.drop(key);
        }
    GLuint v = sharedVertex ? *sharedVertex : 0;
    if (!v) {
        v = compile(GL_VERTEX_SHADER, vs, error);
        if (!v) return 0;
        if (sharedVertex) *sharedVertex = v;
    }
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, error);
    GLuint p = f ? linkShaders(v, f, binaries, error) : 0;
    if (f) glDeleteShader(f);
    if (!sharedVertex) glDeleteShader(v);
    if (p && binaries) {
        GLint length = 0;
        glGetProgramiv(p, GL_PROGRAM_BINARY_LENGTH, &length);
        ProgramCache::Entry e;
        e.data.resize(static_cast<size_t>(std::max(length, 0)));
        GLsizei got = 0;
        GLenum format = 0;
        if (length > 0) glGetProgramBinary(p, length, &got, &format, e.data.data());
        if (got > 0) {
            e.data.resize(static_cast<size_t>(got));
            e.format = format;
            programCache.put(key, std::move(e));
        }
    }
    return p;
}

void Renderer::Impl::saveProgramCache() {
    std::string error;
    if (binaries && !programCache.save(error)) {
        log::warning("render: programs are not kept for the next run: " + error);
        binaries = false;  // said once
    }
}
}  // namespace ty::render::detail

// A measuring probe for the windowed game's start-up, loaded into the game
// with LD_PRELOAD (bench/first_frame.sh does this): no engine code changes.
//
// It stands in for a few library calls the game makes through shared
// libraries (SDL, SDL_ttf, OpenAL, SQLite, EGL), passes each straight on, and
// notes the wall-clock time (CLOCK_REALTIME) at the entry and the return of
// its first call. When the first swap returns (eglSwapBuffers, or
// SDL_GL_SwapWindow when SDL made the context), the first frame has been
// drawn and handed to the X server: it then writes one line of
// milliseconds since TY_PROBE_T0 (the launcher's clock reading just before
// exec, in seconds as bash's $EPOCHREALTIME gives it). The probe makes one
// round trip to the X server (XSync) after that swap, so the time is when the
// server has the frame, not only when the game sent it:
//
//   first_present_ms=83.412 loaded_ms=9.1 synced=1 SDL_InitSubSystem=10.2..31.5 ...
//
// "loaded_ms" is this probe's constructor: the dynamic loader has mapped and
// relocated every library by then, and main() has not started.
//
// Environment:
//   TY_PROBE_T0     the launcher's time before exec (required for the line)
//   TY_PROBE_OUT    file to append the line to (default: standard error)
//   TY_PROBE_EXIT   "1": _exit(0) right after the first swap, to keep runs short
//   TY_PROBE_DUMP   a file name: write the first frame's window contents there
//                   as a binary PPM (read back before the swap), to see that it
//                   is the hub
//   TY_PROBE_SWAPS  N: also note the return of the Nth swap (a later frame)
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

double nowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Mark {
    const char* name;
    double enter = 0, leave = 0;
};

Mark marks[] = {{"SDL_InitSubSystem"}, {"sqlite3_open_v2"}, {"alcOpenDevice"}, {"alcCreateContext"},
                {"SDL_CreateWindow"},  {"SDL_GL_CreateContext"}, {"TTF_Init"}, {"TTF_OpenFont"}};
double loadedAt = 0;
int swaps = 0;
SDL_Window* gameWindow = nullptr;  // the last window SDL made
double nthSwap = 0;
bool synced = false;

Mark& mark(const char* name) {
    for (Mark& m : marks)
        if (std::strcmp(m.name, name) == 0) return m;
    std::abort();
}

template <typename F>
F next(const char* name) {
    void* p = dlsym(RTLD_NEXT, name);
    if (!p) {
        std::fprintf(stderr, "first_frame_probe: no %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(p);
}

// Times the first call of NAME around CALL.
template <typename Call>
auto timed(const char* name, Call call) {
    Mark& m = mark(name);
    bool first = m.enter == 0;
    if (first) m.enter = nowSeconds();
    auto result = call();
    if (first) m.leave = nowSeconds();
    return result;
}

void report(double presentAt) {
    const char* t0s = std::getenv("TY_PROBE_T0");
    if (!t0s) return;
    double t0 = std::strtod(t0s, nullptr);
    auto ms = [&](double t) { return t > 0 ? (t - t0) * 1000.0 : -1.0; };
    std::string line;
    char buf[128];
    std::snprintf(buf, sizeof buf, "first_present_ms=%.3f loaded_ms=%.3f synced=%d", ms(presentAt), ms(loadedAt),
                  synced ? 1 : 0);
    line += buf;
    for (const Mark& m : marks) {
        if (m.enter == 0) continue;
        std::snprintf(buf, sizeof buf, " %s=%.3f..%.3f", m.name, ms(m.enter), ms(m.leave));
        line += buf;
    }
    if (nthSwap > 0) {
        std::snprintf(buf, sizeof buf, " swap%s=%.3f", std::getenv("TY_PROBE_SWAPS"), ms(nthSwap));
        line += buf;
    }
    line += '\n';
    const char* out = std::getenv("TY_PROBE_OUT");
    FILE* f = out ? std::fopen(out, "a") : stderr;
    if (!f) return;
    std::fputs(line.c_str(), f);
    if (f != stderr) std::fclose(f);
}

// The window's back buffer (what the swap is about to show) as a PPM.
void dumpBackBuffer(void* window, const char* path) {
    using GetSize = void (*)(void*, int*, int*);
    using GetProc = void* (*)(const char*);
    auto getSize = next<GetSize>("SDL_GL_GetDrawableSize");
    // The game's context is EGL's own or SDL's.
    void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_NOLOAD);
    auto getProc = egl ? reinterpret_cast<GetProc>(dlsym(egl, "eglGetProcAddress")) : next<GetProc>("SDL_GL_GetProcAddress");
    using BindFb = void (*)(unsigned, unsigned);
    using ReadBuffer = void (*)(unsigned);
    using PixelStore = void (*)(unsigned, int);
    using ReadPixels = void (*)(int, int, int, int, unsigned, unsigned, void*);
    auto bindFb = reinterpret_cast<BindFb>(getProc("glBindFramebuffer"));
    auto readBuffer = reinterpret_cast<ReadBuffer>(getProc("glReadBuffer"));
    auto pixelStore = reinterpret_cast<PixelStore>(getProc("glPixelStorei"));
    auto readPixels = reinterpret_cast<ReadPixels>(getProc("glReadPixels"));
    if (!bindFb || !readBuffer || !pixelStore || !readPixels) return;
    int w = 0, h = 0;
    getSize(window, &w, &h);
    if (w <= 0 || h <= 0) return;
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
    bindFb(0x8CA8 /* GL_READ_FRAMEBUFFER */, 0);
    readBuffer(0x0405 /* GL_BACK */);
    pixelStore(0x0D05 /* GL_PACK_ALIGNMENT */, 1);
    readPixels(0, 0, w, h, 0x1907 /* GL_RGB */, 0x1401 /* GL_UNSIGNED_BYTE */, rgb.data());
    FILE* f = std::fopen(path, "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", w, h);
    const size_t stride = static_cast<size_t>(w) * 3;
    for (int y = h - 1; y >= 0; --y) std::fwrite(&rgb[static_cast<size_t>(y) * stride], 1, stride, f);
    std::fclose(f);
}

// A round trip to the X server after the first swap: when XSync returns, the
// server has handled the frame's image, so it is on the (virtual) screen.
// The connection is the window's own (SDL's), which EGL and GLX share.
void syncWithServer(void* window) {
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
    if (!x11) return;
    auto xsync = reinterpret_cast<int (*)(void*, int)>(dlsym(x11, "XSync"));
    if (!xsync) return;
    using GetWMInfo = SDL_bool (*)(void*, SDL_SysWMinfo*);
    auto getInfo = next<GetWMInfo>("SDL_GetWindowWMInfo");
    SDL_SysWMinfo info{};
    SDL_VERSION(&info.version);
    if (getInfo(window, &info) && info.subsystem == SDL_SYSWM_X11 && info.info.x11.display) {
        xsync(info.info.x11.display, 0);
        synced = true;
    }
}

__attribute__((constructor)) void probeLoaded() { loadedAt = nowSeconds(); }

// A swap of the game's window, either way it has its context: `swap` runs it.
template <typename Swap>
void swapped(SDL_Window* window, Swap swap) {
    ++swaps;
    if (swaps == 1) {
        if (const char* dump = std::getenv("TY_PROBE_DUMP")) dumpBackBuffer(window, dump);
    }
    swap();
    if (swaps == 1) syncWithServer(window);
    double at = nowSeconds();
    const char* nth = std::getenv("TY_PROBE_SWAPS");
    int n = nth ? std::atoi(nth) : 0;
    bool exitNow = std::getenv("TY_PROBE_EXIT") && std::strcmp(std::getenv("TY_PROBE_EXIT"), "1") == 0;
    static double firstAt = 0;
    if (swaps == 1) firstAt = at;
    if (swaps == n) nthSwap = at;
    if (swaps == (n > 1 ? n : 1)) {
        report(firstAt);
        if (exitNow) _exit(0);
    }
}

}  // namespace

extern "C" {

int SDL_InitSubSystem(Uint32 flags) {
    static auto real = next<int (*)(Uint32)>("SDL_InitSubSystem");
    return timed("SDL_InitSubSystem", [&] { return real(flags); });
}

int sqlite3_open_v2(const char* file, void** db, int flags, const char* vfs) {
    static auto real = next<int (*)(const char*, void**, int, const char*)>("sqlite3_open_v2");
    return timed("sqlite3_open_v2", [&] { return real(file, db, flags, vfs); });
}

void* alcOpenDevice(const char* name) {
    static auto real = next<void* (*)(const char*)>("alcOpenDevice");
    return timed("alcOpenDevice", [&] { return real(name); });
}

void* alcCreateContext(void* device, const int* attrs) {
    static auto real = next<void* (*)(void*, const int*)>("alcCreateContext");
    return timed("alcCreateContext", [&] { return real(device, attrs); });
}

SDL_Window* SDL_CreateWindow(const char* title, int x, int y, int w, int h, Uint32 flags) {
    static auto real = next<SDL_Window* (*)(const char*, int, int, int, int, Uint32)>("SDL_CreateWindow");
    SDL_Window* made = timed("SDL_CreateWindow", [&] { return real(title, x, y, w, h, flags); });
    if (made) gameWindow = made;
    return made;
}

SDL_GLContext SDL_GL_CreateContext(SDL_Window* window) {
    static auto real = next<SDL_GLContext (*)(SDL_Window*)>("SDL_GL_CreateContext");
    return timed("SDL_GL_CreateContext", [&] { return real(window); });
}

int TTF_Init() {
    static auto real = next<int (*)()>("TTF_Init");
    return timed("TTF_Init", [&] { return real(); });
}

void* TTF_OpenFont(const char* file, int size) {
    static auto real = next<void* (*)(const char*, int)>("TTF_OpenFont");
    return timed("TTF_OpenFont", [&] { return real(file, size); });
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    static auto real = next<void (*)(SDL_Window*)>("SDL_GL_SwapWindow");
    swapped(window, [&] { real(window); });
}

unsigned eglSwapBuffers(void* display, void* surface) {
    static auto real = next<unsigned (*)(void*, void*)>("eglSwapBuffers");
    unsigned ok = 0;
    swapped(gameWindow, [&] { ok = real(display, surface); });
    return ok;
}

}  // extern "C"

// libFuzzer target for the settings file. Each input is read as a settings
// file over the game's own declarations (every kind of value: numbers with
// and without a range, whole numbers, switches, text). It checks what the
// settings promise: a refused file names the file and a line that exists,
// and changes nothing; a file taken gives every number setting a finite
// value inside its range, and every whole number one that fits an int.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"
#include "platform/core/settings.h"

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_settings: %s: %s\n", what, detail.c_str());
    std::abort();
}

void declareAll() {
    namespace s = ty::settings;
    s::declare("window.width", "1280", "Width of the game's window in pixels.", 1, 16384);
    s::declare("window.height", "720", "Height of the game's window in pixels.", 1, 16384);
    s::declare("window.fullscreen", "false", "Start in full screen.");
    s::declare("window.max_fps", "60", "Frame cap.", 1, 1000);
    s::declare("headless.frame_time", "0.0166666667", "Seconds per headless frame.", 0.001, 1);
    s::declare("physics.step", "0.02", "Seconds per physics step.", 0.001, 0.1);
    s::declare("audio.device", "", "Sound device.");
    s::declare("audio.volume", "1.0", "Volume.", 0, 1);
    s::declare("ads.mode", "house", "Advertising mode.");
    s::declare("ads.load_delay", "1.0", "Seconds to load.", 0, 3600);
    s::declare("test.count", "3", "A whole number without a range.");
    s::declare("test.scale", "1.5", "A number without a range.");
}

bool isWhole(const std::string& v) {
    char* end = nullptr;
    std::strtoll(v.c_str(), &end, 10);
    return !v.empty() && !*end;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ty::log::setEcho(false);
    declareAll();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    ty::settings::reset();
    std::string error;
    const bool taken = ty::settings::loadText(text, "fuzz.ini", error);
    if (!taken) {
        if (error.rfind("fuzz.ini:", 0) != 0) broken("an error that does not name the file", error);
        const long line = std::strtol(error.c_str() + 9, nullptr, 10);
        long lines = 1;
        for (char c : text) lines += c == '\n';
        if (line < 1 || line > lines) broken("an error at a line the file does not have", error);
        for (const auto& e : ty::settings::declared())
            if (ty::settings::getString(e.key) != e.defaultValue) broken("a refused file changed a setting", e.key);
    } else {
        for (const auto& e : ty::settings::declared()) {
            const std::string v = ty::settings::getString(e.key);
            if (isWhole(e.defaultValue)) {
                const double d = std::strtod(v.c_str(), nullptr);
                if (!isWhole(v) || d < -2147483648.0 || d > 2147483647.0) broken("a whole number that does not fit", e.key + " = " + v);
            }
            char* end = nullptr;
            const double d = std::strtod(e.defaultValue.c_str(), &end);
            (void)d;
            const bool number = !e.defaultValue.empty() && !*end;
            if (!number) continue;
            const double got = std::strtod(v.c_str(), nullptr);
            if (!std::isfinite(got)) broken("a number setting that is not finite", e.key + " = " + v);
            if (e.ranged && !(got >= e.min && got <= e.max)) broken("a number outside its range", e.key + " = " + v);
            if (!std::isfinite(ty::settings::getFloat(e.key))) broken("getFloat gives no finite value", e.key + " = " + v);
        }
    }
    ty::log::clear();
    return 0;
}

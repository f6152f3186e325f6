// libFuzzer target for the test driver's command language. Each input is a
// script: its lines run one after another on a driver over a small yard of
// fuzz behaviours (with buttons, references and templates), through a host
// that steps the real world and projects world points as a flat camera
// would. Besides the sanitizers it checks what the driver promises: one
// JSON line a command, each well-formed UTF-8, starting {"ok":true,"value":
// or {"ok":false,"error":"line N: with the command's own line number, and
// the closing "N passed, N failed" line last.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/driver.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/prefs/prefs.h"
#include "tests/fuzz/fuzz_behaviours.h"

namespace {

// Aborting makes libFuzzer report the current input as a crash and keep it. Since this never
// returns, callers need no error path after it.
[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_driver: %s: %s\n", what, detail.c_str());
    std::abort();
}

// Frames are real world frames, up to a budget an input: a script may ask
// for a day of game time, which is allowed but would make fuzzing crawl.
class FuzzHost : public ty::DriverHost {
public:
    // Starts at 0, so a host runs no frames until its owner grants some.
    long framesLeft = 0;
    void step() override {
        // Once the budget is spent a step does nothing but still returns, so a script with a long
        // wait runs on to its end without simulating it.
        if (framesLeft-- > 0) ty::world().frame(1.0f / 60);
    }
    // Must equal the time step() passes to the world, or the driver's reckoning of time would
    // drift from the game's.
    float frameTime() const override { return 1.0f / 60; }
    bool screenshot(const std::string&, std::string& error) override {
        error = "no window";
        return false;
    }
    bool pointer(const std::string& phase, float, float, std::string& error) override {
        if (phase == "down" || phase == "move" || phase == "up" || phase == "hold" || phase == "release") return true;
        error = "unknown pointer phase '" + phase + "'";
        return false;
    }
    bool worldToScreen(const ty::Value& point, float& x, float& y, std::string& error) override {
        ty::Vector3 p;
        ty::RuntimeContext ctx;
        // A value that is not a vector is refused here, with the codec's own message as the error.
        if (!ty::Codec<ty::Vector3>::fromValue(point, p, ctx, error)) return false;
        // A unit is 32 pixels around the centre (640, 360), with y turned over because screen y
        // grows downwards; z is ignored. The point (11, 2, 3) lands at (992, 296).
        x = 640 + 32 * p.x;
        y = 360 - 32 * p.y;
        return true;
    }
    bool press(ty::Entity& e, std::string& error) override {
        // Covers an inactive parent as well as the entity itself; the yard's Garage is refused
        // this way.
        if (!e.activeInHierarchy()) {
            error = "'" + e.path() + "' is not shown";
            return false;
        }
        // No click callback is invoked: an accepted press only lets two frames pass, both charged
        // to framesLeft.
        step();
        step();
        return true;
    }
    bool touches(int, std::string&) override { return true; }
    bool key(bool, int, std::string&) override { return true; }
    bool axis(const std::string&, float, std::string&) override { return true; }
    bool joystick(float, std::string& error) override {
        error = "no joystick";
        return false;
    }
    std::vector<std::string> take(const std::string& channel) override { return ty::journal::take(channel); }
};

// The references cross on purpose-built paths: Truck names Van and Garage, which come later in the
// text, Truck's click pings Van, and Button's click sets Truck's count to 4.
const char* const kYard = R"(
entity Yard {
  tag: Depot
  position: (10, 0, 0)
  entity Truck {
    tag: Vehicle
    position: (1, 2, 3)
    FuzzProbe { label: "truck", numbers: [1, 2, 3], item: template("Crate"), target: @/Yard/Garage,
                peer: @/Yard/Van:FuzzProbe, onClick: [call(@/Yard/Van:FuzzProbe, Ping)] }
  }
  entity Van { FuzzProbe { label: "van", lane: { points: [{ x: 1, name: "a" }] } } }
  entity Garage { active: false FuzzLate { watch: @/Yard/Truck:FuzzProbe } }
}
entity Canvas { layer: UI entity Button { FuzzProbe { onClick: [call(@/Yard/Truck:FuzzProbe, SetCount, 4)] } } }
)";

ty::data::SceneCatalogue& catalogue() {
    // A static local, so the addresses given to the world and the template library stay valid for
    // every input.
    static ty::data::SceneCatalogue c("/nonexistent/truckyard-fuzz-driver");
    return c;
}

void setUp() {
    ty::log::setEcho(false);
    fuzz::registerFuzzTypes(ty::Registry::instance());
    std::string error;
    // Added before any scene is loaded, because the yard's Truck refers to this template.
    if (!catalogue().templates().addFromText("Crate", "entity Crate { FuzzProbe { label: \"crate\" } }", error))
        broken("the built-in template does not load", error);
    ty::data::useTemplateLibrary(&catalogue().templates());
    catalogue().addScene("Yard", kYard);
    catalogue().addScene("Empty", "entity Lone { }\n");
    // NoSuchBehaviour is not registered, which gives scripts a scene whose load fails.
    catalogue().addScene("Broken", "entity Lone { NoSuchBehaviour }\n");
    ty::world().setSceneSource(&catalogue());
}

// Well-formed UTF-8 (the JSON lines' promise), checked byte by byte.
bool isUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length. 0 marks bytes that cannot start one:
        // continuation bytes, 0xC0 and 0xC1, and those above 0xF4.
        size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
        // The second test catches a sequence cut off by the end of the text, and keeps the reads
        // below in range.
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        // Rejects overlong forms: E0 9F BF would spell U+07FF, which fits in two bytes. The 0xF0
        // test does the same for four bytes.
        if (n == 3 && c == 0xE0 && static_cast<unsigned char>(s[i + 1]) < 0xA0) return false;
        // ED followed by A0 or more would encode a surrogate, from U+D800 up.
        if (n == 3 && c == 0xED && static_cast<unsigned char>(s[i + 1]) > 0x9F) return false;
        if (n == 4 && c == 0xF0 && static_cast<unsigned char>(s[i + 1]) < 0x90) return false;
        // F4 90 and beyond would pass U+10FFFF, the last code point.
        if (n == 4 && c == 0xF4 && static_cast<unsigned char>(s[i + 1]) > 0x8F) return false;
        i += n;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Taken once, on the first input, after set-up and before any scene exists.
    static const size_t baseline = ty::liveObjectCount();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ty::World& w = ty::world();
    // State that outlives an input is put back first, so that a failing input can be replayed
    // alone with the same result.
    fuzz::Budget::reset();
    ty::time::engine::reset();
    ty::journal::clearAll();
    ty::setPreferences(ty::makeMemoryPreferences());
    std::string error;
    if (!w.loadSceneNow("Yard", &error)) broken("the yard does not load", error);

    FuzzHost host;
    host.framesLeft = 600;
    FILE* out = std::tmpfile();
    if (!out) broken("no temporary file", "");
    {
        // The inner scope destroys the driver before the output is read, while out is still open.
        ty::Driver driver(host, out);
        std::istringstream in(text);
        driver.runScript(in);
    }
    // The stream was written and is now read, which C allows only after a flush or a reposition.
    std::fflush(out);
    std::rewind(out);
    std::string printed;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) printed.append(buf, n);
    std::fclose(out);

    if (!isUtf8(printed)) broken("the driver printed bytes that are not UTF-8", printed.substr(0, 200));
    std::vector<std::string> lines;
    std::istringstream split(printed);
    for (std::string l; std::getline(split, l);) lines.push_back(l);
    if (lines.empty()) broken("no closing line", "");
    const std::string& last = lines.back();
    int passed = -1, failed = -1;
    if (std::sscanf(last.c_str(), "%d passed, %d failed", &passed, &failed) != 2)
        broken("the closing line is not 'N passed, N failed'", last);
    // Leaves out the closing line, checked above; writing i + 1 avoids an unsigned subtraction.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string& l = lines[i];
        const bool ok = l.rfind("{\"ok\":true,\"value\":", 0) == 0;
        const bool bad = l.rfind("{\"ok\":false,\"error\":\"line ", 0) == 0;
        // An empty line matches neither prefix, so back() is not reached for it.
        if ((!ok && !bad) || l.back() != '}') broken("a line is not a driver reply", l);
        // The prefix matched above is 26 characters long, so the number starts at offset 26.
        // strtol gives 0 when no digits follow, which the same test rejects.
        if (bad && std::strtol(l.c_str() + 26, nullptr, 10) < 1) broken("an error without its line", l);
    }

    w.clear();
    // A quit asked for by this script must not carry over to the next.
    w.clearQuit();
    // Compared only after the clear, when the count should be back at its level before the yard
    // was loaded.
    if (ty::liveObjectCount() != baseline)
        broken("clearing the world left scene objects", std::to_string(ty::liveObjectCount() - baseline));
    ty::log::clear();
    return 0;
}

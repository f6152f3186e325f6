#pragma once
// A small yard for the test driver's unit tests: a few behaviours, a scene
// that uses every kind of field they have, a host that steps the world and
// notes the input it is given, and a fixture that runs driver commands and
// hands back the JSON lines they print.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation/driver.h"
#include "platform/core/entity.h"
#include "platform/core/journal.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/prefs/prefs.h"

namespace drivertest {

// ---- behaviours ---------------------------------------------------------------
// The "Drv" prefix keeps these apart from the classes other unit tests register.

struct DrvCargo {
    int crates = 0;
    std::string kind;
};

class DrvTruck : public ty::Behaviour {
public:
    float speed = 0;
    int wheels = 4;
    std::string label;
    bool loaded = false;
    ty::Vector3 target;
    std::vector<int> stops;
    std::vector<ty::Vector3> route;
    DrvCargo cargo;
    ty::Handle<ty::Entity> garage;
    ty::Handle<DrvTruck> leader;
    int updates = 0;
    int honks = 0;
    int gear = 0;

    void onUpdate() override { ++updates; }
    void Honk() {
        ++honks;
        ty::journal::record("sounds", "horn");
    }
    void Shift(int g) { gear = g; }
    void Rename(std::string s) { label = std::move(s); }
};

class DrvMenu : public ty::Behaviour {
public:
    int opened = 0;
    int level = -1;
    void Open() { ++opened; }
    void Load(int l) { level = l; }
};

class DrvButton : public ty::Behaviour {
public:
    ty::CallbackList onClick;
};

inline void registerTypes() {
    ty::Registry& r = ty::Registry::instance();
    r.addStruct<DrvCargo>("DrvCargo").field("crates", &DrvCargo::crates).field("kind", &DrvCargo::kind);
    r.add<DrvTruck>("DrvTruck")
        .field("speed", &DrvTruck::speed)
        .field("wheels", &DrvTruck::wheels)
        .field("label", &DrvTruck::label)
        .field("loaded", &DrvTruck::loaded)
        .field("target", &DrvTruck::target)
        .field("stops", &DrvTruck::stops)
        .field("route", &DrvTruck::route)
        .field("cargo", &DrvTruck::cargo)
        .field("garage", &DrvTruck::garage)
        .field("leader", &DrvTruck::leader)
        .field("updates", &DrvTruck::updates)
        .field("honks", &DrvTruck::honks)
        .field("gear", &DrvTruck::gear)
        .method("Honk", &DrvTruck::Honk)
        .method("Shift", &DrvTruck::Shift)
        .method("Rename", &DrvTruck::Rename);
    r.add<DrvMenu>("DrvMenu")
        .field("opened", &DrvMenu::opened)
        .field("level", &DrvMenu::level)
        .method("Open", &DrvMenu::Open)
        .method("Load", &DrvMenu::Load);
    r.add<DrvButton>("DrvButton")
        .field("onClick", &DrvButton::onClick)
        .button([](ty::Component* c) { return &static_cast<DrvButton*>(c)->onClick; });
}

// ---- scenes -------------------------------------------------------------------

// Yard is at (10, 0, 0), so "Big Truck" sits at (11, 2, 3) in the world.
// Canvas/Off is switched off by the fixture (files cannot disable a component).
inline const char* const kYardScene = R"(
entity Yard {
  tag: Depot
  position: (10, 0, 0)
  entity Garage { }
  entity "Big Truck" {
    tag: Vehicle
    position: (1, 2, 3)
    DrvTruck {
      speed: 0.1
      label: "big"
      stops: [3, 5, 8]
      route: [(0, 0, 0), (1, 0, 0)]
      cargo: { crates: 2, kind: "bricks" }
      garage: @/Yard/Garage
      leader: @/Yard/Small:DrvTruck
    }
  }
  entity Small {
    tag: Vehicle
    DrvTruck { speed: 0.5, label: "small" }
  }
  entity Parked {
    tag: Vehicle
    active: false
    DrvTruck { speed: 0.5, label: "parked" }
    entity Trailer { }
  }
}
entity Canvas {
  layer: UI
  entity Menu { DrvMenu }
  entity Hidden {
    active: false
    DrvButton { onClick: [call(@/Canvas/Menu:DrvMenu, Load, 1)] }
  }
  entity Panel {
    active: false
    entity Deep { DrvButton { onClick: [call(@/Canvas/Menu:DrvMenu, Load, 4)] } }
  }
  entity Off { DrvButton { onClick: [call(@/Canvas/Menu:DrvMenu, Load, 1)] } }
  entity Play1 { DrvButton { onClick: [call(@/Canvas/Menu:DrvMenu, Load, 1)] } }
  entity Play2 {
    DrvButton { onClick: [call(@/Canvas/Menu:DrvMenu, Open), call(@/Canvas/Menu:DrvMenu, Load, 2)] }
  }
}
)";
inline const char* const kOtherScene = "entity Lone { }\n";
inline const char* const kBrokenScene = "entity Lone { NoSuchBehaviour }\n";

// ---- host ---------------------------------------------------------------------

// Steps the real world; notes every input call as one line of text.
class FakeHost : public ty::DriverHost {
public:
    float dt = 1.0f / 60;
    int steps = 0;
    std::vector<std::string> calls;
    // With a camera, world points map to the screen as an orthographic
    // camera looking down -z would show them (10 pixels a unit, (0, 0) at
    // (100, 100), y up), and each point asked for is noted as "world X Y Z".
    bool camera = false;

    void step() override {
        ++steps;
        ty::world().frame(dt);
    }
    float frameTime() const override { return dt; }
    bool screenshot(const std::string& file, std::string&) override {
        note("screenshot " + file);
        return true;
    }
    bool pointer(const std::string& phase, float x, float y, std::string&) override {
        note("pointer " + phase + " " + num(x) + " " + num(y) + " @" + std::to_string(steps));
        return true;
    }
    bool worldToScreen(const ty::Value& point, float& x, float& y, std::string& error) override {
        if (!camera) {
            error = "no camera in the test yard";
            return false;
        }
        ty::Vector3 p;
        ty::RuntimeContext ctx;
        if (!ty::Codec<ty::Vector3>::fromValue(point, p, ctx, error)) return false;
        note("world " + num(p.x) + " " + num(p.y) + " " + num(p.z));
        x = 100 + 10 * p.x;
        y = 100 - 10 * p.y;
        return true;
    }
    bool press(ty::Entity& e, std::string&) override {
        note("press " + e.path());
        return true;
    }
    bool touches(int count, std::string&) override {
        note("touches " + std::to_string(count));
        return true;
    }
    bool finger(int id, const std::string& phase, float x, float y, bool withMouse, std::string&) override {
        note("finger " + std::to_string(id) + " " + phase + " " + num(x) + " " + num(y) + (withMouse ? " mouse" : ""));
        return true;
    }
    bool key(bool down, int code, std::string&) override {
        note(std::string("key ") + (down ? "down " : "up ") + std::to_string(code));
        return true;
    }
    bool axis(const std::string& name, float value, std::string&) override {
        note("axis " + name + " " + num(value));
        return true;
    }
    bool joystick(float, std::string& error) override {
        error = "no joystick in the test yard";
        return false;
    }
    std::vector<std::string> take(const std::string& channel) override { return ty::journal::take(channel); }

private:
    void note(std::string s) { calls.push_back(std::move(s)); }
    static std::string num(float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
        return buf;
    }
};

// ---- fixture ------------------------------------------------------------------

struct ScriptRun {
    std::vector<std::string> lines;  // every line printed, the closing line last
    int status = -1;
};

// Splits printed text into lines (without their newlines).
inline std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        ty::log::setEcho(false);
        registerTypes();
        catalogue_ = std::make_unique<ty::data::SceneCatalogue>("/nonexistent-driver-test-assets");
        catalogue_->addScene("Yard", kYardScene);
        catalogue_->addScene("Other", kOtherScene);
        catalogue_->addScene("Broken", kBrokenScene);
        ty::world().setSceneSource(catalogue_.get());
        resetYard();
    }
    // A fresh yard, clock, journal, log, preference store and driver, for
    // tests that run a table of cases one after another.
    void resetYard() {
        closeDriver();
        ty::world().clear();
        ty::world().clearQuit();
        ty::time::engine::reset();
        ty::journal::clearAll();
        ty::setPreferences(ty::makeMemoryPreferences());
        host.steps = 0;
        host.calls.clear();
        host.camera = false;
        std::string error;
        ASSERT_TRUE(ty::world().loadSceneNow("Yard", &error)) << error;
        ty::Entity* off = ty::world().find("/Canvas/Off");
        ASSERT_NE(off, nullptr);
        off->getComponent<DrvButton>()->setEnabled(false);
        ty::log::clear();
        openDriver();
    }
    void TearDown() override {
        closeDriver();
        ty::world().clear();
        ty::world().clearQuit();
        ty::world().setSceneSource(nullptr);
        ty::time::engine::reset();
        ty::journal::clearAll();
        ty::log::clear();
    }

    // Runs one command line on the test's driver; returns what it printed
    // (without the newline), or "" when it printed nothing.
    std::string run(const std::string& line) {
        driver_->runLine(line);
        std::vector<std::string> lines = splitLines(takeOutput());
        EXPECT_LE(lines.size(), 1u) << "one command printed several lines: " << line;
        return lines.empty() ? std::string() : lines.back();
    }
    // Runs each line in turn; returns their printed lines.
    std::vector<std::string> runAll(const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines) out.push_back(run(l));
        return out;
    }
    // Runs a whole script on a fresh driver; returns every line printed and
    // the exit status.
    ScriptRun script(const std::string& text) {
        closeDriver();
        openDriver();
        std::istringstream in(text);
        ScriptRun r;
        r.status = driver_->runScript(in);
        r.lines = splitLines(takeOutput());
        return r;
    }

    // What has reached the output file since the last call. Read through the
    // file descriptor, so only what the driver flushed shows up.
    std::string takeOutput() {
        std::string out;
        char buf[4096];
        ssize_t n;
        while ((n = pread(fileno(out_), buf, sizeof buf, static_cast<off_t>(read_))) > 0) {
            out.append(buf, static_cast<size_t>(n));
            read_ += static_cast<size_t>(n);
        }
        return out;
    }

    ty::Driver& driver() { return *driver_; }

    FakeHost host;

private:
    void openDriver() {
        out_ = std::tmpfile();
        ASSERT_NE(out_, nullptr);
        read_ = 0;
        driver_ = std::make_unique<ty::Driver>(host, out_);
    }
    void closeDriver() {
        driver_.reset();
        if (out_) std::fclose(out_);
        out_ = nullptr;
    }

    std::unique_ptr<ty::data::SceneCatalogue> catalogue_;
    std::unique_ptr<ty::Driver> driver_;
    FILE* out_ = nullptr;
    size_t read_ = 0;
};

// The JSON a successful command prints for `valueJson`.
inline std::string okLine(const std::string& valueJson) { return "{\"ok\":true,\"value\":" + valueJson + "}"; }

}  // namespace drivertest

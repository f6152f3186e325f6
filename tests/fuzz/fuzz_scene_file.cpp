// libFuzzer target for the scene loader. Each input is read three ways:
//
//  1. as one value (data::parseValue, as the test driver reads them), which,
//     when it parses, is written into every field of a live FuzzProbe and read
//     back: every codec meets arbitrary values;
//  2. as a scene file (data::parseFile); when it parses it is built dormant
//     (data::buildFile in build mode), activated and run for two frames, so
//     onCreate/onEnable/onStart, delayed calls, callbacks and template
//     instantiation run on whatever the file set up; then loaded again over
//     itself with world().loadSceneNow through a SceneCatalogue, and cleared;
//  3. as a template (TemplateLibrary::addFromText), when it has one root.
//
// Besides the sanitizers it checks what the loader promises: a build that
// reports no error returns one root per file root, a build that reports an
// error returns nothing, a field value read back can be written again,
// clearing the world leaves no scene object behind, and every onEnable was
// matched by an onDisable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/data/loader.h"
#include "platform/data/scene_file.h"
#include "tests/fuzz/fuzz_behaviours.h"

namespace {

[[noreturn]] void broken(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz_scene_file: %s: %s\n", what, detail.c_str());
    std::abort();
}

// The input is also loaded as a scene through a catalogue, as the game
// loads scenes. Its templates: a plain one, one that spawns, and one that
// refers to itself; other names are looked up in a folder that does not
// exist, so they fail as missing.
ty::data::SceneCatalogue& catalogue() {
    static ty::data::SceneCatalogue c("/nonexistent/truckyard-fuzz");
    return c;
}
ty::data::TemplateLibrary& templates() { return catalogue().templates(); }

void setUp() {
    ty::log::setEcho(false);
    fuzz::registerFuzzTypes(ty::Registry::instance());
    std::string error;
    const char* crate = "entity Crate { scale: 2 FuzzProbe { label: \"crate\" count: 1 } }";
    const char* nest =
        "entity Nest { FuzzProbe { item: template(\"Crate\") spawnOnStart: true } entity Egg { FuzzLate } }";
    const char* loop = "entity Loop { FuzzProbe { item: template(\"Loop\") spawnOnStart: true } }";
    for (auto [name, text] : {std::pair{"Crate", crate}, {"Nest", nest}, {"Loop", loop}})
        if (!templates().addFromText(name, text, error)) broken("a built-in template does not load", error);
    ty::data::useTemplateLibrary(&templates());
    ty::world().setSceneSource(&catalogue());
}

// Every field of the probe that the value can be written to must read back
// as a value that can be written again.
void throughEveryField(const ty::Value& v) {
    ty::World& w = ty::world();
    ty::Entity* e = w.createEntity("Scratch");
    auto* probe = e->addComponent<fuzz::FuzzProbe>();
    const ty::ClassInfo* cls = ty::Registry::instance().find("FuzzProbe");
    ty::RuntimeContext ctx;
    std::vector<std::string> names;
    for (const ty::ClassInfo* c = cls; c; c = c->base)
        for (const auto& f : c->fields) names.push_back(f.name);
    names.push_back("enabled");
    for (const std::string& name : names) {
        std::string err;
        if (!ty::setField(*probe, name, v, ctx, err)) continue;
        ty::Value back;
        if (!ty::getField(*probe, name, back, err)) broken("a field that was written cannot be read", name + ": " + err);
        (void)back.toJson();
        if (!ty::setField(*probe, name, back, ctx, err))
            broken("a field's own value cannot be written back", name + " = " + back.toJson() + ": " + err);
    }
    probe->setEnabled(true);
}

void asScene(const std::string& text, const ty::data::FileDesc& desc) {
    ty::World& w = ty::world();
    std::vector<std::string> errors;
    w.beginBuild();
    std::vector<ty::Entity*> roots = ty::data::buildFile(w, desc, nullptr, &templates(), errors);
    w.endBuild();
    if (!errors.empty() && !roots.empty()) broken("a build with errors returned entities", errors.front());
    if (errors.empty() && roots.size() != desc.roots.size())
        broken("a build without errors lost roots", std::to_string(roots.size()) + " of " + std::to_string(desc.roots.size()));
    if (roots.empty()) return;
    std::vector<ty::EntityRef> handles(roots.begin(), roots.end());
    for (auto& h : handles)
        if (ty::Entity* r = h.get()) w.activateBuilt(r);
    w.frame(1.0f / 60);
    w.frame(1.0f / 60);
    // Once more as a scene that replaces the running one: built while the
    // first copy runs, which is then destroyed.
    catalogue().addScene("Fuzzed", text);
    std::string error;
    if (!w.loadSceneNow("Fuzzed", &error)) broken("a file that built does not load as a scene", error);
    w.frame(1.0f / 60);
}

void asTemplate(const std::string& text) {
    // A library of its own, so no input leaves a template behind for the next.
    ty::data::TemplateLibrary lib("/nonexistent/truckyard-fuzz/templates");
    std::string error;
    ty::TemplateRef t = lib.addFromText("Fuzzed", text, error);
    if (t) {
        ty::Entity* e = ty::world().instantiate(t);
        if (!e) broken("a template that loaded does not instantiate", ty::log::lines().empty() ? "" : ty::log::lines().back().text);
        ty::world().clear();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const size_t baseline = ty::liveObjectCount();
    const std::string text(reinterpret_cast<const char*>(data), size);
    ty::World& w = ty::world();
    fuzz::Budget::reset();

    ty::Value value;
    std::string error;
    const bool isValue = ty::data::parseValue(text, value, error);
    if (isValue) {
        (void)value.toJson();
        if (!ty::valuesEqual(value, value)) broken("a value differs from itself", value.toJson());
    }

    ty::data::FileDesc desc;
    error.clear();
    const bool isFile = ty::data::parseFile(text, "fuzz.scene", desc, error);
    if (!isFile && error.empty()) broken("a parse failed without a message", text.substr(0, 80));
    if (isFile) asScene(text, desc);
    // With the scene still there, so that paths in the value can resolve.
    if (isValue) throughEveryField(value);
    w.clear();
    if (ty::liveObjectCount() != baseline)
        broken("clearing the world left scene objects", std::to_string(ty::liveObjectCount() - baseline));

    if (isFile && desc.roots.size() == 1) asTemplate(text);
    if (ty::liveObjectCount() != baseline) broken("a template check left scene objects", text.substr(0, 80));

    // Every onEnable added a handler and every onDisable removed it.
    if (fuzz::FuzzProbe::OnPing.handlerCount() != 0) broken("an onEnable had no matching onDisable", text.substr(0, 80));
    ty::log::clear();
    return 0;
}

#pragma once
// Builds entities from scene and template files, and keeps the scene
// catalogue (the build order) and the template library.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/data/scene_file.h"

namespace ty::data {

class TemplateLibrary;

// Builds the roots of a parsed file into the world (which must be in build
// mode) under `parent`. Every problem is appended to `errors` as
// "file:line: entity '/A/B', field 'Type.field': message"; on any error the
// built entities are discarded and nothing is returned.
std::vector<Entity*> buildFile(World& world, const FileDesc& file, Entity* parent, TemplateLibrary* templates,
                               std::vector<std::string>& errors);

// Reads a whole file; false with a message when it cannot be read.
bool readTextFile(const std::string& path, std::string& out, std::string& error);

class FileTemplate;

// Templates from assets/templates/NAME.template, parsed and checked once.
class TemplateLibrary {
public:
    explicit TemplateLibrary(std::string dir) : dir_(std::move(dir)) {}
    TemplateRef get(const std::string& name, std::string& error);
    // Adds a template from text (tests and tools).
    TemplateRef addFromText(const std::string& name, const std::string& text, std::string& error);
    void clear() { cache_.clear(); }
    // Forgets the templates read from files that nothing holds any more (the
    // scenes that used them are gone); they are read again when next asked
    // for. Those added from text stay.
    void forgetUnused();
    const std::string& directory() const { return dir_; }

private:
    TemplateRef finish(const std::string& name, const std::string& file, const std::string& text, std::string& error);
    std::string dir_;
    std::map<std::string, std::shared_ptr<FileTemplate>> cache_;
    std::set<std::string> fromText_;
};

// The scene catalogue: assets/build_order.txt lists the scene names in build
// order; each is assets/scenes/NAME.scene.
class SceneCatalogue : public SceneSource {
public:
    explicit SceneCatalogue(std::string assetDir);
    // Reads the build order; false with a message naming the line at fault.
    bool open(std::string& error);
    const std::vector<std::string>& buildOrder() const override { return order_; }
    bool build(World& world, const std::string& name, std::string& error) override;
    TemplateLibrary& templates() { return templates_; }
    // Adds a scene held in memory (tests, benchmarks).
    void addScene(const std::string& name, const std::string& text);
    std::string scenePath(const std::string& name) const;

private:
    std::string dir_;
    std::vector<std::string> order_;
    std::map<std::string, std::string> inMemory_;
    TemplateLibrary templates_;
};

// Installs `lib` as the engine's template loader (for run-time references).
void useTemplateLibrary(TemplateLibrary* lib);

}  // namespace ty::data

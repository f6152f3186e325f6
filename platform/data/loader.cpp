/*
 * Builds entities from the descriptions that parseFile makes of scene and template text. buildFile
 * works in two passes: createTree makes the entities and their components, then the properties and
 * fields are set, with FileContext resolving references among the finished roots. A template
 * property sends createTree to the TemplateLibrary, whose templates are built through buildFile
 * again, so builds nest, and an instance adds its problems to the error list of the file that
 * holds it. The names in templatesInBuild are shared by these nested builds and stop a template
 * from instancing itself. SceneCatalogue sits on top: open reads the scene order, and build turns
 * one named scene into entities.
 */
#include "platform/data/loader.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_set>

#include "platform/core/layers.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"

namespace ty::data {

namespace {
// The templates being built right now, outermost first: a template that
// instances one of them again would never finish building.
std::vector<std::string>& templatesInBuild() {
    // One list for the whole process, whatever the world or library, and without a lock: template
    // builds must stay on one thread.
    static std::vector<std::string> names;
    return names;
}

// Keeps a name on the stack for exactly as long as its build runs, early returns and exceptions
// included. Copying is deleted because the copy's destructor would pop a second name that it never
// pushed.
struct BuildingTemplate {
    explicit BuildingTemplate(const std::string& name) { templatesInBuild().push_back(name); }
    ~BuildingTemplate() { templatesInBuild().pop_back(); }
    BuildingTemplate(const BuildingTemplate&) = delete;
    BuildingTemplate& operator=(const BuildingTemplate&) = delete;
};

// "A -> B -> A" when instancing `name` now would close a cycle, else "".
std::string templateCycle(const std::string& name) {
    const auto& stack = templatesInBuild();
    // With Room, Door and Lamp in build, asking for Door finds index 1 and gives "Door -> Lamp ->
    // Door"; Room is left out because it is not part of the cycle.
    auto first = std::find(stack.begin(), stack.end(), name);
    if (first == stack.end()) return {};
    std::string out;
    for (auto it = first; it != stack.end(); ++it) out += *it + " -> ";
    return out + name;
}
}  // namespace

class FileTemplate : public TemplateAsset {
public:
    FileTemplate(std::string name, FileDesc desc, TemplateLibrary* lib)
        : name_(std::move(name)), desc_(std::move(desc)), lib_(lib) {}
    const std::string& name() const override { return name_; }
    // For callers that know only the TemplateAsset interface and have no error list to pass: the
    // problems go to the log and the result is null. createTree calls buildInto instead, to keep
    // them with its own.
    Entity* build(World& world, Entity* parent) const override {
        std::vector<std::string> errors;
        Entity* root = buildInto(world, parent, errors);
        for (auto& e : errors) log::error(e);
        return root;
    }
    // Builds the template, adding its problems to `errors`.
    Entity* buildInto(World& world, Entity* parent, std::vector<std::string>& errors) const {
        // Has to stand before buildFile and live until it returns, since createTree checks the
        // stack while the nested entities are made.
        BuildingTemplate building(name_);
        auto roots = buildFile(world, desc_, parent, lib_, errors);
        // buildFile returns no roots after an error, hence the null. On success front() is the
        // whole template, because finish refuses a file that does not have exactly one root.
        return roots.empty() ? nullptr : roots.front();
    }
    const FileDesc& desc() const { return desc_; }

private:
    std::string name_;
    FileDesc desc_;
    // Not owned. Templates nested in this one are looked up here at each build, so the library
    // must outlive the templates it hands out.
    TemplateLibrary* lib_;
};

namespace {

// Carries one entity from the first pass of buildFile to the second. components runs parallel to
// desc->components, index for index.
struct Built {
    // Points into the FileDesc being built, which must stay alive and unchanged until both passes
    // are over.
    const EntityDesc* desc;
    Entity* entity;
    std::vector<Component*> components;  // one per ComponentDesc; null when it could not be made
};

// Answers the look-ups that value conversion needs while the fields of one file are set. It keeps
// references to the caller's roots and file name, so it must not outlive the buildFile call that
// made it.
class FileContext : public ConvertContext {
public:
    FileContext(const std::vector<Entity*>& roots, TemplateLibrary* lib, const std::string& file)
        : roots_(roots), lib_(lib), file_(file) {}
    // The entity whose fields are being set, from which "." and "./" paths start. buildFile moves
    // it on before each entity.
    Entity* here = nullptr;

    // Returns the entity, or its component when the path carries a type, as in
    // @/Canvas/Panel:Text. On failure it returns null with error filled in.
    Object* resolvePath(const Value& path, std::string& error) override {
        Entity* e = nullptr;
        const std::string& p = path.text;
        if (p == ".") {
            e = here;
        } else if (p.rfind("./", 0) == 0) {
            e = here ? here->findChild(p.substr(2)) : nullptr;
        } else if (!p.empty() && p[0] == '/') {
            // "/Canvas/Panel/Title" splits into the root name "Canvas" and the child path
            // "Panel/Title". The leading slash means the top of this file, not of the world: only
            // roots_ is searched, so a template's paths stay inside its own instance.
            std::string rest = p.substr(1);
            size_t slash = rest.find('/');
            std::string first = rest.substr(0, slash);
            for (Entity* r : roots_)
                if (r->name() == first) {
                    // Roots may share a name: when the child is not under the first match, the
                    // search goes on to the next root with that name.
                    e = slash == std::string::npos ? r : r->findChild(rest.substr(slash + 1));
                    if (e) break;
                }
        }
        // Also reached by forms that the parser lets through but no branch above handles, such as
        // "../Door".
        if (!e) {
            error = "the reference @" + p + " names no entity of this file";
            return nullptr;
        }
        if (path.componentType.empty()) return e;
        // Asked before the component search so that a misspelt type gets its own message instead
        // of "has no".
        if (!Registry::instance().find(path.componentType)) {
            error = "unknown component type '" + path.componentType + "' in @" + p + ":" + path.componentType;
            return nullptr;
        }
        Component* c = e->findComponentByClass(path.componentType);
        if (!c) error = "'" + e->path() + "' has no " + path.componentType + " for @" + p + ":" + path.componentType;
        return c;
    }

    TemplateRef loadTemplate(const std::string& name, std::string& error) override {
        // Without a library the engine-wide loader answers. The ty:: is needed because this
        // method's own name hides the free function.
        if (!lib_) return ty::loadTemplate(name, error);
        return lib_->get(name, error);
    }

    // Only the file and line: a template's entities have other paths in
    // each instance, and the place is what the author looks for.
    std::string where(const Value& v) const override { return file_ + ":" + std::to_string(v.line) + ": "; }

private:
    const std::vector<Entity*>& roots_;
    TemplateLibrary* lib_;
    const std::string& file_;
};

// Takes the path as text because createTree must also report on an entity that does not exist yet.
// An empty field leaves that part out, as for an unknown component type.
std::string where(const FileDesc& f, int line, const std::string& entityPath, const std::string& field) {
    std::string out = f.file + ":" + std::to_string(line) + ": entity '" + entityPath + "'";
    if (!field.empty()) out += ", field '" + field + "'";
    return out + ": ";
}

std::string where(const FileDesc& f, int line, const Entity* e, const std::string& field) {
    return where(f, line, e->path(), field);
}

// Sets one of the entity's own properties, as opposed to a component's field. Values are converted
// into a local first, so a failed conversion leaves the entity as it was and only fills err.
bool setProperty(Entity& e, const FieldDesc& p, ConvertContext& ctx, std::string& err) {
    const Value& v = p.value;
    if (p.name == "tag") {
        std::string tag;
        if (!Codec<std::string>::fromValue(v, tag, ctx, err)) return false;
        e.setTag(tag);
        return true;
    }
    if (p.name == "layer") {
        // integral depends on how the number was written: 3 is taken, while 3.0 falls through to
        // the error below. The range is checked before the cast to int.
        if (v.kind == Value::Kind::Number && v.integral && v.number >= 0 && v.number < layers::kCount) {
            e.setLayer(static_cast<int>(v.number));
            return true;
        }
        // A bare word and quoted text mean the same here; quotes are needed for a layer name with
        // a space in it.
        if (v.kind == Value::Kind::Word || v.kind == Value::Kind::String) {
            int i = layers::index(v.text);
            if (i < 0) {
                err = "unknown layer '" + v.text + "'";
                return false;
            }
            e.setLayer(i);
            return true;
        }
        err = "expected a layer name or a number from 0 to 31, got " + v.toJson();
        return false;
    }
    if (p.name == "active") {
        bool on;
        if (!Codec<bool>::fromValue(v, on, ctx, err)) return false;
        e.setActive(on);
        return true;
    }
    if (p.name == "position") {
        Vector3 pos;
        if (!Codec<Vector3>::fromValue(v, pos, ctx, err)) return false;
        e.transform().setLocalPosition(pos);
        return true;
    }
    if (p.name == "rotation") {
        Quaternion q;
        if (!Codec<Quaternion>::fromValue(v, q, ctx, err)) return false;
        e.transform().setLocalRotation(q);
        return true;
    }
    if (p.name == "scale") {
        Vector3 s;
        // A single number scales evenly: "scale: 2" becomes {2, 2, 2}. Other kinds of value go to
        // the Vector3 conversion.
        if (v.kind == Value::Kind::Number) {
            float k;
            if (!Codec<float>::fromValue(v, k, ctx, err)) return false;
            s = {k, k, k};
        } else if (!Codec<Vector3>::fromValue(v, s, ctx, err)) {
            return false;
        }
        e.transform().setLocalScale(s);
        return true;
    }
    err = "unknown entity property '" + p.name + "' (expected tag, layer, active, position, rotation or scale)";
    return false;
}

// First pass for one entity and, by recursion, its children. It appends the entity to out before
// its descendants, which buildFile relies on to find the root. The file's own fields are not set
// yet, but a template instance comes back with the template's fields already set.
void createTree(World& world, const FileDesc& file, const EntityDesc& d, Entity* parent, std::vector<Built>& out,
                std::vector<std::string>& errors, TemplateLibrary* templates) {
    // "template: template("Name")" makes the entity an instance of a template,
    // which the rest of the entity's body adds to and overrides.
    Entity* e = nullptr;
    for (const FieldDesc& p : d.properties) {
        if (p.name != "template") continue;
        std::string err;
        TemplateRef t;
        // A bare word is refused: the name has to be in quotes, with or without the template(...)
        // around it.
        if (p.value.kind != Value::Kind::Template && p.value.kind != Value::Kind::String) {
            err = "expected template(\"Name\"), got " + p.value.toJson();
        } else {
            t = templates ? templates->get(p.value.text, err) : loadTemplate(p.value.text, err);
        }
        bool reported = false;  // the template's own lines say what is wrong
        if (t) {
            // Has to come before the build, which would otherwise recurse without end. While A is
            // being checked it is already in the cache, so if A instances B and B instances A, the
            // inner look-up succeeds and the stack gives "A -> B -> A".
            const std::string cycle = templateCycle(t.asset->name());
            if (!cycle.empty()) {
                err = "the template instances itself: " + cycle;
            } else if (auto* own = dynamic_cast<const FileTemplate*>(t.asset.get())) {
                // Its problems are this file's problems, each at its own line.
                const size_t before = errors.size();
                e = own->buildInto(world, parent, errors);
                // True only when the failed build really added lines; otherwise the general
                // message below is still needed.
                reported = !e && errors.size() > before;
            } else {
                // Other kinds of template offer only build, with no list for their problems, so a
                // null from here gets the general message.
                e = t.asset->build(world, parent);
            }
        }
        if (!e && !reported) {
            // The entity does not exist yet: name it by the path it would have.
            const std::string path = (parent ? parent->path() : std::string()) + "/" + d.name;
            errors.push_back(where(file, p.line, path, "template") + (err.empty() ? "the template cannot be built" : err));
        } else if (e) {
            // Renamed only now, after the template's own references were resolved: its absolute
            // paths start with the root name written in the template, not with the instance's
            // name.
            e->setName(d.name);
        }
        // Only the first template property counts here; buildFile reports a second one as set
        // twice.
        break;
    }
    bool instance = e != nullptr;
    // After a failed template a plain entity takes its place, so that the rest of the file is
    // still checked in the same run. The error already recorded makes buildFile discard it in the
    // end.
    if (!e) e = world.createEntity(d.name, parent);
    // Counted before anything is attached, so the search below covers the components that came
    // with the template. It compares the exact class; a derived type does not match and is added
    // as a new component.
    size_t templateComponents = e->components().size();
    Built b{&d, e, {}};
    for (const ComponentDesc& c : d.components) {
        const ClassInfo* cls = Registry::instance().find(c.type);
        Component* made = nullptr;
        // On a template instance, a component the template has already is
        // overridden rather than added.
        if (cls && instance)
            for (size_t i = 0; i < templateComponents && !made; ++i)
                if (e->components()[i]->classInfo() == cls) made = e->components()[i].get();
        if (made) {
            // the template's own, overridden below
        } else if (!cls) {
            errors.push_back(where(file, c.line, e, "") + "unknown component type '" + c.type + "'");
        } else if (!cls->factory) {
            errors.push_back(where(file, c.line, e, "") + "component type '" + c.type + "' cannot be made from a file");
        } else {
            made = e->attach(cls->factory());
        }
        // Pushed even when null, or the indexes would no longer match d.components and later
        // fields would land on the wrong component.
        b.components.push_back(made);
    }
    out.push_back(std::move(b));
    // Under a template instance these children are added beside the ones the template brought.
    for (const EntityDesc& child : d.children) createTree(world, file, child, e, out, errors, templates);
}

}  // namespace

std::vector<Entity*> buildFile(World& world, const FileDesc& file, Entity* parent, TemplateLibrary* templates,
                               std::vector<std::string>& errors) {
    // The list may already hold problems of an enclosing file. Only those added from here on
    // decide whether this build failed.
    size_t firstError = errors.size();
    std::vector<Built> built;
    std::vector<Entity*> roots;
    for (const EntityDesc& d : file.roots) {
        // createTree appends a root before its descendants, so the root will stand at this index.
        // An index is kept because the vector may move its elements as it grows.
        size_t before = built.size();
        createTree(world, file, d, parent, built, errors, templates);
        roots.push_back(built[before].entity);
    }
    // Fields second, once every entity exists, so references can point
    // anywhere in the file.
    FileContext ctx(roots, templates, file.file);
    for (const Built& b : built) {
        ctx.here = b.entity;
        std::set<std::string> seenProperties;
        for (const FieldDesc& p : b.desc->properties) {
            // Checked before the template property is skipped, so that a second template line is
            // reported too.
            if (!seenProperties.insert(p.name).second) {
                errors.push_back(where(file, p.line, b.entity, p.name) + "the property is set twice");
                continue;
            }
            if (p.name == "template") continue;  // made the entity already
            std::string err;
            if (!setProperty(*b.entity, p, ctx, err)) errors.push_back(where(file, p.line, b.entity, p.name) + err);
        }
        for (size_t ci = 0; ci < b.desc->components.size(); ++ci) {
            const ComponentDesc& cd = b.desc->components[ci];
            Component* comp = b.components[ci];
            // createTree has already reported why this one is missing, and its fields have no
            // object to go to.
            if (!comp) continue;
            const ClassInfo* cls = comp->classInfo();
            std::set<std::string> seen;
            for (const FieldDesc& f : cd.fields) {
                std::string label = cd.type + "." + f.name;
                if (!seen.insert(f.name).second) {
                    errors.push_back(where(file, f.line, b.entity, label) + "the field is set twice");
                    continue;
                }
                std::string err;
                const ClassInfo* owner = nullptr;
                // The field may belong to a base class. owner receives the class that has it, and
                // the cast below turns comp into the pointer that this class's setter works on.
                const FieldInfo* fi = Registry::instance().findField(cls, f.name, &owner);
                // Reached only when the class has no registered field of that name; a field it
                // declares itself as "enabled" takes the normal way below.
                if (!fi && f.name == "enabled") {
                    // Every component can be switched off in the file.
                    if (!setField(*comp, f.name, f.value, ctx, err))
                        errors.push_back(where(file, f.line, b.entity, label) + err);
                    continue;
                }
                if (!fi) {
                    errors.push_back(where(file, f.line, b.entity, label) + "unknown field '" + f.name + "' of " + cd.type);
                    continue;
                }
                if (!fi->set(owner->cast(comp), f.value, ctx, err))
                    errors.push_back(where(file, f.line, b.entity, label) + err);
            }
        }
    }
    // Errors are collected over the whole file before giving up, so an author sees them together.
    // Entities of nested templates hang under these roots, while those of a template that failed
    // were discarded by its own buildFile call.
    if (errors.size() > firstError) {
        for (Entity* r : roots) world.discardBuilt(r);
        return {};
    }
    return roots;
}

// On failure out may hold part of the text if the reading had begun; it is left untouched when the
// file cannot be opened.
bool readTextFile(const std::string& path, std::string& out, std::string& error) {
    // Binary mode keeps the bytes as they are on each platform; the carriage returns of Windows
    // files are skipped as blanks by the readers.
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = path + ": cannot be read";
        return false;
    }
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    // fread returns 0 both at the end and on an error, and only ferror tells them apart. It must
    // be asked before fclose ends the stream.
    bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) {
        error = path + ": read error";
        return false;
    }
    return true;
}

// ---- templates ----------------------------------------------------------------

TemplateRef TemplateLibrary::get(const std::string& name, std::string& error) {
    // A hit hands out the same shared asset again. Failures are not cached, so a template that
    // could not be loaded is read again at the next request.
    if (auto it = cache_.find(name); it != cache_.end()) return TemplateRef{it->second};
    // The name becomes part of a file path and must stay a single component: "Door" passes,
    // "ui/Door" and "../Door" do not.
    bool valid = !name.empty() && name.find("..") == std::string::npos && name.find('/') == std::string::npos &&
                 name.find('\\') == std::string::npos;
    if (!valid) {
        error = "'" + name + "' is not a template name";
        return {};
    }
    std::string file = dir_ + "/" + name + ".template";
    std::string text;
    if (!readTextFile(file, text, error)) {
        error = "missing template '" + name + "' (" + file + " cannot be read)";
        return {};
    }
    return finish(name, file, text, error);
}

TemplateRef TemplateLibrary::addFromText(const std::string& name, const std::string& text, std::string& error) {
    // A later text replaces an earlier one of the same name. References already handed out keep
    // the old template alive.
    cache_.erase(name);
    fromText_.insert(name);
    // The file name only labels messages; nothing is read from disk.
    return finish(name, name + ".template", text, error);
}

void TemplateLibrary::forgetUnused() {
    // A template that holds another keeps it: repeat until nothing goes.
    for (bool gone = true; gone;) {
        gone = false;
        for (auto it = cache_.begin(); it != cache_.end();) {
            // A count of one means that the cache is the only holder. Templates added from text
            // are spared because there is no file to read them from again.
            if (it->second.use_count() == 1 && !fromText_.count(it->first)) {
                it = cache_.erase(it);
                gone = true;
            } else {
                ++it;
            }
        }
    }
}

TemplateRef TemplateLibrary::finish(const std::string& name, const std::string& file, const std::string& text,
                                    std::string& error) {
    FileDesc desc;
    if (!parseFile(text, file, desc, error)) return {};
    // buildInto returns a single entity, so further roots would have no way to reach the caller.
    if (desc.roots.size() != 1) {
        error = file + ": a template holds exactly one root entity, this one has " + std::to_string(desc.roots.size());
        return {};
    }
    auto t = std::make_shared<FileTemplate>(name, std::move(desc), this);
    // Cached before the check so that a template may refer to itself.
    cache_[name] = t;
    // Check it once by building it dormant and throwing it away.
    World& w = world();
    // A list of its own, so that the problems found by the check reach the caller as one message,
    // which createTree then reports at the line that asked for the template.
    std::vector<std::string> errors;
    // buildFile needs the world in build mode. A template can be first asked for in the middle of
    // a scene's build, so these pairs may nest.
    w.beginBuild();
    Entity* root = t->buildInto(w, nullptr, errors);
    w.endBuild();
    // Null after an error, when buildFile has already discarded what it made.
    if (root) w.discardBuilt(root);
    if (!errors.empty()) {
        // Takes back the early caching, or the next get would hand out the broken template without
        // a message.
        cache_.erase(name);
        error = "template '" + name + "' is broken: " + errors.front();
        for (size_t i = 1; i < errors.size(); ++i) error += "; " + errors[i];
        return {};
    }
    return TemplateRef{t};
}

// The loader keeps the bare pointer, so lib must stay alive until another library or null is
// installed.
void useTemplateLibrary(TemplateLibrary* lib) {
    if (!lib) {
        setTemplateLoader(nullptr);
        return;
    }
    setTemplateLoader([lib](const std::string& name, std::string& error) { return lib->get(name, error); });
}

// ---- scenes -------------------------------------------------------------------

SceneCatalogue::SceneCatalogue(std::string assetDir) : dir_(std::move(assetDir)), templates_(dir_ + "/templates") {}

bool SceneCatalogue::open(std::string& error) {
    std::string file = dir_ + "/build_order.txt";
    std::string text;
    if (!readTextFile(file, text, error)) return false;
    // Happens only once the file has been read, so an unreadable file leaves the old order in
    // place. Names listed by addScene go as well: call open first, then add scenes held in memory.
    order_.clear();
    std::unordered_set<std::string> listed;
    int line = 0;
    size_t pos = 0;
    // The "<=" lets the empty rest after a final newline through as a blank line. Without a final
    // newline pos is set past the end: "A\nB" has size 3, and after B pos is 4.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string l = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
        ++line;
        // The comment goes before the trimming, so "Level1  # first" leaves "Level1" without the
        // blanks in front of the hash.
        if (size_t hash = l.find('#'); hash != std::string::npos) l.erase(hash);
        while (!l.empty() && std::isspace(static_cast<unsigned char>(l.back()))) l.pop_back();
        size_t start = 0;
        while (start < l.size() && std::isspace(static_cast<unsigned char>(l[start]))) ++start;
        l.erase(0, start);
        if (l.empty()) continue;
        if (l.find_first_of("/\\") != std::string::npos || l.find("..") != std::string::npos) {
            error = file + ":" + std::to_string(line) + ": '" + l + "' is not a scene name";
            return false;
        }
        // A set, not a walk of the list: a long build order stays linear.
        if (!listed.insert(l).second) {
            error = file + ":" + std::to_string(line) + ": scene '" + l + "' is listed twice";
            return false;
        }
        order_.push_back(l);
    }
    return true;
}

void SceneCatalogue::addScene(const std::string& name, const std::string& text) {
    // A second call with the same name replaces the text, while the name keeps its place in the
    // build order.
    inMemory_[name] = text;
    bool listed = false;
    for (const auto& n : order_) listed = listed || n == name;
    if (!listed) order_.push_back(name);
}

std::string SceneCatalogue::scenePath(const std::string& name) const { return dir_ + "/scenes/" + name + ".scene"; }

bool SceneCatalogue::build(World& world, const std::string& name, std::string& error) {
    // The running scene still holds its templates; those of earlier scenes go.
    templates_.forgetUnused();
    std::string text;
    std::string file = scenePath(name);
    // A scene held in memory wins over a file of the same name.
    if (auto it = inMemory_.find(name); it != inMemory_.end()) {
        text = it->second;
        file = name + ".scene";
    } else if (!readTextFile(file, text, error)) {
        error = "scene '" + name + "': " + error;
        return false;
    }
    FileDesc desc;
    if (!parseFile(text, file, desc, error)) {
        if (error.empty()) error = file + ": the scene cannot be read as a scene file";
        return false;
    }
    std::vector<std::string> errors;
    // The returned roots are not needed, as they are already in the world. Success is judged by
    // the errors, since a file without entities also returns no roots.
    buildFile(world, desc, nullptr, &templates_, errors);
    if (!errors.empty()) {
        error = errors.front();
        // Shows at most 20 problems: with 25 errors, 20 lines are followed by "(5 more)".
        for (size_t i = 1; i < errors.size() && i < 20; ++i) error += "\n" + errors[i];
        if (errors.size() > 20) error += "\n(" + std::to_string(errors.size() - 20) + " more)";
        return false;
    }
    return true;
}

}  // namespace ty::data

// The render components, their records and enumerations, for data files, the
// test driver and the inspector.
#include <cctype>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/render/animator.h"
#include "platform/render/library.h"
#include "platform/render/mesh.h"
#include "platform/render/particles.h"
#include "platform/render/renderers.h"
#include "platform/render/window.h"

namespace ty {

// A shape read from data is checked as it is read, so that a bad size is an
// error at its line and field rather than an empty mesh.
template <>
struct Codec<ShapeDesc> {
    static const char* typeName() { return "record"; }
    // Builds the record from the registered field list, in the order of registration, so a field
    // added there shows up here without a change to this function.
    static Value toValue(const ShapeDesc& v) {
        Value out;
        out.kind = Value::Kind::Record;
        // An unregistered type gives a record with no fields, since there is no error to return
        // here; fromValue reports the same case as an error.
        if (const StructInfo* s = structInfo(typeid(ShapeDesc)))
            for (const auto& f : s->fields) out.fields.emplace_back(f.name, f.get(&v));
        return out;
    }
    // Checks the kind of value, sets the fields on a copy, checks the finished shape and only then
    // stores it. On every false return `err` holds the reason and `out` is as it was before the
    // call.
    static bool fromValue(const Value& v, ShapeDesc& out, ConvertContext& ctx, std::string& err) {
        const StructInfo* s = structInfo(typeid(ShapeDesc));
        if (!s) {
            err = "record type is not registered";
            return false;
        }
        // The kind is tested before any field is looked at, so that a plain number or string gets
        // a message that names ShapeDesc and shows the value found.
        if (v.kind != Value::Kind::Record) {
            err = "expected a record { ... } of ShapeDesc, got " + v.toJson();
            return false;
        }
        // The copy starts from the caller's shape, not from an empty one, so a field that
        // setRecordFields does not touch keeps the value it had in `out`.
        ShapeDesc read = out;
        if (!setRecordFields(*s, &read, v, ctx, err)) return false;
        // The shape is judged as a whole once all fields are in, including those kept from `out`.
        // An empty string means a good shape; otherwise the text is the reason, and the record as
        // written is added to it.
        if (std::string why = shapeDescError(read); !why.empty()) {
            err = why + ", got " + v.toJson();
            return false;
        }
        out = read;
        return true;
    }
};

}  // namespace ty

namespace ty::render {

namespace {

// Each name also answers with its first letter in the other case, so data may
// write `Lit` or `lit`, `box` or `Box`. The first spelling is the one shown.
std::vector<std::pair<std::string, int>> names(std::initializer_list<const char*> list) {
    std::vector<std::pair<std::string, int>> out;
    // Each name's number is its position in the list, so a list has to follow its enumeration's
    // declaration order, and the enumeration has to count from 0 without gaps. A name inserted in
    // the middle shifts all that follow it.
    int i = 0;
    for (const char* n : list) out.emplace_back(n, i++);
    // A second pass, so that all listed spellings stand before all the alternatives: {"Lit",
    // "Flat"} gives Lit 0, Flat 1, lit 0, flat 1. Adding both spellings in one pass would mix
    // them.
    i = 0;
    for (const char* n : list) {
        std::string other = n;
        if (!other.empty()) {
            char c = other[0];
            // Only the first letter changes: `localScale` also answers to `LocalScale`, but
            // `localscale` is not added.
            other[0] = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));
        }
        // A name that is empty or starts with a character without case comes out unchanged, and
        // adding it again would only repeat the pair.
        if (other != n) out.emplace_back(other, i);
        // Counts skipped names too, so that the numbers stay those of the first pass.
        ++i;
    }
    return out;
}

}  // namespace

// Palette and animations as library text, which registerTypes hands to loadLibraryText. It is a
// string literal, so the pointer stays valid for the whole run and nobody frees it.
const char* builtinLibraryText() {
    // A key is its time followed by the value: (0.4, 0, -0.35, 0.15) is the offset (0, -0.35,
    // 0.15) at 0.4 seconds, while a scale key gives one number after the time. The looping clips
    // end on the pose they start from (for IdleSpin, 360 degrees is 0 again), so the repeat does
    // not jump. PopIn does not loop: it grows from 0 past full size to 1.15 and ends at 1. In an
    // eight-digit colour the last pair is the opacity: 80 is 128/255, about half. Such materials
    // also set `transparent`.
    return R"lib(
# The palette: bright colours for trucks, roads, boards and pieces.
material White      { color: "#FFFFFF" }
material Black      { color: "#1C1C1E" }
material Grey       { color: "#8E8E93" }
material Red        { color: "#FF3B30" }
material Orange     { color: "#FF9500" }
material Yellow     { color: "#FFCC00" }
material Lime       { color: "#A8E10C" }
material Green      { color: "#34C759" }
material Teal       { color: "#30D5C8" }
material SkyBlue    { color: "#5AC8FA" }
material Blue       { color: "#2F80ED" }
material Purple     { color: "#AF52DE" }
material Pink       { color: "#FF6FB5" }
material Brown      { color: "#B5793F" }
material Road       { color: "#50505C" }
material RoadLine   { color: "#FFFFFF", shading: Flat }
material Grass      { color: "#6CCB5F" }
material Sand       { color: "#F2D38B" }
material Glass      { color: "#BFE6FF80", transparent: true }
material Shadow     { color: "#0000004D", shading: Flat, transparent: true }

# Animations to borrow: a tutorial hand that taps, one that swipes, and idles.
animation HandPointerTap { clips: [{ name: "Tap", length: 1.2, loop: true, tracks: [
    { property: localPosition, relative: true, interpolation: Smooth,
      keys: [(0, 0, 0, 0), (0.4, 0, -0.35, 0.15), (0.6, 0, -0.35, 0.15), (1.0, 0, 0, 0), (1.2, 0, 0, 0)] },
    { property: localScale, relative: true, keys: [(0, 1), (0.4, 0.85), (0.6, 0.85), (1.0, 1)] } ] }] }
animation HandPointerSwipe { clips: [{ name: "Swipe", length: 2, loop: true, tracks: [
    { property: localPosition, relative: true, interpolation: Smooth,
      keys: [(0, 0, 0, 0), (0.3, 0, -0.2, 0), (1.3, 3, -0.2, 0), (1.6, 3, 0, 0), (2, 0, 0, 0)] } ] }] }
animation IdleBob { clips: [{ name: "Bob", length: 2, loop: true, tracks: [
    { property: localPosition, relative: true, interpolation: Smooth,
      keys: [(0, 0, 0, 0), (1, 0, 0.25, 0), (2, 0, 0, 0)] } ] }] }
animation IdleSpin { clips: [{ name: "Spin", length: 4, loop: true, tracks: [
    { property: localRotation, relative: true, keys: [(0, 0, 0, 0), (4, 0, 360, 0)] } ] }] }
animation Pulse { clips: [{ name: "Pulse", length: 1, loop: true, tracks: [
    { property: localScale, relative: true, interpolation: Smooth, keys: [(0, 1), (0.5, 1.15), (1, 1)] } ] }] }
animation PopIn { clips: [{ name: "PopIn", length: 0.35, tracks: [
    { property: localScale, relative: true, interpolation: Smooth, keys: [(0, 0), (0.25, 1.15), (0.35, 1)] } ] }] }
)lib";
}

// Registers enumerations, then records, then components, and loads the built-in library last, when
// the types its text uses are known. The strings are the names that data files write, so changing
// one breaks the files that use it, even where the C++ member keeps its name.
void registerTypes(Registry& r) {
    r.addEnum<Shading>("Shading", names({"Lit", "Flat"}));
    r.addEnum<TextureSpace>("TextureSpace", names({"Mesh", "World"}));
    // `none` is listed first and so takes 0, the value a zero-initialised Primitive has.
    r.addEnum<Primitive>("Primitive", names({"none", "box", "sphere", "cylinder", "capsule", "plane", "quad"}));
    // The order is that of SpriteShape in picture.h, which makes `star` 3. The enumerators are
    // capitalised there; here the lower-case spelling comes first and the capitalised one is the
    // alternative.
    r.addEnum<SpriteShape>("SpriteShape", names({"square", "circle", "roundedSquare", "star", "triangle", "heart"}));
    // Three rows of three, top to bottom and left to right, so the number is row * 3 + column:
    // MiddleCenter is 1 * 3 + 1 = 4 and LowerRight is 2 * 3 + 2 = 8.
    r.addEnum<TextAnchor>("TextAnchor", names({"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
                                               "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"}));
    // The UI layer shares these with the draw list; whoever comes first names them.
    if (!r.findEnum(typeid(TextAlign))) r.addEnum<TextAlign>("TextAlign", names({"Left", "Center", "Right"}));
    r.addEnum<EmitShape>("EmitShape", names({"Sphere", "Hemisphere", "Cone", "Point"}));
    r.addEnum<SimulationSpace>("SimulationSpace", names({"World", "Local"}));
    r.addEnum<StopAction>("StopAction", names({"None", "Disable", "Destroy"}));
    // These are the words a track writes after `property`, as the built-in animations do with
    // localPosition, localRotation and localScale.
    r.addEnum<AnimatedProperty>("AnimatedProperty", names({"localPosition", "localRotation", "localScale", "active"}));
    // A track may leave its interpolation out, as IdleSpin does; it then keeps the default of
    // AnimationTrack.
    r.addEnum<Interpolation>("Interpolation", names({"Linear", "Step", "Smooth"}));
    r.addEnum<ParameterType>("ParameterType", names({"Bool", "Trigger"}));

    // A new kind goes at the same place here as in ShapeKind; put elsewhere, it would make
    // existing data build other shapes without any error.
    r.addEnum<ShapeKind>("ShapeKind", names({"none", "roundedBox", "pane", "tyre", "hub", "lamp", "eyes", "smile", "crown",
                                              "bush", "pine", "roof", "fence"}));
    // Codec<ShapeDesc> above works from this list: a member that is not named here is left out by
    // toValue and cannot be set from data.
    r.addStruct<ShapeDesc>("ShapeDesc")
        .field("kind", &ShapeDesc::kind)
        .field("size", &ShapeDesc::size)
        .field("round", &ShapeDesc::round)
        .field("count", &ShapeDesc::count)
        .field("seed", &ShapeDesc::seed);
    r.addStruct<Material>("Material")
        .field("name", &Material::name)
        .field("color", &Material::color)
        .field("shading", &Material::shading)
        .field("transparent", &Material::transparent)
        .field("doubleSided", &Material::doubleSided)
        .field("renderQueue", &Material::renderQueue)
        .field("texture", &Material::texture)
        .field("textureScale", &Material::textureScale)
        .field("textureSpace", &Material::textureSpace);
    r.addStruct<ParticleBurst>("ParticleBurst")
        .field("time", &ParticleBurst::time)
        .field("minCount", &ParticleBurst::minCount)
        .field("maxCount", &ParticleBurst::maxCount)
        .field("cycles", &ParticleBurst::cycles)
        .field("interval", &ParticleBurst::interval);
    // One animated property over time. PopIn's only track, for example, sets property, relative,
    // interpolation and keys, and leaves `target` at its default.
    r.addStruct<AnimationTrack>("AnimationTrack")
        .field("target", &AnimationTrack::target)
        .field("property", &AnimationTrack::property)
        .field("interpolation", &AnimationTrack::interpolation)
        .field("relative", &AnimationTrack::relative)
        .field("keys", &AnimationTrack::keys);
    r.addStruct<AnimationEvent>("AnimationEvent").field("time", &AnimationEvent::time).field("method", &AnimationEvent::method);
    // A clip groups the tracks that play together. Its length is given by itself and not taken
    // from the keys: the scale track of HandPointerTap ends at 1.0 in a clip of 1.2.
    r.addStruct<AnimationClip>("AnimationClip")
        .field("name", &AnimationClip::name)
        .field("length", &AnimationClip::length)
        .field("loop", &AnimationClip::loop)
        .field("tracks", &AnimationClip::tracks)
        .field("events", &AnimationClip::events);
    r.addStruct<AnimatorState>("AnimatorState")
        .field("name", &AnimatorState::name)
        .field("clip", &AnimatorState::clip)
        .field("speed", &AnimatorState::speed);
    r.addStruct<AnimatorParameter>("AnimatorParameter")
        .field("name", &AnimatorParameter::name)
        .field("type", &AnimatorParameter::type)
        .field("value", &AnimatorParameter::value);
    r.addStruct<AnimatorTransition>("AnimatorTransition")
        .field("from", &AnimatorTransition::from)
        .field("to", &AnimatorTransition::to)
        .field("conditions", &AnimatorTransition::conditions)
        .field("exitTime", &AnimatorTransition::exitTime)
        .field("duration", &AnimatorTransition::duration);
    // The outermost animation record, holding the clips along with the states, parameters and
    // transitions. The built-in animations write `clips` alone, so the other fields have to work
    // at their defaults.
    r.addStruct<AnimatorController>("AnimatorController")
        .field("name", &AnimatorController::name)
        .field("clips", &AnimatorController::clips)
        .field("states", &AnimatorController::states)
        .field("parameters", &AnimatorController::parameters)
        .field("transitions", &AnimatorController::transitions)
        .field("defaultState", &AnimatorController::defaultState);

    // A primitive and a shape are alternatives, so both go through setters that keep the component
    // consistent instead of being plain fields. Order matters when both are set: a primitive set
    // after a shape wipes the shape.
    r.add<MeshFilter>("MeshFilter")
        .property<Primitive>("primitive", [](const MeshFilter& f) { return f.primitive; },
                             [](MeshFilter& f, Primitive p) {
                                 f.primitive = p;
                                 // The earlier mesh and shape belong to the previous choice; left
                                 // in place they would contradict the new primitive.
                                 f.mesh.reset();
                                 f.shape = {};
                             })
        .property<ShapeDesc>("shape", [](const MeshFilter& f) { return f.shape; },
                             [](MeshFilter& f, ShapeDesc s) { f.setShape(s); });
    r.add<MeshRenderer>("MeshRenderer").field("material", &MeshRenderer::material);
    r.add<DrawDistance>("DrawDistance").field("distance", &DrawDistance::distance).field("drawn", &DrawDistance::drawn);
    // positionCount is a property and not a field because it is reached through a pair of methods;
    // a new count goes through setPositionCount, while `positions` is exposed as the member
    // itself.
    r.add<LineRenderer>("LineRenderer")
        .field("positions", &LineRenderer::positions)
        .field("startWidth", &LineRenderer::startWidth)
        .field("endWidth", &LineRenderer::endWidth)
        .field("startColor", &LineRenderer::startColor)
        .field("endColor", &LineRenderer::endColor)
        .field("useWorldSpace", &LineRenderer::useWorldSpace)
        .field("loop", &LineRenderer::loop)
        .field("material", &LineRenderer::material)
        .property<int>("positionCount", [](const LineRenderer& l) { return l.positionCount(); },
                       [](LineRenderer& l, int n) { l.setPositionCount(n); });
    r.add<SpriteRenderer>("SpriteRenderer")
        .field("sprite", &SpriteRenderer::sprite)
        .field("color", &SpriteRenderer::color)
        .field("size", &SpriteRenderer::size)
        .field("sortingOrder", &SpriteRenderer::sortingOrder);
    r.add<TextMesh>("TextMesh")
        .field("text", &TextMesh::text)
        .field("fontSize", &TextMesh::fontSize)
        .field("characterSize", &TextMesh::characterSize)
        .field("color", &TextMesh::color)
        .field("anchor", &TextMesh::anchor)
        .field("alignment", &TextMesh::alignment)
        .field("richText", &TextMesh::richText)
        .field("bold", &TextMesh::bold)
        .field("lineSpacing", &TextMesh::lineSpacing)
        .field("sortingOrder", &TextMesh::sortingOrder)
        .field("outlineWidth", &TextMesh::outlineWidth);
    r.add<Light>("Light").field("color", &Light::color).field("intensity", &Light::intensity).field("ambient", &Light::ambient);
    r.add<Environment>("Environment")
        .field("sky", &Environment::sky)
        .field("horizonColor", &Environment::horizonColor)
        .field("zenithColor", &Environment::zenithColor)
        .field("clouds", &Environment::clouds)
        .field("haze", &Environment::haze)
        .field("hazeStart", &Environment::hazeStart)
        .field("hazeEnd", &Environment::hazeEnd)
        .field("shadows", &Environment::shadows)
        .field("shadowDistance", &Environment::shadowDistance)
        .field("shadowStrength", &Environment::shadowStrength);

    // The simulations run after the game's updates, so an effect started or a
    // state asked for this frame moves this frame.
    r.add<ParticleSystem>("ParticleSystem")
        .order(1000)
        .field("duration", &ParticleSystem::duration)
        .field("looping", &ParticleSystem::looping)
        .field("playOnAwake", &ParticleSystem::playOnAwake)
        .field("startDelay", &ParticleSystem::startDelay)
        .field("startLifetime", &ParticleSystem::startLifetime)
        .field("startSpeed", &ParticleSystem::startSpeed)
        .field("startSize", &ParticleSystem::startSize)
        .field("startColor", &ParticleSystem::startColor)
        .field("endColor", &ParticleSystem::endColor)
        .field("endSize", &ParticleSystem::endSize)
        .field("gravityModifier", &ParticleSystem::gravityModifier)
        .field("drag", &ParticleSystem::drag)
        .field("rateOverTime", &ParticleSystem::rateOverTime)
        .field("bursts", &ParticleSystem::bursts)
        .field("shape", &ParticleSystem::shape)
        .field("radius", &ParticleSystem::radius)
        .field("angle", &ParticleSystem::angle)
        .field("maxParticles", &ParticleSystem::maxParticles)
        .field("simulationSpace", &ParticleSystem::simulationSpace)
        .field("sprite", &ParticleSystem::sprite)
        .field("stopAction", &ParticleSystem::stopAction)
        .field("seed", &ParticleSystem::seed)
        .property<int>("particleCount", [](const ParticleSystem& p) { return p.particleCount(); }, nullptr)
        .property<bool>("isPlaying", [](const ParticleSystem& p) { return p.isPlaying(); }, nullptr)
        .method("Play", &ParticleSystem::play)
        .method("Stop", &ParticleSystem::Stop)
        .method("Clear", &ParticleSystem::clear)
        .method("Restart", &ParticleSystem::restart);
    // Runs at the same order as ParticleSystem, for the reason given there. currentState and
    // normalizedTime have no setter: they report what is playing, and a state is changed through
    // Play or SetTrigger.
    r.add<Animator>("Animator")
        .order(1000)
        .field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .property<std::string>("currentState", [](const Animator& a) { return a.currentStateName(); }, nullptr)
        .property<float>("normalizedTime", [](const Animator& a) { return a.normalizedTime(); }, nullptr)
        .method("Play", &Animator::Play)
        .method("SetTrigger", &Animator::SetTrigger);

    // The registrations above are made on every call, into whichever registry is passed, but the
    // library is loaded once per process: loadLibraryText is given no registry. The flag is a
    // plain bool, so two threads must not make the first call together.
    static bool builtins = false;
    if (!builtins) {
        // Set before the load, so a load that fails is not tried again by a later call and its
        // errors are logged once.
        builtins = true;
        std::vector<std::string> errors;
        // A failure does not stop the start: each error goes to the log and registration still
        // completes. The second argument names the text, which has no file path of its own.
        if (!loadLibraryText(builtinLibraryText(), "built-in library", errors))
            for (const auto& e : errors) log::error(e);
    }
}

}  // namespace ty::render

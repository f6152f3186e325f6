#pragma once
// The test driver: a line-based command language over the running game.
// Each command prints one JSON object on standard output, flushed at once;
// the run ends with "N passed, N failed" counting the expectations.
#include <cstdio>
#include <functional>
#include <istream>
#include <string>
#include <vector>

#include "platform/core/value.h"

namespace ty {

class Entity;
class Component;

// What the driver needs from the running application beyond the world.
class DriverHost {
public:
    virtual ~DriverHost() = default;
    // Advances the game by one frame.
    virtual void step() = 0;
    virtual float frameTime() const = 0;
    // Returns false with a message when the command's subsystem is missing.
    virtual bool screenshot(const std::string& file, std::string& error) = 0;
    // Pointer, keys and world-to-screen go through the input layer.
    virtual bool pointer(const std::string& phase, float x, float y, std::string& error) = 0;
    virtual bool worldToScreen(const Value& worldPoint, float& x, float& y, std::string& error) = 0;
    virtual bool press(Entity& e, std::string& error) = 0;
    // The same tap with a finger: alone, or with the mouse events a phone's
    // system makes from it (withMouse).
    virtual bool pressWithFinger(Entity& e, bool withMouse, std::string& error) {
        (void)e;
        (void)withMouse;
        error = "this run has no fingers";
        return false;
    }
    virtual bool touches(int count, std::string& error) = 0;
    // One finger by its number, going down, moving or lifting at a screen
    // point; withMouse adds the mouse events a phone's system makes from it.
    virtual bool finger(int id, const std::string& phase, float x, float y, bool withMouse, std::string& error) {
        (void)id;
        (void)phase;
        (void)x;
        (void)y;
        (void)withMouse;
        error = "this run has no fingers";
        return false;
    }
    virtual bool key(bool down, int code, std::string& error) = 0;
    virtual bool axis(const std::string& name, float value, std::string& error) = 0;
    virtual bool joystick(float value, std::string& error) = 0;
    // Lines recorded by a channel ("sounds", "ads") since the last take.
    virtual std::vector<std::string> take(const std::string& channel) = 0;
    // The screen's size in pixels: a window is resized, a headless run
    // lays out for that size.
    virtual bool resize(int width, int height, std::string& error) {
        (void)width;
        (void)height;
        error = "this run cannot change the screen's size";
        return false;
    }
    // What keeps the buttons (all, or those under `under`) from being
    // pressed on this screen, one line each; see ui::layoutFaults.
    virtual bool layoutFaults(Entity* under, std::vector<std::string>& faults, std::string& error) {
        (void)under;
        (void)faults;
        error = "this run has no screen UI";
        return false;
    }
    // The box on the screen around the colliders of `e` and its children as
    // the main camera shows them (each collider's world box at its middle's
    // distance): x, y (top left), width and height, pixels.
    virtual bool screenBox(Entity& e, float box[4], std::string& error) {
        (void)e;
        (void)box;
        error = "this run has no camera";
        return false;
    }
    // Whether the UI element `e`, or anything drawn under it (an image, a
    // label), is drawn over the screen point (pixels, origin top left).
    virtual bool uiDrawnAt(Entity& e, float x, float y, bool& drawn, std::string& error) {
        (void)e;
        (void)x;
        (void)y;
        (void)drawn;
        error = "this run has no screen UI";
        return false;
    }
};

class Driver {
public:
    // What presses for `tap` and `drag`: the mouse, a finger alone, or a
    // finger with the mouse events a phone makes from it.
    enum class Presser { Mouse, Finger, Phone };
    Driver(DriverHost& host, FILE* out) : host_(host), out_(out) {}
    // Runs one command line; returns false after `quit`.
    bool runLine(const std::string& line);
    // Runs every line of the stream, then prints the closing line.
    int runScript(std::istream& in);
    int passed() const { return passed_; }
    int failed() const { return failed_; }
    bool hadError() const { return hadError_; }
    // The closing line and the exit status: 1 when an expectation failed or
    // a command could not run.
    int finish();

    // Every command's usage, in the table's order.
    static std::vector<std::string> usages();
    // The command list of docs/architecture.md, one Markdown item a command,
    // made from the same table that runs them.
    static std::string commandReference();

private:
    struct Result {
        bool ok = true;
        Value value;
        std::string error;
    };
    struct Command;
    // One command's arguments: the words after its name, and the line they
    // came from, for values written with spaces.
    struct Args {
        const Command* command = nullptr;
        std::vector<std::string> words;
        std::vector<size_t> offsets;  // where each word starts in `line`
        std::string line;
        size_t size() const { return words.size(); }
        const std::string& operator[](size_t i) const { return words[i]; }
        // The line from argument i to its end ("" past the last).
        std::string tail(size_t i) const { return i < offsets.size() ? line.substr(offsets[i]) : std::string(); }
    };
    static const std::vector<Command>& commands();
    // The command a line's words name (a two-word name first), with its
    // arguments; nullptr and a message when none does.
    static const Command* lookup(const std::vector<std::string>& words, size_t& nameWords, std::string& error);

    Result execute(const std::string& line);
    // Runs a reading command: words[begin, end) of the line, for `expect`.
    Result query(const Args& whole, size_t begin, size_t end);
    Result run(const Command& c, Args args);
    void print(const Result& r);

    static Result fail(std::string message);
    static Result usage(const Args& a);
    bool selectOne(const std::string& word, Entity*& out, Result& r);
    void stepFrames(long frames, Result& r);
    // The whole frames that cover `seconds`; false past a day of game time.
    bool framesFor(float seconds, long& frames) const;
    bool framesAllowed(long frames) const;
    Result dragAlong(const Args& a, bool inPlane);
    bool pressAt(Presser by, const std::string& phase, float x, float y, std::string& error);

    // Handlers, in the table's order.
    Result count(const Args& a);
    Result get(const Args& a);
    Result scene(const Args& a);
    Result prefsGet(const Args& a);
    Result channel(const Args& a);
    Result logLines(const Args& a);
    Result layout(const Args& a);
    Result covers(const Args& a);
    Result onscreen(const Args& a);
    Result help(const Args& a);
    Result expect(const Args& a);
    Result set(const Args& a);
    Result call(const Args& a);
    Result step(const Args& a);
    Result frames(const Args& a);
    Result wait(const Args& a);
    Result load(const Args& a);
    Result prefsSet(const Args& a);
    Result seed(const Args& a);
    Result screenshot(const Args& a);
    Result screen(const Args& a);
    Result quit(const Args& a);
    Result pointer(const Args& a);
    Result hold(const Args& a);
    Result press(const Args& a);
    Result tap(const Args& a);
    Result drag(const Args& a);
    Result drag2d(const Args& a);
    Result touches(const Args& a);
    Result finger(const Args& a);
    Result key(const Args& a);
    Result axis(const Args& a);
    Result joystick(const Args& a);

    DriverHost& host_;
    FILE* out_;
    int passed_ = 0;
    int failed_ = 0;
    bool hadError_ = false;
    bool quit_ = false;
    int lineNo_ = 0;
};

}  // namespace ty

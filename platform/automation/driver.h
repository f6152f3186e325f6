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
    virtual bool touches(int count, std::string& error) = 0;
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
};

class Driver {
public:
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

private:
    struct Result {
        bool ok = true;
        Value value;
        std::string error;
    };
    Result execute(const std::vector<std::string>& words, const std::string& line);
    Result query(const std::vector<std::string>& words, size_t begin, size_t end);
    void print(const Result& r);

    DriverHost& host_;
    FILE* out_;
    int passed_ = 0;
    int failed_ = 0;
    bool hadError_ = false;
    bool quit_ = false;
    int lineNo_ = 0;
};

}  // namespace ty

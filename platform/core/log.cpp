#include "platform/core/log.h"

#include <cstdio>
#include <mutex>

namespace ty::log {
namespace {
struct State {
    std::vector<LogLine> lines;
    bool echo = true;
    // Start-up work on a worker thread may log while the main thread does.
    std::mutex mutex;
};
State& state() {
    static State s;
    return s;
}
const char* prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "";
        case LogLevel::Warning: return "warning: ";
        case LogLevel::Error: return "error: ";
    }
    return "";
}
}  // namespace

void write(LogLevel level, std::string_view text) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Bound the capture buffer so a run nobody reads back cannot grow without end.
    if (s.lines.size() >= 100000) s.lines.erase(s.lines.begin(), s.lines.begin() + 50000);
    s.lines.push_back({level, std::string(text)});
    if (s.echo) {
        std::fprintf(stderr, "%s%.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
    }
}
void info(std::string_view text) { write(LogLevel::Info, text); }
void warning(std::string_view text) { write(LogLevel::Warning, text); }
void error(std::string_view text) { write(LogLevel::Error, text); }

std::vector<LogLine> take() {
    std::lock_guard<std::mutex> lock(state().mutex);
    std::vector<LogLine> out;
    out.swap(state().lines);
    return out;
}
const std::vector<LogLine>& lines() { return state().lines; }
void clear() {
    std::lock_guard<std::mutex> lock(state().mutex);
    state().lines.clear();
}
void setEcho(bool echo) { state().echo = echo; }
}  // namespace ty::log

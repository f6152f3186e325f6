#pragma once
// The game's diagnostic log. Lines go to standard error (never to the child's
// screen) and are also kept for the test driver and unit tests to read back.
#include <string>
#include <string_view>
#include <vector>

namespace ty {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Lines written since the last take(), in order; clears the buffer.
std::vector<LogLine> take();
// Lines written since the last take() or clear(), without clearing.
const std::vector<LogLine>& lines();
void clear();
// When false, lines are only captured (tests keep stderr quiet).
void setEcho(bool echo);
}  // namespace log

}  // namespace ty

#pragma once
// What the game did that a test wants to read back: the sounds played, the
// advertising operations asked for. Each service writes to its channel; the
// test driver takes the lines.
#include <string>
#include <vector>

namespace ty::journal {

void record(const std::string& channel, std::string line);
// Lines of the channel since the last take, in order; clears them.
std::vector<std::string> take(const std::string& channel);
void clearAll();

}  // namespace ty::journal

/*
 * Keeps text lines per named channel in one shared map, appended by record and handed over by
 * take.
 */
#include "platform/core/journal.h"

#include <map>

namespace ty::journal {
namespace {
std::map<std::string, std::vector<std::string>>& channels() {
    static std::map<std::string, std::vector<std::string>> c;
    return c;
}
}  // namespace

void record(const std::string& channel, std::string line) {
    auto& lines = channels()[channel];
    // Bounded: a long unattended run must not grow without end.
    if (lines.size() >= 10000) lines.erase(lines.begin(), lines.begin() + 5000);
    lines.push_back(std::move(line));
}
std::vector<std::string> take(const std::string& channel) {
    std::vector<std::string> out;
    // The swap empties the channel but keeps its map entry; an unknown channel gains one and
    // yields no lines.
    out.swap(channels()[channel]);
    return out;
}
void clearAll() { channels().clear(); }
}  // namespace ty::journal

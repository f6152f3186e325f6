#include "platform/render/draw2d.h"

namespace ty::draw2d {
std::vector<DrawCommand>& commands() {
    static std::vector<DrawCommand> list;
    return list;
}
void clear() { commands().clear(); }

namespace {
bool& shownFlag() {
    static bool on = false;
    return on;
}
}  // namespace
void setShown(bool on) { shownFlag() = on; }
bool shown() { return shownFlag(); }
}  // namespace ty::draw2d

#include "platform/render/draw2d.h"

namespace ty::draw2d {
std::vector<DrawCommand>& commands() {
    static std::vector<DrawCommand> list;
    return list;
}
void clear() { commands().clear(); }
}  // namespace ty::draw2d

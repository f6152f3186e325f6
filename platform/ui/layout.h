#pragma once
// Inside the UI layer: where a grid puts its children. Not for game code.
#include <cstddef>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/ui.h"

namespace ty::ui::detail {

// One child's place: the centre of its cell (reference pixels, y up) and the
// factor its cell is drawn at.
struct GridCell {
    Vector2 centre;
    float scale = 1;
};

// The cells of `count` children in an area whose bottom-left corner is
// `areaMin` and whose size is `areaSize`, in the children's order: rows from
// the top, each row from the left.
std::vector<GridCell> gridCells(const GridLayout& grid, Vector2 areaMin, Vector2 areaSize, size_t count);

// How many columns the grid takes for `count` children in an area of that size.
int gridColumns(const GridLayout& grid, Vector2 areaSize, size_t count);

}  // namespace ty::ui::detail

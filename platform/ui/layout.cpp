// The grid layout: columns chosen for the screen's shape, cells centred.
#include "platform/ui/layout.h"

#include <algorithm>

namespace ty::ui::detail {
namespace {

// One candidate grid: its shape and the factor, at most 1, that makes it fit the area.
struct Fit {
    int columns = 1;
    int rows = 1;
    float scale = 1;
};

Fit fitFor(const GridLayout& g, Vector2 area, size_t count, int columns) {
    Fit f;
    f.columns = columns;
    // Division rounded up: 7 children in 3 columns take (7 + 2) / 3 = 3 rows. The column count
    // must be at least 1.
    f.rows = static_cast<int>((count + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
    // A line of n cells has n - 1 gaps.
    float w = static_cast<float>(columns) * g.cellSize.x + static_cast<float>(columns - 1) * g.spacing.x;
    float h = static_cast<float>(f.rows) * g.cellSize.y + static_cast<float>(f.rows - 1) * g.spacing.y;
    if (w > 0) f.scale = std::min(f.scale, std::max(0.0f, area.x) / w);
    if (h > 0) f.scale = std::min(f.scale, std::max(0.0f, area.y) / h);
    return f;
}

// Tries every column count up to the limit. Five cells of 300 with spacing 50 in a 1000 x 1000
// area fit at full size in 2 or 3 columns; both leave one cell empty, so the wider grid of 3 wins.
Fit bestFit(const GridLayout& g, Vector2 area, size_t count) {
    int most = static_cast<int>(count);
    if (g.maxColumns > 0) most = std::min(most, g.maxColumns);
    most = std::max(most, 1);
    std::vector<Fit> fits;
    float top = 0;
    for (int c = 1; c <= most; ++c) {
        fits.push_back(fitFor(g, area, count, c));
        top = std::max(top, fits.back().scale);
    }
    // Within 1 % of the largest cells: the fewest empty cells, then the widest.
    const Fit* chosen = nullptr;
    // The rows were rounded up, so the product is never below count and the unsigned subtraction
    // cannot wrap.
    auto empty = [&](const Fit& f) { return static_cast<size_t>(f.rows * f.columns) - count; };
    for (const Fit& f : fits) {
        if (f.scale < top * 0.99f) continue;
        if (!chosen || empty(f) < empty(*chosen) || (empty(f) == empty(*chosen) && f.columns > chosen->columns))
            chosen = &f;
    }
    return chosen ? *chosen : Fit{};
}

}  // namespace

int gridColumns(const GridLayout& grid, Vector2 areaSize, size_t count) {
    return count == 0 ? 0 : bestFit(grid, areaSize, count).columns;
}

std::vector<GridCell> gridCells(const GridLayout& g, Vector2 areaMin, Vector2 areaSize, size_t count) {
    std::vector<GridCell> cells;
    if (count == 0) return cells;
    Fit f = bestFit(g, areaSize, count);
    const float s = f.scale;
    const Vector2 step{(g.cellSize.x + g.spacing.x) * s, (g.cellSize.y + g.spacing.y) * s};
    // Each step includes a gap, so the one after the last row is taken off again.
    const float height = static_cast<float>(f.rows) * step.y - g.spacing.y * s;
    const float top = areaMin.y + (areaSize.y + height) * 0.5f;
    for (size_t i = 0; i < count; ++i) {
        int row = static_cast<int>(i) / f.columns;
        int col = static_cast<int>(i) % f.columns;
        // The last row may be short and is centred by its own width: with 5 children in 3 columns
        // it holds 2, which are 650 wide and start at 175 in a 1000 wide area.
        size_t inRow = std::min(static_cast<size_t>(f.columns), count - static_cast<size_t>(row * f.columns));
        float width = static_cast<float>(inRow) * step.x - g.spacing.x * s;
        float left = areaMin.x + (areaSize.x - width) * 0.5f;
        cells.push_back({{left + g.cellSize.x * s * 0.5f + static_cast<float>(col) * step.x,
                          top - g.cellSize.y * s * 0.5f - static_cast<float>(row) * step.y},
                         s});
    }
    return cells;
}

}  // namespace ty::ui::detail

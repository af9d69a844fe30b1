/*
 * Turns a depth test per tile into one smaller rectangle: the tiles Rect reaches are scanned row
 * by row from both ends, and the outermost ones not hidden at Nearest give the new sides. Hidden
 * tiles between open ones stay inside.
 */
#include "engine3d/core/shadowtiles.h"

#include "engine3d/core/shadowdepth.h"

#include <algorithm>

bool CutToDepth(const TOccluderDepth& depth, const D3DVIEWPORT9& viewport, double nearest,
                RECT& rect) {
    if (depth.Far.empty()) return true;
    constexpr int size = TOccluderDepth::TileSize;
    const LONG vx = LONG(viewport.X), vy = LONG(viewport.Y);
    int c0, c1, r0, r1;
    // Off the tiles: nothing is known there.
    if (rect.left < vx || rect.top < vy || !depth.TileSpan(rect, c0, c1, r0, r1) ||
        rect.right > vx + LONG(depth.Columns * size) || rect.bottom > vy + LONG(depth.Rows * size))
        return true;
    const auto open = [&](int col, int row) {
        // The negated comparison makes a NaN depth count as open too.
        return !(depth.Far[std::size_t(row) * std::size_t(depth.Columns) + std::size_t(col)] <= 1.0f) ||
               !depth.TileHides(col, row, nearest);
    };
    int top = -1, bottom = -1, left = c1 + 1, right = c0 - 1;
    for (int row = r0; row <= r1; ++row) {
        int first = c0;
        while (first <= c1 && !open(first, row)) ++first;
        if (first > c1) continue;
        int last = c1;
        while (last > first && !open(last, row)) --last;
        if (top < 0) top = row;
        bottom = row;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    if (top < 0) return false;
    // With the viewport at 0 and Rect from 20 to 100 across, columns 1 to 6 are scanned; if only 3
    // and 4 are open, it becomes 48 to 80.
    rect = RECT{std::max(rect.left, vx + left * size), std::max(rect.top, vy + top * size),
                std::min(rect.right, vx + (right + 1) * size),
                std::min(rect.bottom, vy + (bottom + 1) * size)};
    return true;
}

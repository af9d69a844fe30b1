#include "engine3d/core/shadowfaces.h"

#include <algorithm>
#include <cmath>

namespace {

// A point in clip space, and a bound on how far the device's rounding of
// the face may move it (its single-precision transform, from the object's
// own coordinates: a few units in the last place of the largest terms, with
// room to spare; the world points here are rounded too). Where the face is
// clipped the bound goes with the point, as the device's error does.
struct TClipPoint {
    double X, Y, W, Error;
};

TClipPoint ToClip(const D3DXMATRIX& m, const D3DXVECTOR3& p) {
    TClipPoint c{};
    double* out[3] = {&c.X, &c.Y, &c.W};
    const int columns[3] = {0, 1, 3};
    for (int k = 0; k < 3; ++k) {
        const int j = columns[k];
        const double tx = p.x * double(m.m[0][j]), ty = p.y * double(m.m[1][j]), tz = p.z * double(m.m[2][j]);
        *out[k] = tx + ty + tz + m.m[3][j];
        c.Error = std::max(c.Error, 1e-6 * (std::fabs(tx) + std::fabs(ty) + std::fabs(tz) +
                                            std::fabs(double(m.m[3][j]))));
    }
    return c;
}

// How far the device's rasteriser may place a point from where it is
// worked out here, beyond the rounding of the transform: its sub-pixel grid
// (1/256 pixel on llvmpipe), and room to spare.
constexpr double CornerMove = 1.0 / 50;

// Parts taller than this many rows are kept untested: a long face nearly
// always covers a centre, and testing it row by row costs more than it saves.
constexpr int MostRows = 64;

// The most corners a polygon keeps: a triangle cut by the six planes of a
// box and the four of a scissor.
constexpr std::size_t MostCorners = 16;

}  // namespace

TScissorFaces::TScissorFaces(const D3DXMATRIX& viewProjection, const D3DVIEWPORT9& viewport,
                             const RECT& scissor)
    : M(viewProjection), V(viewport) {
    Area.left = std::max<LONG>(scissor.left, LONG(viewport.X));
    Area.top = std::max<LONG>(scissor.top, LONG(viewport.Y));
    Area.right = std::min<LONG>(scissor.right, LONG(viewport.X + viewport.Width));
    Area.bottom = std::min<LONG>(scissor.bottom, LONG(viewport.Y + viewport.Height));
    Empty = Area.left >= Area.right || Area.top >= Area.bottom || viewport.Width == 0 || viewport.Height == 0;
    if (Empty) return;
    // Screen x < left - 1 is x / w < 2 (left - 1 - X) / Width - 1, that is
    // x - L w < 0 for w > 0; and so on for the other sides (y runs down).
    const double w = viewport.Width, h = viewport.Height;
    const double left = 2 * (Area.left - 1.0 - viewport.X) / w - 1, right = 2 * (Area.right + 1.0 - viewport.X) / w - 1;
    const double top = 1 - 2 * (Area.top - 1.0 - viewport.Y) / h, bottom = 1 - 2 * (Area.bottom + 1.0 - viewport.Y) / h;
    const double a[4] = {1, -1, 0, 0}, b[4] = {0, 0, -1, 1}, c[4] = {-left, right, top, -bottom};
    for (int k = 0; k < 4; ++k) A[k] = a[k], B[k] = b[k], C[k] = c[k];
}

bool TScissorFaces::Misses(const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c) const {
    const D3DXVECTOR3 corners[3] = {a, b, c};
    return Misses(corners, 3);
}

bool TScissorFaces::Misses(const D3DXVECTOR3* points, std::size_t count) const {
    return Misses(points, count, &Area, 1);
}

bool TScissorFaces::Misses(const D3DXVECTOR3* points, std::size_t count, const RECT* rects,
                           std::size_t rectCount) const {
    if (Empty || count == 0 || rectCount == 0) return true;
    if (count + 4 > MostCorners) return false;
    TClipPoint in[MostCorners], out[MostCorners];
    for (std::size_t k = 0; k < count; ++k) in[k] = ToClip(M, points[k]);
    // Cut to the half-spaces within each side by a pixel, where every point
    // lies before the eye: a polygon wholly beyond a side leaves nothing,
    // wherever its corners lie towards the eye (what lies behind the eye is
    // clipped away). The device's clipping at the view's sides only takes
    // parts away, its new corners on the edges.
    std::size_t n = count;
    for (int side = 0; side < 4 && n > 0; ++side) {
        const auto inside = [&](const TClipPoint& q) { return A[side] * q.X + B[side] * q.Y + C[side] * q.W; };
        std::size_t m = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const TClipPoint& p = in[i];
            const TClipPoint& q = in[(i + 1) % n];
            const double dp = inside(p), dq = inside(q);
            if (dp >= 0) out[m++] = p;
            if ((dp >= 0) != (dq >= 0)) {
                const double t = dp / (dp - dq);
                out[m++] = {p.X + (q.X - p.X) * t, p.Y + (q.Y - p.Y) * t, p.W + (q.W - p.W) * t,
                            p.Error + (q.Error - p.Error) * t};
            }
        }
        n = m;
        std::copy(out, out + n, in);
    }
    if (n == 0) return true;
    // On the screen, each point well before the eye, where its rounding is
    // known to be small: the rasterised face lies within Margin of it.
    double x[MostCorners], y[MostCorners], margin = CornerMove;
    for (std::size_t k = 0; k < n; ++k) {
        const TClipPoint& q = in[k];
        if (!(q.W > 0) || !(q.W > 16 * q.Error)) return false;
        x[k] = double(V.X) + (q.X / q.W + 1) * 0.5 * double(V.Width);
        y[k] = double(V.Y) + (1 - q.Y / q.W) * 0.5 * double(V.Height);
        // First order: the error of X / W, twice over for the rest.
        const double ex = (1 + std::fabs(q.X / q.W)) * q.Error / q.W * 0.5 * double(V.Width);
        const double ey = (1 + std::fabs(q.Y / q.W)) * q.Error / q.W * 0.5 * double(V.Height);
        margin = std::max(margin, CornerMove + 2 * std::max(ex, ey));
    }
    if (margin > 0.25) return false;
    // The pixel centres (whole coordinates) of the scissor near the polygon.
    const double x0 = std::max(std::ceil(*std::min_element(x, x + n) - margin), double(Area.left));
    const double x1 = std::min(std::floor(*std::max_element(x, x + n) + margin), double(Area.right - 1));
    const double y0 = std::max(std::ceil(*std::min_element(y, y + n) - margin), double(Area.top));
    const double y1 = std::min(std::floor(*std::max_element(y, y + n) + margin), double(Area.bottom - 1));
    if (x0 > x1 || y0 > y1) return true;
    if (y1 - y0 + 1 > MostRows) return false;
    // Row by row: a centre within Margin of the polygon lies within Margin
    // across of its part in the band Margin above and below the row.
    for (double row = y0; row <= y1; ++row) {
        const double bandTop = row - margin, bandBottom = row + margin;
        double lo = 1e300, hi = -1e300;
        for (std::size_t k = 0; k < n; ++k) {
            if (y[k] >= bandTop && y[k] <= bandBottom) lo = std::min(lo, x[k]), hi = std::max(hi, x[k]);
            const std::size_t j = (k + 1) % n;
            if (y[k] == y[j]) continue;
            for (const double edge : {bandTop, bandBottom}) {
                if ((edge - y[k]) * (edge - y[j]) > 0) continue;
                const double at = x[k] + (edge - y[k]) * (x[j] - x[k]) / (y[j] - y[k]);
                lo = std::min(lo, at), hi = std::max(hi, at);
            }
        }
        if (lo > hi) continue;
        const double from = std::max(std::ceil(lo - margin), x0), to = std::min(std::floor(hi + margin), x1);
        for (std::size_t r = 0; r < rectCount; ++r) {
            const RECT& rect = rects[r];
            if (row < rect.top || row >= rect.bottom) continue;
            if (std::max(from, double(rect.left)) <= std::min(to, double(rect.right - 1))) return false;
        }
    }
    return true;
}

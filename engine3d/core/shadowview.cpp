/*
 * Gathers the screen extent of world points and boxes as a running minimum and maximum of x / w
 * and y / w, then turns it into a pixel rectangle within the viewport. Whatever is to count must
 * be added before Rect is called.
 */
#include "engine3d/core/shadowview.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double EyePlane = 1e-5;  // clip-space w of the plane before the eye

}  // namespace

TScreenBounds::TScreenBounds(const D3DXMATRIX& viewProjection, const D3DVIEWPORT9& viewport)
    : M(viewProjection), V(viewport) {}

TScreenBounds::TClip TScreenBounds::ToClip(double x, double y, double z) const {
    return {x * M.m[0][0] + y * M.m[1][0] + z * M.m[2][0] + M.m[3][0],
            x * M.m[0][1] + y * M.m[1][1] + z * M.m[2][1] + M.m[3][1],
            x * M.m[0][3] + y * M.m[1][3] + z * M.m[2][3] + M.m[3][3]};
}

void TScreenBounds::Add(const TClip& p) {
    const double x = p.X / p.W, y = p.Y / p.W;
    MinX = std::min(MinX, x);
    MaxX = std::max(MaxX, x);
    MinY = std::min(MinY, y);
    MaxY = std::max(MaxY, y);
}

// A point not before the plane leaves the bounds as they were, so the caller has to handle false.
bool TScreenBounds::AddPoint(const TD3DVector& p) {
    const TClip c = ToClip(p.x, p.y, p.z);
    if (c.W < EyePlane) return false;
    Add(c);
    return true;
}

void TScreenBounds::AddBox(const TBoundingBox& b) {
    TClip c[8];
    for (int i = 0; i < 8; ++i)
        c[i] =
            ToClip((i & 1) ? b.MaxX : b.MinX, (i & 2) ? b.MaxY : b.MinY, (i & 4) ? b.MaxZ : b.MinZ);
    // The corners before the plane and where the edges cross it bound the
    // part of the box before it.
    for (const TClip& p : c)
        if (p.W >= EyePlane) Add(p);
    // Setting one clear bit of i steps along an edge, so each of the 12 edges is met once.
    for (int i = 0; i < 8; ++i)
        for (int bit : {1, 2, 4}) {
            const int j = i | bit;
            if (j == i || (c[i].W >= EyePlane) == (c[j].W >= EyePlane)) continue;
            // The ends lie on different sides, so the divisor is never zero; w of -1 and 3 gives t
            // of about 0.25.
            const double t = (EyePlane - c[i].W) / (c[j].W - c[i].W);
            Add({c[i].X + (c[j].X - c[i].X) * t, c[i].Y + (c[j].Y - c[i].Y) * t, EyePlane});
        }
}

void TScreenBounds::AddAll() {
    MinX = MinY = -1e300;
    MaxX = MaxY = 1e300;
}

bool TScreenBounds::Rect(RECT& r) const {
    // The clamps below come before the casts to LONG, which the 1e300 of AddAll would overflow.
    const double x0 = V.X, y0 = V.Y, x1 = x0 + V.Width, y1 = y0 + V.Height;
    // Clip space y runs up, pixel rows down.
    r.left = LONG(std::clamp(std::floor(x0 + (MinX + 1) / 2 * V.Width) - 1, x0, x1));
    r.right = LONG(std::clamp(std::ceil(x0 + (MaxX + 1) / 2 * V.Width) + 1, x0, x1));
    r.top = LONG(std::clamp(std::floor(y0 + (1 - MaxY) / 2 * V.Height) - 1, y0, y1));
    r.bottom = LONG(std::clamp(std::ceil(y0 + (1 - MinY) / 2 * V.Height) + 1, y0, y1));
    return r.left < r.right && r.top < r.bottom;
}

// Right and bottom are exclusive, so rectangles that only touch give false; Out is written either
// way.
bool IntersectRects(const RECT& a, const RECT& b, RECT& out) {
    out = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    return out.left < out.right && out.top < out.bottom;
}

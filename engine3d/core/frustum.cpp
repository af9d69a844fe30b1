/*
 * Turns a view and a projection matrix into six inward-facing unit planes and tests points,
 * spheres and boxes against them. ExtractFrustumPlanes has to fill the planes first; the tests
 * just read them and stop at the first plane that rejects.
 */
#include "engine3d/core/frustum.h"

#include <cmath>

namespace {

float Distance(const TD3DVector4& p, float x, float y, float z) {
    return p.x * x + p.y * y + p.z * z + p.w;
}

}  // namespace

void MatrixMultiply4(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& c) {
    c = MatrixMultiply(a, b);
}

void NormalizePlane(TD3DVector4& p) {
    const float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    p.x /= len;
    p.y /= len;
    p.z /= len;
    p.w /= len;
}

void ExtractFrustumPlanes(const D3DMATRIX& view, const D3DMATRIX& projection,
                          TFrustumPlanes& planes) {
    D3DMATRIX m;
    MatrixMultiply4(view, projection, m);
    // With row vectors, clip coordinate j is the point's dot product with column j, so sums of
    // columns are planes in world space.
    auto column = [&](int j) { return TD3DVector4(m.m[0][j], m.m[1][j], m.m[2][j], m.m[3][j]); };
    const TD3DVector4 c1 = column(0), c2 = column(1), c3 = column(2), c4 = column(3);
    auto add = [](const TD3DVector4& a, const TD3DVector4& b, float s) {
        return TD3DVector4(a.x + s * b.x, a.y + s * b.y, a.z + s * b.z, a.w + s * b.w);
    };
    // Clip-space x < w means w - x > 0, hence column 4 minus column 1.
    planes[0] = add(c4, c1, -1);  // right
    planes[1] = add(c4, c1, 1);   // left
    planes[2] = add(c4, c2, 1);   // bottom
    planes[3] = add(c4, c2, -1);  // top
    planes[4] = add(c4, c3, -1);  // far
    planes[5] = add(c4, c3, 1);   // near
    // Unit normals make Distance a true length, which SphereInFrustum compares with a radius.
    for (TD3DVector4& p : planes) NormalizePlane(p);
}

bool PointInFrustum(const D3DVECTOR& p, const TFrustumPlanes& planes) {
    for (const TD3DVector4& pl : planes)
        if (!(Distance(pl, p.x, p.y, p.z) > 0)) return false;  // NaN planes fail too
    return true;
}

float SphereInFrustum(const D3DVECTOR& center, const TFrustumPlanes& planes, float radius) {
    float d = 0;
    for (const TD3DVector4& pl : planes) {
        d = Distance(pl, center.x, center.y, center.z);
        if (std::isnan(d) || -radius >= d) return 0;
    }
    // d still holds the last plane's distance, so the result depends on near staying at index 5.
    return d + radius;
}

bool BoxInFrustum(const D3DVECTOR& min, const D3DVECTOR& max, const TFrustumPlanes& planes) {
    for (const TD3DVector4& pl : planes) {
        bool passed = false;
        for (int corner = 0; corner < 8 && !passed; ++corner) {
            const float x = corner & 1 ? max.x : min.x;
            const float y = corner & 2 ? max.y : min.y;
            const float z = corner & 4 ? max.z : min.z;
            // One corner in front is enough for this plane, so a box outside near a frustum edge
            // can still pass.
            passed = Distance(pl, x, y, z) > 0;
        }
        if (!passed) return false;
    }
    return true;
}

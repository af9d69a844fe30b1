// The six clipping planes of a view frustum, taken from a view and a
// projection matrix (row vectors), and the visibility tests against them.
// A point is in front of a plane (a, b, c, d) when a x + b y + c z + d > 0.
#pragma once

#include "engine3d/core/global.h"

// 0 right, 1 left, 2 bottom, 3 top, 4 far, 5 near.
using TFrustumPlanes = TD3DVector4[6];

void MatrixMultiply4(const D3DMATRIX& a, const D3DMATRIX& b, D3DMATRIX& c);
// All four components divided by the length of (a, b, c).
void NormalizePlane(TD3DVector4& p);
// The near plane is clip-space z = -w, which lies at view depth n f / (2f - n)
// for a perspective projection: a little beyond half the near distance.
void ExtractFrustumPlanes(const D3DMATRIX& view, const D3DMATRIX& projection,
                          TFrustumPlanes& planes);
bool PointInFrustum(const D3DVECTOR& p, const TFrustumPlanes& planes);
// 0 when the sphere lies wholly behind a plane, else the near plane's
// distance plus the radius (> 0).
float SphereInFrustum(const D3DVECTOR& center, const TFrustumPlanes& planes, float radius);
// False when all eight corners lie behind one plane.
bool BoxInFrustum(const D3DVECTOR& min, const D3DVECTOR& max, const TFrustumPlanes& planes);

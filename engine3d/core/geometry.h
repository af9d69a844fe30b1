// Stateless geometry tests on the shared records, tangent generation, the
// three quicksorts, string splitting and the line-break coding of network
// text. "Inclusive" tests count a point on the border as inside.
#pragma once

#include "engine3d/core/global.h"

#include <functional>

// ---- Geometry ----------------------------------------------------------------

bool PointInSphere(const D3DVECTOR& p, const TBoundingSphere& s);
bool InDistance(const D3DVECTOR& a, const D3DVECTOR& b, float maxDist);
bool PointInBox(const D3DVECTOR& p, const TBoundingBox& b);
bool PointInCylinder(const D3DVECTOR& p, const D3DVECTOR& base, float radius, float height);
bool PointInRect2D(float x, float y, const TRect2D& r);
// P1 and P2 on the same side of the line A B (or on it).
bool SameSide(const D3DVECTOR& p1, const D3DVECTOR& p2, const D3DVECTOR& a, const D3DVECTOR& b);
bool PointInTriangle(const D3DVECTOR& p, const D3DVECTOR& a, const D3DVECTOR& b,
                     const D3DVECTOR& c);
// True when either point lies on or in front of the plane.
bool PlaneSide(const TD3DVector q[2], const TD3DVector4& plane);
// Overlap at a precision of 0.001; touching rectangles do not overlap. R is
// left untouched when the result is false.
bool RectIntersect2D(const TRect2D& a, const TRect2D& b, TRect2D& r);
TBoundingSphere SphereFromBox(const TBoundingBox& b);
TBoundingBox BoxUnion(const TBoundingBox& a, const TBoundingBox& b);
// Strict overlap on every axis.
bool BoxesIntersect(const TBoundingBox& a, const TBoundingBox& b);
// S is (centre, radius); strict.
bool BoxIntersectsSphere(const TBoundingBox& b, const TD3DVector4& s);
void ExtendBox(D3DVECTOR& min, D3DVECTOR& max, const D3DVECTOR& p);
// (normalise(N), D), all four negated when Flip.
TD3DVector4 PlaneFromPointNormal(const D3DVECTOR& n, bool flip, float d);

// ---- Tangents ----------------------------------------------------------------

void ComputeTriangleTangent(const D3DVECTOR& p0, const D3DVECTOR& p1, const D3DVECTOR& p2,
                            TD3DVector4& t, const D3DVECTOR& n, float tu0, float tv0, float tu1,
                            float tv1, float tu2, float tv2);
// Vertices hold the position at byte 0, the normal at 12, u and v at 28 and
// 32 and the tangent (4 floats) at 36. The arrays, when all three are given,
// are sized to Count (the vertex count) and receive the normals, tangents and
// binormals. Triangles with an index outside 0..Count-1 are skipped.
bool ComputeTangents(void* vertices, const void* indices, std::int32_t count, bool indices16,
                     TVectorarray* binormals, TVectorarray* normals, TVectorarray* tangents,
                     std::int32_t stride, std::int32_t indexCount);

// ---- Sorts (in place on [Lo, Hi]) -----------------------------------------------

using TSwapEvent = std::function<void(std::int32_t i, std::int32_t j)>;

// Reports each exchange to OnSwap so that the caller can mirror it.
void QuickSortSingles(TSingleArray& keys, std::int32_t lo, std::int32_t hi, bool ascending,
                      const TSwapEvent& onSwap);
// Keeps Infos in step with Keys. With CheckLengths nothing happens when Keys
// is empty or the two differ in length.
void QuickSortByDistance(TSingleArray& keys, TObjectInfoArray& infos, std::int32_t lo,
                         std::int32_t hi, bool ascending, bool checkLengths);
// Byte-wise comparison; with Init, Index is first set to 0, 1, ... n-1.
void SortStringIndex(TShortStringArray& strings, TIntArray& index, std::int32_t lo, std::int32_t hi,
                     bool ascending, bool init);

// ---- Strings -----------------------------------------------------------------

// The parts between the separators, and the rest after the last one; a text
// without the separator gives no parts. Returns the number of parts.
std::int32_t SplitString(const std::string& s, const std::string& separator, TStringArray& parts);
// CR <-> "&", LF <-> "%".
std::string EncodeLineBreaks(const std::string& s);
std::string DecodeLineBreaks(const std::string& s);

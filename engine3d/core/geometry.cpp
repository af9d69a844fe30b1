/*
 * Holds stateless helpers: containment and overlap tests, tangent generation for vertex buffers,
 * in-place quicksorts and small string conversions. The geometry part builds on the vector
 * functions of global.h. ComputeTangents walks an index buffer and hands each usable triangle to
 * ComputeTriangleTangent, then writes the result back into the vertices. The sorts check their
 * range and then share QuickSortRange, which exchanges entries through a callback so that
 * companion arrays stay in step with the keys.
 */
#include "engine3d/core/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// ---- Geometry ----------------------------------------------------------------

bool PointInSphere(const D3DVECTOR& p, const TBoundingSphere& s) {
    return VecLength(VecSub(s.Center, p)) <= s.Radius;
}

bool InDistance(const D3DVECTOR& a, const D3DVECTOR& b, float maxDist) {
    return VecLength(VecSub(b, a)) <= maxDist;
}

bool PointInBox(const D3DVECTOR& p, const TBoundingBox& b) {
    return p.x >= b.MinX && p.x <= b.MaxX && p.y >= b.MinY && p.y <= b.MaxY && p.z >= b.MinZ &&
           p.z <= b.MaxZ;
}

bool PointInCylinder(const D3DVECTOR& p, const D3DVECTOR& base, float radius, float height) {
    // Base is the centre of the bottom disc and the axis runs up +y; both end faces count as
    // inside.
    if (p.y < base.y || p.y > base.y + height) return false;
    const float dx = p.x - base.x, dz = p.z - base.z;
    return std::sqrt(dx * dx + dz * dz) <= radius;
}

bool PointInRect2D(float x, float y, const TRect2D& r) {
    return x >= r.MinX && x <= r.MaxX && y >= r.MinY && y <= r.MaxY;
}

bool SameSide(const D3DVECTOR& p1, const D3DVECTOR& p2, const D3DVECTOR& a, const D3DVECTOR& b) {
    const TD3DVector ab = VecSub(b, a);
    // Both cross products are perpendicular to the plane through the line and their point; they
    // point the same way when the points share a side. A point on the line gives a zero vector,
    // and the dot product 0 counts as the same side.
    return VecDot(VecCross(ab, VecSub(p1, a)), VecCross(ab, VecSub(p2, a))) >= 0;
}

bool PointInTriangle(const D3DVECTOR& p, const D3DVECTOR& a, const D3DVECTOR& b,
                     const D3DVECTOR& c) {
    // Height above the triangle's plane drops out of the dot products, so this tests the point's
    // projection along the normal. A caller that needs the point on the surface has to check the
    // plane distance as well.
    return SameSide(p, a, b, c) && SameSide(p, b, a, c) && SameSide(p, c, a, b);
}

bool PlaneSide(const TD3DVector q[2], const TD3DVector4& plane) {
    for (int i = 0; i < 2; ++i)
        if (plane.x * q[i].x + plane.y * q[i].y + plane.z * q[i].z + plane.w >= 0) return true;
    return false;
}

bool RectIntersect2D(const TRect2D& a, const TRect2D& b, TRect2D& r) {
    // Integer rectangles in thousandths, intersected as the window system does.
    auto k = [](float v) { return Round(static_cast<double>(v) * 1000.0); };
    // Rounding comes before the comparison, so overlaps below the precision vanish: ranges 0..1
    // and 0.9996..2 give left 1000 and right 1000, which is no overlap.
    const std::int64_t left = std::max(k(a.MinX), k(b.MinX));
    const std::int64_t right = std::min(k(a.MaxX), k(b.MaxX));
    const std::int64_t top = std::max(k(a.MinY), k(b.MinY));
    const std::int64_t bottom = std::min(k(a.MaxY), k(b.MaxY));
    if (left >= right || top >= bottom) return false;
    r.MinX = static_cast<float>(left / 1000.0);
    r.MaxX = static_cast<float>(right / 1000.0);
    r.MinY = static_cast<float>(top / 1000.0);
    r.MaxY = static_cast<float>(bottom / 1000.0);
    return true;
}

TBoundingSphere SphereFromBox(const TBoundingBox& b) {
    // Half the diagonal serves both as the offset to the centre and as the radius: a box of size
    // 2, 4, 4 has half (1, 2, 2) and radius 3, so the sphere passes through the corners.
    const TD3DVector half = VecScale(VecSub(b.Max, b.Min), 0.5f);
    TBoundingSphere s;
    s.Center = VecAdd(b.Min, half);
    s.Radius = VecLength(half);
    return s;
}

TBoundingBox BoxUnion(const TBoundingBox& a, const TBoundingBox& b) {
    // On a tie the second box's value.
    auto lo = [](float x, float y) { return x < y ? x : y; };
    auto hi = [](float x, float y) { return x > y ? x : y; };
    // MakeBoundingBox takes minimum and maximum axis by axis, unlike the Min, Max layout of the
    // record.
    return MakeBoundingBox(lo(a.MinX, b.MinX), hi(a.MaxX, b.MaxX), lo(a.MinY, b.MinY),
                           hi(a.MaxY, b.MaxY), lo(a.MinZ, b.MinZ), hi(a.MaxZ, b.MaxZ));
}

bool BoxesIntersect(const TBoundingBox& a, const TBoundingBox& b) {
    const float amin[3] = {a.MinX, a.MinY, a.MinZ}, amax[3] = {a.MaxX, a.MaxY, a.MaxZ};
    const float bmin[3] = {b.MinX, b.MinY, b.MinZ}, bmax[3] = {b.MaxX, b.MaxY, b.MaxZ};
    for (int i = 0; i < 3; ++i) {
        const float ca = (amin[i] + amax[i]) * 0.5f, cb = (bmin[i] + bmax[i]) * 0.5f;
        const float ha = (amax[i] - amin[i]) * 0.5f, hb = (bmax[i] - bmin[i]) * 0.5f;
        // Two intervals overlap when their centres are closer than the sum of the half sizes. For
        // 0..2 and 2..4 the centres are 2 apart and the halves add up to 2, so touching boxes
        // fail. The negated test also makes a NaN count as no overlap.
        if (!(std::fabs(ca - cb) < ha + hb)) return false;
    }
    return true;
}

bool BoxIntersectsSphere(const TBoundingBox& b, const TD3DVector4& s) {
    // Clamping the centre to the box gives the box point nearest to it; a centre inside is its own
    // nearest point, at distance 0. std::clamp requires minimum <= maximum on each axis, so an
    // inverted box must not be passed in.
    const TD3DVector nearest(std::clamp(s.x, b.MinX, b.MaxX), std::clamp(s.y, b.MinY, b.MaxY),
                             std::clamp(s.z, b.MinZ, b.MaxZ));
    return VecLength(VecSub(nearest, TD3DVector(s.x, s.y, s.z))) < s.w;
}

// Grows the box in place and cannot shrink it. Start min and max at the first point; starting both
// at zero would leave the origin in the box.
void ExtendBox(D3DVECTOR& min, D3DVECTOR& max, const D3DVECTOR& p) {
    if (min.x > p.x) min.x = p.x;
    if (min.y > p.y) min.y = p.y;
    if (min.z > p.z) min.z = p.z;
    if (max.x < p.x) max.x = p.x;
    if (max.y < p.y) max.y = p.y;
    if (max.z < p.z) max.z = p.z;
}

TD3DVector4 PlaneFromPointNormal(const D3DVECTOR& n, bool flip, float d) {
    const TD3DVector u = VecNormalize(n);
    TD3DVector4 p(u.x, u.y, u.z, d);
    // D is taken as given, not divided by the normal's length. Normal (0, 2, 0) with D 5 gives (0,
    // 1, 0, 5), or (0, -1, 0, -5) when flipped: the same plane facing the other way.
    return flip ? Vec4Scale(p, -1.0f) : p;
}

// ---- Tangents ----------------------------------------------------------------

void ComputeTriangleTangent(const D3DVECTOR& p0, const D3DVECTOR& p1, const D3DVECTOR& p2,
                            TD3DVector4& t, const D3DVECTOR& n, float tu0, float tv0, float tu1,
                            float tv1, float tu2, float tv2) {
    const TD3DVector e1 = VecNormalize(VecSub(p1, p0));
    const TD3DVector e2 = VecNormalize(VecSub(p2, p0));
    // Brings a texture-space edge to length 1; an edge without length stays (0, 0) instead of
    // dividing by zero.
    auto norm2 = [](float u, float v) {
        const float len = std::sqrt(u * u + v * v);
        return len == 0.0f ? std::pair<float, float>(0, 0)
                           : std::pair<float, float>(u / len, v / len);
    };
    const auto [d1u, d1v] = norm2(tu1 - tu0, tv1 - tv0);
    const auto [d2u, d2v] = norm2(tu2 - tu0, tv2 - tv0);
    // Both texture edges have length 1 or 0, so the determinant is the sine of the angle between
    // them and the limit below does not depend on the texture scale. It is near 0 when the edges
    // are parallel or one is missing.
    const float det = d1u * d2v - d1v * d2u;
    TD3DVector b;
    if (std::fabs(det) > 1e-9f) {
        const float r = 1.0f / det;
        // Solves e1 = d1u T + d1v B and e2 = d2u T + d2v B by inverting the 2x2 matrix. With
        // texture corners (0,0), (1,0), (0,1) the determinant is 1, T is e1 and B is e2.
        const TD3DVector tt = VecScale(VecSub(VecScale(e1, d2v), VecScale(e2, d1v)), r);
        t = TD3DVector4(tt.x, tt.y, tt.z, 0.0f);
        const float len = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z + t.w * t.w);
        if (len != 0.0f) t = Vec4Scale(t, 1.0f / len);
        b = VecNormalize(VecScale(VecAdd(VecScale(e1, -d2u), VecScale(e2, d1u)), r));
    } else {
        // Without a usable texture mapping the x and y axes stand in, so the caller still gets a
        // unit tangent.
        t = TD3DVector4(1, 0, 0, 0);
        b = TD3DVector(0, 1, 0);
    }
    // W stores the handedness: cross(n, t) times w points to the same side as b, which lets
    // mirrored texture mappings be told apart. It is set last because the length above includes w,
    // which was 0 until here.
    t.w = VecDot(VecCross(n, TD3DVector(t.x, t.y, t.z)), b) >= 0 ? 1.0f : -1.0f;
}

namespace {

TD3DVector ReadVec(const unsigned char* p) {
    TD3DVector v;
    // Copying the bytes avoids reading a float through a pointer that may be misaligned for it.
    std::memcpy(&v, p, sizeof v);
    return v;
}

float ReadFloat(const unsigned char* p) {
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

}  // namespace

bool ComputeTangents(void* vertices, const void* indices, std::int32_t count, bool indices16,
                     TVectorarray* binormals, TVectorarray* normals, TVectorarray* tangents,
                     std::int32_t stride, std::int32_t indexCount) {
    const bool arrays = binormals && normals && tangents;
    if (arrays) {
        const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
        // Sizing happens before the early return below, so the arrays have the vertex count even
        // when no triangle is processed. Entries that were already there keep their values until a
        // triangle writes them.
        binormals->resize(n);
        normals->resize(n);
        tangents->resize(n);
    }
    // The tangent at byte 36 takes 16 bytes, so a vertex needs at least 52. Unusable input is not
    // reported: the result is true here too.
    if (!vertices || !indices || count <= 0 || stride < 52) return true;
    auto* base = static_cast<unsigned char*>(vertices);
    // The 64-bit result keeps a large 32-bit index positive: 0xFFFFFFFF becomes 4294967295 and
    // fails the count test, where a signed 32-bit value would be -1 and pass.
    auto indexAt = [&](std::int32_t i) -> std::int64_t {
        return indices16 ? static_cast<const std::uint16_t*>(indices)[i]
                         : static_cast<const std::uint32_t*>(indices)[i];
    };
    // Reads a triangle list; the bound drops an incomplete last triangle, so 7 indices give starts
    // 0 and 3.
    for (std::int32_t i = 0; i < indexCount - 2; i += 3) {
        std::int64_t idx[3];
        bool inside = true;
        for (int k = 0; k < 3; ++k) {
            idx[k] = indexAt(i + k);
            inside = inside && idx[k] < count;
        }
        if (!inside) continue;  // a broken index buffer must not write outside the vertices
        unsigned char* v[3];
        for (int k = 0; k < 3; ++k) v[k] = base + idx[k] * stride;
        // The mean is not normalised, which is enough because ComputeTriangleTangent uses just the
        // sign of a product with it.
        const TD3DVector n =
            VecScale(VecAdd(VecAdd(ReadVec(v[0] + 12), ReadVec(v[1] + 12)), ReadVec(v[2] + 12)),
                     0.33333334f);
        TD3DVector4 t;
        ComputeTriangleTangent(ReadVec(v[0]), ReadVec(v[1]), ReadVec(v[2]), t, n,
                               ReadFloat(v[0] + 28), ReadFloat(v[0] + 32), ReadFloat(v[1] + 28),
                               ReadFloat(v[1] + 32), ReadFloat(v[2] + 28), ReadFloat(v[2] + 32));
        // Tangents are replaced, not averaged: a vertex shared by several triangles keeps that of
        // the last one in index order.
        for (int k = 0; k < 3; ++k) std::memcpy(v[k] + 36, &t, sizeof t);
        if (arrays) {
            const TD3DVector txyz(t.x, t.y, t.z);
            // One binormal, from the first corner's normal, goes to all three corners; the
            // handedness in t.w does not enter it.
            const TD3DVector bin = VecCross(txyz, ReadVec(v[0] + 12));
            for (int k = 0; k < 3; ++k) {
                (*normals)[idx[k]] = ReadVec(v[k] + 12);
                (*tangents)[idx[k]] = txyz;
                (*binormals)[idx[k]] = bin;
            }
        }
    }
    return true;
}

// ---- Sorts -------------------------------------------------------------------

namespace {

// The one quicksort scheme of all three sorts; Swap exchanges two entries
// (and their companions).
template <class Key, class Swap>
void QuickSortRange(std::vector<Key>& keys, std::int32_t lo, std::int32_t hi, bool ascending,
                    const Swap& swap) {
    while (true) {
        std::int32_t i = lo, j = hi;
        // The pivot is a copy, since the exchanges may move the entry it came from. Trace for 3,
        // 1, 2 ascending: pivot 1 exchanges positions 0 and 1 to give 1, 3, 2; the loop goes on
        // with 1..2, where pivot 3 gives 1, 2, 3.
        const Key pivot = keys[static_cast<std::size_t>((lo + hi) / 2)];
        do {
            if (ascending) {
                while (keys[i] < pivot) ++i;
                while (keys[j] > pivot) --j;
            } else {
                while (keys[i] > pivot) ++i;
                while (keys[j] < pivot) --j;
            }
            // Equality is included so that i and j move past each other and the loop ends. The
            // callback can therefore be called with i equal to j, and equal keys may change their
            // order.
            if (i <= j) {
                swap(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        if (j > lo) QuickSortRange(keys, lo, j, ascending, swap);
        if (i >= hi) return;
        lo = i;  // the second half without recursion
    }
}

bool ValidRange(std::size_t size, std::int32_t lo, std::int32_t hi) {
    // The sign tests come first, because a negative hi cast to size_t would become a huge number.
    // An empty array fails for any range.
    return lo >= 0 && hi >= lo && static_cast<std::size_t>(hi) < size;
}

}  // namespace

void QuickSortSingles(TSingleArray& keys, std::int32_t lo, std::int32_t hi, bool ascending,
                      const TSwapEvent& onSwap) {
    if (!ValidRange(keys.size(), lo, hi)) return;
    QuickSortRange(keys, lo, hi, ascending, [&](std::int32_t i, std::int32_t j) {
        std::swap(keys[i], keys[j]);
        // Called after the keys have been exchanged; an empty function is allowed and skipped.
        if (onSwap) onSwap(i, j);
    });
}

void QuickSortByDistance(TSingleArray& keys, TObjectInfoArray& infos, std::int32_t lo,
                         std::int32_t hi, bool ascending, bool checkLengths) {
    // Without this check the lengths may differ, as long as both arrays cover the range.
    if (checkLengths && (keys.empty() || keys.size() != infos.size())) return;
    // Infos must cover the range too, or the exchange would leave the array.
    if (!ValidRange(keys.size(), lo, hi) || !ValidRange(infos.size(), lo, hi)) return;
    QuickSortRange(keys, lo, hi, ascending, [&](std::int32_t i, std::int32_t j) {
        std::swap(keys[i], keys[j]);
        std::swap(infos[i], infos[j]);
    });
}

void SortStringIndex(TShortStringArray& strings, TIntArray& index, std::int32_t lo, std::int32_t hi,
                     bool ascending, bool init) {
    if (strings.empty()) return;
    // After the sort, index[k] is the old position of the string now at k: "b", "a" ascending
    // becomes "a", "b" with index 1, 0. Without Init the existing entries travel along, so an
    // earlier order can be carried on.
    if (init) {
        index.resize(strings.size());
        for (std::size_t k = 0; k < index.size(); ++k) index[k] = static_cast<std::int32_t>(k);
    }
    if (!ValidRange(strings.size(), lo, hi) || !ValidRange(index.size(), lo, hi)) return;
    QuickSortRange(strings, lo, hi, ascending, [&](std::int32_t i, std::int32_t j) {
        std::swap(strings[i], strings[j]);
        std::swap(index[i], index[j]);
    });
}

// ---- Strings -----------------------------------------------------------------

std::int32_t SplitString(const std::string& s, const std::string& separator, TStringArray& parts) {
    // Parts is emptied before the text is read, so s must not be an element of parts.
    parts.clear();
    std::string rest = s;
    // Pos counts from 1 and gives 0 when nothing is found. "a;b;" split at ";" yields "a", "b"
    // and, from the line after the loop, an empty last part: 3 in all.
    for (std::int64_t p = Pos(separator, rest); p > 0; p = Pos(separator, rest)) {
        parts.push_back(Copy(rest, 1, p - 1));
        rest = Copy(rest, p + 1);  // one character skipped: separators are single characters
    }
    if (!parts.empty()) parts.push_back(rest);
    return static_cast<std::int32_t>(parts.size());
}

std::string EncodeLineBreaks(const std::string& s) {
    // One byte replaces one byte, so the length stays the same. The original characters "&" and
    // "%" are not escaped, so the round trip restores only text without them.
    std::string r = s;
    for (char& c : r) {
        if (c == '\r')
            c = '&';
        else if (c == '\n')
            c = '%';
    }
    return r;
}

std::string DecodeLineBreaks(const std::string& s) {
    std::string r = s;
    for (char& c : r) {
        if (c == '&')
            c = '\r';
        else if (c == '%')
            c = '\n';
    }
    return r;
}

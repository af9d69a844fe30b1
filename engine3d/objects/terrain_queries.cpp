// The terrain's surface and grid queries from its CPU geometry: the cell
// under a point, height and normal, points, rectangles and boxes of cells,
// one vertex, and the ray test. The point queries subtract the position
// only; Pick alone goes through the inverse world matrix.
#include "engine3d/objects/terrain.h"

#include "engine3d/core/geometry.h"
#include "platform/base/gui/messagebox.h"

#include <cmath>
#include <cstring>

namespace {

// Trunc(Q) clamped to 0..Hi; NaN counts as 0.
std::int32_t ClampedTrunc(float q, std::int32_t hi) {
    if (!(q >= 0)) return 0;
    if (q >= float(hi)) return hi;
    return std::int32_t(q);
}

// ArcCos of a dot product; a value beyond 1 in size is cut to its integer part.
double AngleOf(float dot) {
    if (std::fabs(dot) > 1.0f) dot = std::trunc(dot);
    return std::acos(double(dot));
}

}  // namespace

bool TD3DTerrain::InGrid(TPos cell) const {
    return cell.X >= 0 && cell.X < Cols && cell.Y >= 0 && cell.Y < Rows;
}

TPos TD3DTerrain::WorldToCell(float x, float z) const {
    const float lx = x - Position.x, lz = z - Position.z;
    const std::int32_t col = ClampedTrunc(lx / CellSizeX, Cols - 1);
    const std::int32_t row = (Rows - 1) - ClampedTrunc(lz / CellSizeZ, Rows - 1);
    return MakePos(col, row);
}

bool TD3DTerrain::GetHeight(float x, float z, float& height) const {
    if (Cells.empty()) return false;
    const float lx = x - Position.x, lz = z - Position.z;
    if (!(lx >= LocalBox.MinX && lz >= LocalBox.MinZ && lx <= LocalBox.MaxX && lz <= LocalBox.MaxZ))
        return false;
    const TPos c = WorldToCell(x, z);
    const TTerrainCell& cell = Cells[std::size_t(c.X)][std::size_t(c.Y)];
    TD3DVector p[6];
    for (int k = 0; k < 6; ++k) p[k] = Vertices[Indices[std::size_t(cell.FirstIndex + k)]].Position;
    // A point on a corner takes that corner's height: the angle sum cannot
    // tell with a zero direction.
    for (const TD3DVector& corner : p)
        if (corner.x == lx && corner.z == lz) {
            height = corner.y + Position.y;
            return true;
        }
    TD3DVector d[3];
    for (int k = 0; k < 3; ++k) d[k] = VecNormalize(TD3DVector(p[k].x - lx, 0, p[k].z - lz));
    const double sum =
        AngleOf(VecDot(d[0], d[1])) + AngleOf(VecDot(d[1], d[2])) + AngleOf(VecDot(d[2], d[0]));
    const TD3DVector* q = std::fabs(sum - 6.28) < 0.01 ? &p[0] : &p[3];
    const TD3DVector n = VecCross(VecSub(q[1], q[0]), VecSub(q[2], q[0]));
    const float plane = -VecDot(n, q[0]);
    height = (n.x * lx + n.z * lz + plane) / -n.y + Position.y;
    return true;
}

TD3DVector TD3DTerrain::GetSurfacePoint(const D3DVECTOR& p) const {
    float h = 0;
    if (GetHeight(p.x, p.z, h)) return TD3DVector(p.x, h, p.z);
    return TD3DVector(0, 0, 0);
}

TD3DVector TD3DTerrain::GetCellPoint(TPos cell, std::uint8_t anchor) const {
    if (!InGrid(cell)) return Position;
    const TTerrainCell& c = Cells[std::size_t(cell.X)][std::size_t(cell.Y)];
    D3DVECTOR min, max;
    D3DXVec3TransformCoord(&min, &c.LocalBox.Min, &World);
    D3DXVec3TransformCoord(&max, &c.LocalBox.Max, &World);
    const TRect2D r = MakeRect2D(min.x, max.x, min.z, max.z);
    const float midX = r.MinX + (r.MaxX - r.MinX) / 2, midZ = r.MinY + (r.MaxY - r.MinY) / 2;
    float x = midX, z = midZ;
    switch (anchor) {
        case 4:
            x = r.MinX;
            break;
        case 8:
            x = r.MaxX;
            break;
        case 12:
            z = r.MinY;
            break;
        case 13:
            z = r.MaxY;
            break;
        default:
            break;
    }
    float y = 0;
    GetHeight(x, z, y);
    return TD3DVector(x, y, z);
}

TRect2D TD3DTerrain::GetCellRect(TPos cell) const {
    if (!InGrid(cell)) return MakeRect2D(0, 0, 0, 0);
    const TBoundingBox& b = Cells[std::size_t(cell.X)][std::size_t(cell.Y)].WorldBox;
    return MakeRect2D(b.MinX, b.MaxX, b.MinZ, b.MaxZ);
}

TBoundingBox TD3DTerrain::GetCellBox(TPos cell) const {
    if (!InGrid(cell)) return MakeBoundingBox(0, 0, 0, 0, 0, 0);
    return Cells[std::size_t(cell.X)][std::size_t(cell.Y)].WorldBox;
}

// A point outside gets the normal of the nearest border cell.
TD3DVector TD3DTerrain::GetNormal(float x, float z) const {
    if (Cells.empty()) return TD3DVector(0, 1, 0);
    const TPos c = WorldToCell(x, z);
    const TTerrainCell& cell = Cells[std::size_t(c.X)][std::size_t(c.Y)];
    TD3DVector flat[6], normal[6];
    for (int k = 0; k < 6; ++k) {
        const TTerrainVertex& v = Vertices[Indices[std::size_t(cell.FirstIndex + k)]];
        flat[k] = TD3DVector(v.Position.x, 0, v.Position.z);
        normal[k] = v.Normal;
    }
    const TD3DVector p(x - Position.x, 0, z - Position.z);
    const int first = PointInTriangle(p, flat[0], flat[1], flat[2]) ? 0 : 3;
    const TD3DVector n =
        VecScale(VecAdd(VecAdd(normal[first], normal[first + 1]), normal[first + 2]), 0.33333334f);
    return VecNormalize(n);
}

void TD3DTerrain::GetVertex(std::int32_t index, TTerrainVertex& vertex) const {
    if (index >= 0 && std::size_t(index) < Vertices.size()) {
        vertex = Vertices[std::size_t(index)];
        return;
    }
    ShowMessage("TD3DTerrain.GetVertex: iIndex out of range");
    std::memset(&vertex, 0, sizeof vertex);
}

// Every triangle of every cell is tested: no culling, no early exit. U and V
// end with the barycentric values of the last triangle hit.
bool TD3DTerrain::Pick(const D3DVECTOR& origin, const D3DVECTOR& through, float& u, float& v,
                       float& distance, TD3DVector& hitPoint, std::int32_t& col,
                       std::int32_t& row) {
    distance = -1.0f;
    if (!Visible || !Pickable) return false;
    D3DXVECTOR3 o, t;
    D3DXVec3TransformCoord(&o, &origin, &InverseWorld);
    D3DXVec3TransformCoord(&t, &through, &InverseWorld);
    const D3DXVECTOR3 dir = VecNormalize(t - o);
    for (std::int32_t i = 0; i < Cols; ++i)
        for (std::int32_t r = 0; r < Rows; ++r) {
            const TTerrainTangentVertex* c = Cells[std::size_t(i)][std::size_t(r)].Corners;
            const D3DXVECTOR3 c0(c[0].Position), c1(c[1].Position), c2(c[2].Position),
                c3(c[3].Position);
            const D3DXVECTOR3* triangles[2][3] = {{&c0, &c1, &c2}, {&c1, &c2, &c3}};
            for (const auto& tri : triangles) {
                float hu = 0, hv = 0, hit = 0;
                if (!D3DXIntersectTri(tri[0], tri[1], tri[2], &o, &dir, &hu, &hv, &hit)) continue;
                u = hu;
                v = hv;
                if (hit < distance || distance == -1.0f) {
                    distance = hit;
                    col = i;
                    row = r;
                }
            }
        }
    if (!(distance > -1.0f)) return false;
    const D3DXVECTOR3 local = o + dir * distance;
    D3DXVec3TransformCoord(&hitPoint, &local, &World);
    distance = VecLength(VecSub(hitPoint, origin));
    return true;
}

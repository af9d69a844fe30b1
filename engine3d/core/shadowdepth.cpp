#include "engine3d/core/shadowdepth.h"

#include "engine3d/core/shadowview.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace {

// A pixel centre lies within this much of where the viewport mapping puts it
// (half a pixel either way); the border of the faces' union is kept this far
// and more from every covered tile.
constexpr double CentreSlack = 1.0;
constexpr double BorderSlack = 1.5;
// Smaller faces (in square pixels) add little and cost their tiles.
constexpr double MinArea = 24.0;
// Vertices beyond this many viewports beside the view may be clipped by
// the rasteriser, which moves the edges it shares.
constexpr double Guard = 4.0;

struct TKeyHash {
    std::size_t operator()(const std::array<std::uint32_t, 3>& k) const {
        return std::size_t((std::uint64_t(k[0]) * 0x9E3779B97F4A7C15ull) ^
                           (std::uint64_t(k[1]) * 0xC2B2AE3D27D4EB4Full) ^
                           (std::uint64_t(k[2]) * 0x165667B19E3779F9ull));
    }
};

// Whether the segment from (x0, y0) to (x1, y1) meets the rectangle.
bool SegmentMeetsRect(double x0, double y0, double x1, double y1, double left, double top,
                      double right, double bottom) {
    double t0 = 0, t1 = 1;
    const double d[2] = {x1 - x0, y1 - y0}, p[2] = {x0, y0};
    const double lo[2] = {left, top}, hi[2] = {right, bottom};
    for (int k = 0; k < 2; ++k) {
        if (std::fabs(d[k]) < 1e-12) {
            if (p[k] < lo[k] || p[k] > hi[k]) return false;
            continue;
        }
        double u = (lo[k] - p[k]) / d[k], v = (hi[k] - p[k]) / d[k];
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

// The position (the vertex's first three floats, as they are or as their
// bits) of vertex I.
template <class T>
void ReadPosition(const void* vertices, std::int32_t stride, std::uint32_t i, T (&out)[3]) {
    static_assert(sizeof out == 12);
    std::memcpy(out, static_cast<const std::uint8_t*>(vertices) + std::size_t(i) * std::size_t(stride),
                sizeof out);
}

std::uint32_t IndexAt(const void* indices, bool indices32, std::size_t i) {
    return indices32 ? static_cast<const std::uint32_t*>(indices)[i]
                     : static_cast<const std::uint16_t*>(indices)[i];
}

}  // namespace

void TOccluderDepth::Reset(const D3DXMATRIX& viewProjection, const D3DVIEWPORT9& viewport) {
    ViewProjection = viewProjection;
    Viewport = viewport;
    Columns = int((viewport.Width + TileSize - 1) / TileSize);
    Rows = int((viewport.Height + TileSize - 1) / TileSize);
    Far.assign(std::size_t(Columns) * std::size_t(Rows), 2.0f);
    RunFar.clear();
    // The meshes' topologies are kept from one making to the next while
    // their meshes are still added.
    for (auto it = Topologies.begin(); it != Topologies.end();) {
        if (!it->second.Used) {
            it = Topologies.erase(it);
            continue;
        }
        it->second.Used = false;
        ++it;
    }
}

std::size_t TOccluderDepth::CoveredTiles() const {
    return std::size_t(std::count_if(Far.begin(), Far.end(), [](float f) { return f <= 1.0f; }));
}

const TOccluderDepth::TTopology& TOccluderDepth::Topology(const void* mesh, const void* vertices,
                                                          std::int32_t stride,
                                                          std::uint32_t vertexCount,
                                                          const void* indices, bool indices32,
                                                          std::uint32_t faceCount) {
    const auto index = [&](std::size_t i) { return IndexAt(indices, indices32, i); };
    // FNV-1a over the indices and positions: a mesh made again at the same
    // place, or moved in place, is known.
    std::uint64_t sum = 1469598103934665603ull ^ vertexCount;
    for (std::size_t i = 0; i < std::size_t(faceCount) * 3; ++i)
        sum = (sum ^ index(i)) * 1099511628211ull;
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        std::uint32_t p[3];
        ReadPosition(vertices, stride, i, p);
        for (std::uint32_t w : p) sum = (sum ^ w) * 1099511628211ull;
    }
    TTopology& t = Topologies[mesh];
    t.Used = true;
    if (t.Sum == sum && t.Twins.size() == std::size_t(faceCount) * 3) return t;
    t.Sum = sum;
    // Each vertex as the first index at its position, so that faces meet
    // across seams of split vertices.
    std::vector<std::uint32_t> weld(vertexCount);
    std::unordered_map<std::array<std::uint32_t, 3>, std::uint32_t, TKeyHash> first;
    first.reserve(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        float p[3];
        ReadPosition(vertices, stride, i, p);
        const float key3[3] = {p[0] + 0.0f, p[1] + 0.0f, p[2] + 0.0f};
        std::array<std::uint32_t, 3> key;
        std::memcpy(key.data(), key3, sizeof key3);
        weld[i] = first.try_emplace(key, i).first->second;
    }
    // An edge that exactly two faces share, one each way, joins them.
    struct TUse {
        std::uint32_t Up = 0, Down = 0;
        std::int32_t UpSlot = -1, DownSlot = -1;
    };
    std::unordered_map<std::uint64_t, TUse> uses;
    uses.reserve(std::size_t(faceCount) * 2);
    const auto edgeKey = [&](std::size_t slot, std::uint32_t& p, std::uint32_t& q) {
        const std::size_t f = slot / 3, k = slot % 3;
        const std::uint32_t a = index(f * 3 + k), b = index(f * 3 + (k + 1) % 3);
        p = a < vertexCount ? weld[a] : a;
        q = b < vertexCount ? weld[b] : b;
        return p < q ? (std::uint64_t(p) << 32 | q) : (std::uint64_t(q) << 32 | p);
    };
    for (std::size_t slot = 0; slot < std::size_t(faceCount) * 3; ++slot) {
        std::uint32_t p, q;
        TUse& u = uses[edgeKey(slot, p, q)];
        if (p < q)
            ++u.Up, u.UpSlot = std::int32_t(slot);
        else if (q < p)
            ++u.Down, u.DownSlot = std::int32_t(slot);
    }
    t.Twins.assign(std::size_t(faceCount) * 3, -1);
    for (std::size_t slot = 0; slot < t.Twins.size(); ++slot) {
        std::uint32_t p, q;
        const TUse& u = uses[edgeKey(slot, p, q)];
        if (u.Up == 1 && u.Down == 1) t.Twins[slot] = p < q ? u.DownSlot / 3 : u.UpSlot / 3;
    }
    return t;
}

void TOccluderDepth::AddMesh(const void* mesh, const void* vertices, std::int32_t stride,
                             std::uint32_t vertexCount, const void* indices, bool indices32,
                             std::uint32_t faceCount, const D3DXMATRIX& world) {
    if (!vertices || !indices || stride < 12 || vertexCount == 0 || faceCount == 0 || Far.empty())
        return;
    if (!(Viewport.MaxZ - Viewport.MinZ >= 0.5f)) return;
    const TTopology& topology =
        Topology(mesh, vertices, stride, vertexCount, indices, indices32, faceCount);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &world, &ViewProjection);
    const double W = Viewport.Width, H = Viewport.Height;
    // Each vertex on the screen (pixels within the viewport, depth 0 to 1).
    Screen.resize(vertexCount);
    for (std::uint32_t i = 0; i < vertexCount; ++i) {
        float p[3];
        ReadPosition(vertices, stride, i, p);
        const double x = p[0], y = p[1], z = p[2];
        const double cx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
        const double cy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
        const double cz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
        const double cw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
        TScreenVertex& s = Screen[i];
        // Wholly between the planes, and not so far aside that it is clipped.
        s.Ok = cw > 1e-6 && cz >= 0 && cz <= cw && std::fabs(cx) <= Guard * cw &&
               std::fabs(cy) <= Guard * cw;
        if (!s.Ok) continue;
        s.X = (cx / cw + 1) / 2 * W;
        s.Y = (1 - cy / cw) / 2 * H;
        s.Z = cz / cw;
    }
    const auto index = [&](std::size_t i) { return IndexAt(indices, indices32, i); };
    const std::size_t tiles = Far.size();
    Inside.assign(tiles, 0);
    Border.assign(tiles, 0);
    MeshFar.assign(tiles, -1.0f);
    Kept.assign(faceCount, 0);
    const double T = TileSize;
    const auto tileRange = [&](double lo, double hi, int count, int& from, int& to) {
        from = std::max(0, int(std::floor(lo / T)));
        to = std::min(count - 1, int(std::floor(hi / T)));
        return from <= to;
    };
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        std::uint32_t v[3];
        bool ok = true;
        for (int k = 0; k < 3; ++k) {
            v[k] = index(std::size_t(f) * 3 + std::size_t(k));
            ok = ok && v[k] < vertexCount && Screen[v[k]].Ok;
        }
        if (!ok) continue;
        const TScreenVertex &a = Screen[v[0]], &b = Screen[v[1]], &c = Screen[v[2]];
        // Clockwise on the screen (rows run down) is the front; the rest is
        // culled or too small to matter.
        const double area2 = (b.X - a.X) * (c.Y - a.Y) - (b.Y - a.Y) * (c.X - a.X);
        if (!(area2 >= 2 * MinArea)) continue;
        Kept[f] = 1;
        // The depth's plane over the screen: z = z0 + gx (x - a.x) + gy (y - a.y).
        const double ex1 = b.X - a.X, ey1 = b.Y - a.Y, ex2 = c.X - a.X, ey2 = c.Y - a.Y;
        const double ez1 = b.Z - a.Z, ez2 = c.Z - a.Z;
        const double gx = (ez1 * ey2 - ez2 * ey1) / area2, gy = (ex1 * ez2 - ex2 * ez1) / area2;
        const double farthest = std::max({a.Z, b.Z, c.Z});
        int c0, c1, r0, r1;
        if (!tileRange(std::min({a.X, b.X, c.X}) - CentreSlack,
                       std::max({a.X, b.X, c.X}) + CentreSlack, Columns, c0, c1) ||
            !tileRange(std::min({a.Y, b.Y, c.Y}) - CentreSlack,
                       std::max({a.Y, b.Y, c.Y}) + CentreSlack, Rows, r0, r1))
            continue;
        for (int r = r0; r <= r1; ++r)
            for (int col = c0; col <= c1; ++col) {
                const std::size_t t = std::size_t(r) * std::size_t(Columns) + std::size_t(col);
                const double x0 = col * T - CentreSlack, x1 = (col + 1) * T + CentreSlack;
                const double y0 = r * T - CentreSlack, y1 = (r + 1) * T + CentreSlack;
                // A point of the face is no farther than its farthest corner,
                // and none within the grown tile farther than the plane there.
                const double plane = a.Z + std::max(gx * (x0 - a.X), gx * (x1 - a.X)) +
                                     std::max(gy * (y0 - a.Y), gy * (y1 - a.Y));
                MeshFar[t] = std::max(MeshFar[t], float(std::min(farthest, plane)));
                const double px = (col + 0.5) * T, py = (r + 0.5) * T;
                const double d0 = (b.X - a.X) * (py - a.Y) - (b.Y - a.Y) * (px - a.X);
                const double d1 = (c.X - b.X) * (py - b.Y) - (c.Y - b.Y) * (px - b.X);
                const double d2 = (a.X - c.X) * (py - c.Y) - (a.Y - c.Y) * (px - c.X);
                if (d0 > 0 && d1 > 0 && d2 > 0) Inside[t] = 1;
            }
    }
    // The union's border: every edge of a kept face but those it shares,
    // one each way, with another kept face. No covered tile comes near it.
    for (std::uint32_t f = 0; f < faceCount; ++f) {
        if (!Kept[f]) continue;
        for (int k = 0; k < 3; ++k) {
            const std::int32_t twin = topology.Twins[std::size_t(f) * 3 + std::size_t(k)];
            if (twin >= 0 && Kept[std::size_t(twin)]) continue;
            const TScreenVertex& s = Screen[index(std::size_t(f) * 3 + std::size_t(k))];
            const TScreenVertex& e = Screen[index(std::size_t(f) * 3 + std::size_t(k + 1) % 3)];
            int c0, c1, r0, r1;
            if (!tileRange(std::min(s.X, e.X) - BorderSlack, std::max(s.X, e.X) + BorderSlack,
                           Columns, c0, c1) ||
                !tileRange(std::min(s.Y, e.Y) - BorderSlack, std::max(s.Y, e.Y) + BorderSlack, Rows,
                           r0, r1))
                continue;
            for (int r = r0; r <= r1; ++r)
                for (int col = c0; col <= c1; ++col) {
                    const std::size_t t = std::size_t(r) * std::size_t(Columns) + std::size_t(col);
                    if (Border[t]) continue;
                    if (SegmentMeetsRect(s.X, s.Y, e.X, e.Y, col * T - BorderSlack,
                                         r * T - BorderSlack, (col + 1) * T + BorderSlack,
                                         (r + 1) * T + BorderSlack))
                        Border[t] = 1;
                }
        }
    }
    // A tile near no border lies wholly inside the union or wholly outside
    // it; inside, every pixel is some face's, no farther than MeshFar.
    for (std::size_t t = 0; t < tiles; ++t)
        if (Inside[t] && !Border[t] && MeshFar[t] >= 0) Far[t] = std::min(Far[t], MeshFar[t]);
    RunFar.clear();
}

bool TOccluderDepth::Hides(const TBoundingBox& box) const {
    if (Far.empty()) return false;
    const D3DXMATRIX& m = ViewProjection;
    double nearest = 1e300;
    for (int i = 0; i < 8; ++i) {
        const double x = (i & 1) ? box.MaxX : box.MinX, y = (i & 2) ? box.MaxY : box.MinY,
                     z = (i & 4) ? box.MaxZ : box.MinZ;
        const double cz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
        const double cw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
        // Before the eye or the near plane: its depth is no bound.
        if (!(cw > 1e-6) || !(cz >= 0)) return false;
        // With w above zero at every corner, z / w is least at one of them.
        nearest = std::min(nearest, cz / cw);
    }
    TScreenBounds bounds(ViewProjection, Viewport);
    bounds.AddBox(box);
    RECT r{};
    return bounds.Rect(r) && Hides(r, nearest);
}

bool TOccluderDepth::TileSpan(const RECT& r, int& c0, int& c1, int& r0, int& r1) const {
    c0 = std::max(0, int((r.left - LONG(Viewport.X)) / TileSize));
    c1 = std::min(Columns - 1, int((r.right - 1 - LONG(Viewport.X)) / TileSize));
    r0 = std::max(0, int((r.top - LONG(Viewport.Y)) / TileSize));
    r1 = std::min(Rows - 1, int((r.bottom - 1 - LONG(Viewport.Y)) / TileSize));
    return c0 <= c1 && r0 <= r1;
}

bool TOccluderDepth::TileHides(int col, int row, double depth) const {
    return double(Far[std::size_t(row) * std::size_t(Columns) + std::size_t(col)]) + Margin < depth;
}

bool TOccluderDepth::Hides(const RECT& r, double nearest) const {
    int c0, c1, r0, r1;
    if (Far.empty() || !TileSpan(r, c0, c1, r0, r1)) return false;
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col)
            if (!TileHides(col, row, nearest)) return false;
    return true;
}

void TOccluderDepth::Tiles(const RECT& r, std::vector<std::uint32_t>& tiles) const {
    int c0, c1, r0, r1;
    TileSpan(r, c0, c1, r0, r1);
    for (int row = r0; row <= r1; ++row)
        for (int col = c0; col <= c1; ++col) tiles.push_back(std::uint32_t(row * Columns + col));
}

RECT TOccluderDepth::TileRect(std::uint32_t tile) const {
    const LONG col = LONG(tile % std::uint32_t(std::max(Columns, 1))), row = LONG(tile / std::uint32_t(std::max(Columns, 1)));
    const LONG x = LONG(Viewport.X) + col * TileSize, y = LONG(Viewport.Y) + row * TileSize;
    return RECT{x, y, x + TileSize, y + TileSize};
}

bool TOccluderDepth::Unhidden(const std::vector<TScreenPoint>& polygon, double nearest,
                              RECT& bounds, std::vector<std::uint32_t>* tiles) const {
    if (Far.empty() || polygon.size() < 3) {
        if (tiles) Tiles(bounds, *tiles);
        return true;
    }
    // The rasteriser's pixel centres and its rounding of the corners lie
    // within this much of the polygon's own outline.
    constexpr double Slack = 1.0;
    const double T = TileSize;
    // The plane's depth over the screen, z = z0 + gx x + gy y (Newell's
    // normal); a polygon seen edge-on has no such plane and keeps Nearest.
    double nx = 0, ny = 0, nz = 0, cx = 0, cy = 0, cz = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const TScreenPoint& a = polygon[i];
        const TScreenPoint& b = polygon[(i + 1) % polygon.size()];
        nx += (a.Y - b.Y) * (a.Z + b.Z);
        ny += (a.Z - b.Z) * (a.X + b.X);
        nz += (a.X - b.X) * (a.Y + b.Y);
        cx += a.X, cy += a.Y, cz += a.Z;
    }
    const double n = double(polygon.size());
    cx /= n, cy /= n, cz /= n;
    const bool planar = std::fabs(nz) > 1e-9 * std::sqrt(nx * nx + ny * ny + nz * nz);
    const double gx = planar ? -nx / nz : 0, gy = planar ? -ny / nz : 0;
    const auto least = [&](double x0, double x1, double y0, double y1) {
        if (!planar) return nearest;
        const double plane = cz + std::min(gx * (x0 - cx), gx * (x1 - cx)) +
                             std::min(gy * (y0 - cy), gy * (y1 - cy));
        // Depths are clamped to the range's end.
        return std::min(std::max(plane, nearest), 1.0);
    };
    double top = 1e300, bottom = -1e300;
    for (const TScreenPoint& p : polygon) top = std::min(top, p.Y), bottom = std::max(bottom, p.Y);
    int c0, c1, r0, r1;
    TileSpan(bounds, c0, c1, r0, r1);
    r0 = std::max(r0, int(std::floor((top - Slack) / T)));
    r1 = std::min(r1, int(std::floor((bottom + Slack) / T)));
    // The farthest depth of each run of tiles along a row.
    const int runs = (Columns + Run - 1) / Run;
    if (RunFar.size() != std::size_t(runs) * std::size_t(Rows)) {
        RunFar.assign(std::size_t(runs) * std::size_t(Rows), 0.0f);
        for (int row = 0; row < Rows; ++row)
            for (int col = 0; col < Columns; ++col) {
                float& f = RunFar[std::size_t(row) * std::size_t(runs) + std::size_t(col / Run)];
                f = std::max(f, Far[std::size_t(row) * std::size_t(Columns) + std::size_t(col)]);
            }
    }
    RECT seen{};
    bool any = false;
    for (int row = r0; row <= r1; ++row) {
        // The polygon's stretch of the row's band, grown by the slack.
        const double y0 = std::max(row * T - Slack, top - Slack), y1 = std::min((row + 1) * T + Slack, bottom + Slack);
        // A row whose tiles within the bounds all hide the plane's stretch
        // over them needs no closer look.
        float rowFar = 0;
        for (int run = c0 / Run; run <= c1 / Run; ++run)
            rowFar = std::max(rowFar, RunFar[std::size_t(row) * std::size_t(runs) + std::size_t(run)]);
        if (double(rowFar) + Margin < least(c0 * T - Slack, (c1 + 1) * T + Slack, y0, y1)) continue;
        double left = 1e300, right = -1e300;
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            const TScreenPoint& a = polygon[i];
            const TScreenPoint& b = polygon[(i + 1) % polygon.size()];
            if (a.Y >= y0 && a.Y <= y1) left = std::min(left, a.X), right = std::max(right, a.X);
            for (const double y : {y0, y1})
                if ((a.Y - y) * (b.Y - y) < 0) {
                    const double x = a.X + (b.X - a.X) * (y - a.Y) / (b.Y - a.Y);
                    left = std::min(left, x), right = std::max(right, x);
                }
        }
        if (left > right) continue;
        left -= Slack, right += Slack;
        const int from = std::max(c0, int(std::floor(left / T))), to = std::min(c1, int(std::floor(right / T)));
        for (int col = from; col <= to; ++col) {
            if (col % Run == 0 && col + Run - 1 <= to) {
                // A run of tiles that all hide the plane's stretch over it.
                const double x0 = std::max(col * T - Slack, left), x1 = std::min((col + Run) * T + Slack, right);
                if (double(RunFar[std::size_t(row) * std::size_t(runs) + std::size_t(col / Run)]) + Margin <
                    least(x0, x1, y0, y1)) {
                    col += Run - 1;
                    continue;
                }
            }
            const double x0 = std::max(col * T - Slack, left), x1 = std::min((col + 1) * T + Slack, right);
            const float far = Far[std::size_t(row) * std::size_t(Columns) + std::size_t(col)];
            if (double(far) + Margin < least(x0, x1, y0, y1)) continue;
            if (tiles) tiles->push_back(std::uint32_t(row * Columns + col));
            const RECT tile = TileRect(std::uint32_t(row * Columns + col));
            seen = any ? RECT{std::min(seen.left, tile.left), std::min(seen.top, tile.top),
                              std::max(seen.right, tile.right), std::max(seen.bottom, tile.bottom)}
                       : tile;
            any = true;
        }
    }
    if (!any) return false;
    RECT in{};
    if (!IntersectRects(seen, bounds, in)) return false;
    bounds = in;
    return true;
}
